// What the dialog tests share: templates written out in the 16-bit layout, a resource table of
// the test's own, a started platform, and dialog procedures that call the test back.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/platform_test.h"
#include "dwtest.h"
#include "platform/kernel/resources.h"
#include "win16.h"

namespace dialogs_test {

struct Item {
    int16_t x, y, cx, cy;
    uint16_t id;
    DWORD style;
    std::string className;  // "BUTTON", "EDIT", "STATIC", "SCROLLBAR" or another class
    std::string text;
    std::optional<uint16_t> textId = std::nullopt;
};

struct Template {
    DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    int16_t x = 10, y = 10, cx = 160, cy = 90;
    std::string caption = "Test";
    uint16_t pointSize = 8;
    std::string face = "MS Sans Serif";
    std::vector<Item> items;
};

std::vector<unsigned char> Encode(const Template& t);

// A 16-colour bitmap of the given size as a resource holds it (no file header), all grey.
std::vector<unsigned char> GreyBitmap(int width, int height);

// Common control styles.
inline constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
inline constexpr DWORD kEdit = kChild | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;
inline constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
inline constexpr DWORD kDefButton = kChild | WS_TABSTOP | BS_DEFPUSHBUTTON;
inline constexpr DWORD kLabel = kChild | WS_GROUP | SS_LEFT;

// The test's dialog procedure: `onMessage` sees every message and returns what the dialog
// procedure returns.
using DialogHandler = std::function<BOOL(HWND, UINT, WPARAM, LPARAM)>;

class DialogTest : public testsupport::PlatformTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Dialog templates by numeric id, bitmaps by numeric id.
    void AddDialog(uint16_t id, const Template& t);
    void AddBitmap(uint16_t id, std::vector<unsigned char> bytes);

    // Runs dialog `id` with `handler` as its procedure; the `steps` run one by one each time
    // the dialog's loop is idle (each with the dialog); when they are done and the dialog is
    // still up after a while, it is ended with kTimedOut.
    static constexpr int kTimedOut = -99;
    int Run(uint16_t id, DialogHandler handler, std::vector<std::function<void(HWND)>> steps, HWND owner = 0,
            LPARAM param = 0);

    // Messages pumped until `done` or a generous bound.
    static bool PumpUntil(const std::function<bool()>& done);
    // A plain top-level window of a test class whose procedure calls `handler` first.
    HWND MakeWindow(std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)> handler, DWORD style = WS_POPUP | WS_VISIBLE,
                    int x = 0, int y = 0, int width = 300, int height = 200);

    // Typing and keys, as the screen would deliver them.
    static void Type(const std::string& text);
    static void Key(int vk);
    static void KeyWith(int modifier, int vk);
    // A click at a point of a window's client area.
    static void Click(HWND hwnd, int x, int y);
    static void Down(HWND hwnd, int x, int y);
    static void MoveTo(HWND hwnd, int x, int y);
    static void Up(HWND hwnd, int x, int y);

private:
    void Publish();
    std::list<std::vector<unsigned char>> blobs_;
    std::vector<dw::kernel::DwResource> entries_;
    dw::kernel::DwModuleResources table_{};
};

}  // namespace dialogs_test
