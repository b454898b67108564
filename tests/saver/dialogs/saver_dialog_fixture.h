// What the saver's dialog and dismissal tests share: a fresh Windows directory and headless
// screen for each test, the saver's strings loaded, its program-wide flags clear as in a new
// process, and modal dialogs driven step by step from their idle spells.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/saver_platform_test.h"
#include "dwtest.h"
#include "host/host.h"
#include "password/password.h"
#include "settings/settings.h"
#include "settings/setup.h"
#include "win16.h"

namespace saver_dialogs {

class SaverDialogTest : public testsupport::SaverPlatformTest {
protected:
    static constexpr int kScreenWidth = 640;
    static constexpr int kScreenHeight = 480;

    SaverDialogTest() : SaverPlatformTest(kScreenWidth, kScreenHeight) {}

    void SetUp() override {
        SaverPlatformTest::SetUp();
        LoadSaverStrings();
    }

    std::string Path(const std::string& name) const { return windowsDirectory() + "/" + name; }
    void WriteFile(const std::string& name, const std::string& text) const { testsupport::WriteFile(Path(name), text); }
    std::string ReadFile(const std::string& name) const { return testsupport::ReadFile(Path(name)); }
    bool FileExists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

    // Stores `password` as the Change Password dialog would, and sets the protection flag.
    static void StorePassword(const std::string& password) {
        char scrambled[PASSWORD_BUFFER_SIZE] = {};
        lstrcpyn(scrambled, password.c_str(), sizeof scrambled);
        ScramblePassword(scrambled);
        WritePrivateProfileString("ScreenSaver", "Password", scrambled, "control.ini");
    }
    static std::string StoredPassword() {
        char stored[64] = {};
        GetPrivateProfileString("ScreenSaver", "Password", "<none>", stored, sizeof stored, "control.ini");
        return stored;
    }
    static std::string Scrambled(const std::string& password) {
        char scrambled[PASSWORD_BUFFER_SIZE] = {};
        lstrcpyn(scrambled, password.c_str(), sizeof scrambled);
        ScramblePassword(scrambled);
        return scrambled;
    }
    static void SetProtection(int value) {
        WritePrivateProfileString("Screen Saver.Driftwhorl", "PWProtected", std::to_string(value).c_str(),
                                  "control.ini");
    }

    // Runs `steps` one per idle spell of whichever modal dialog is innermost. A dialog still
    // idling long after the last step is ended with kStuck, so that a fault cannot hang the run.
    static constexpr int kStuck = -77;
    void Script(std::vector<std::function<void(HWND)>> steps) {
        steps_ = std::move(steps);
        next_ = 0;
        idleAfterSteps_ = 0;
        stuck_ = false;
        dwtest::SetDialogIdleAction([this](HWND dialog) {
            if (next_ < steps_.size()) {
                const auto step = steps_[next_++];
                step(dialog);
                return;
            }
            if (++idleAfterSteps_ > 100) {
                stuck_ = true;
                EndDialog(dialog, kStuck);
            }
        });
    }
    size_t StepsRun() const { return next_; }
    bool Stuck() const { return stuck_; }

    // Runs one of the program's dialogs with one of its procedures, as the saver does.
    static int RunDialog(LPCSTR name, DLGPROC procedure, HWND owner) {
        const FARPROC instance = MakeProcInstance(reinterpret_cast<PROC>(procedure), hMainInstance);
        const int result = DialogBox(hMainInstance, name, owner, instance);
        FreeProcInstance(instance);
        return result;
    }

    // Input as the screen delivers it.
    static void Key(int vk) {
        dwtest::PressKey(vk, true);
        dwtest::PressKey(vk, false);
    }
    static void AltKey(int vk) {
        dwtest::PressKey(VK_MENU, true);
        Key(vk);
        dwtest::PressKey(VK_MENU, false);
    }
    static void Type(const std::string& text) {
        for (char c : text) dwtest::TypeChar(c);
    }
    static POINT ScreenPoint(HWND hwnd, int x, int y) {
        POINT p{static_cast<int16_t>(x), static_cast<int16_t>(y)};
        ClientToScreen(hwnd, &p);
        return p;
    }
    static void Click(HWND hwnd, int x, int y) {
        const POINT p = ScreenPoint(hwnd, x, y);
        dwtest::MoveMouse(p.x, p.y);
        dwtest::PressButton(0, true);
        dwtest::PressButton(0, false);
    }
    static void ClickCentre(HWND control) {
        RECT r;
        GetClientRect(control, &r);
        Click(control, r.right / 2, r.bottom / 2);
    }
    static std::string Text(HWND hwnd) {
        char text[300] = {};
        GetWindowText(hwnd, text, sizeof text);
        return text;
    }
    static std::string ItemText(HWND dialog, int id) { return Text(GetDlgItem(dialog, id)); }

private:
    std::vector<std::function<void(HWND)>> steps_;
    size_t next_ = 0;
    int idleAfterSteps_ = 0;
    bool stuck_ = false;
};

}  // namespace saver_dialogs
