// A platform of its own for each USER test (fresh Windows directory, headless 640x480
// screen), a window class whose procedure records every message, and small helpers.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/platform_test.h"
#include "dwtest.h"
#include "win16.h"

namespace usertest {

struct Seen {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Everything the recording procedure saw, and an optional hook that answers a message
// instead of DefWindowProc.
struct Recorder {
    std::vector<Seen> seen;
    std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> answer;
};

inline Recorder& Log() {
    static Recorder recorder;
    return recorder;
}

inline LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Log().seen.push_back(Seen{hwnd, message, wParam, lParam});
    if (Log().answer) {
        if (std::optional<LRESULT> result = Log().answer(hwnd, message, wParam, lParam)) return *result;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// The messages of `which` (or of every window for 0) among those listed in `only` (all when
// empty), as (window, message) pairs.
inline std::vector<std::pair<HWND, UINT>> Messages(HWND which = 0, std::vector<UINT> only = {}) {
    std::vector<std::pair<HWND, UINT>> result;
    for (const Seen& s : Log().seen) {
        if (which && s.hwnd != which) continue;
        if (!only.empty() && std::find(only.begin(), only.end(), s.message) == only.end()) continue;
        result.emplace_back(s.hwnd, s.message);
    }
    return result;
}

inline std::vector<Seen> SeenOf(UINT message) {
    std::vector<Seen> result;
    for (const Seen& s : Log().seen) {
        if (s.message == message) result.push_back(s);
    }
    return result;
}

inline constexpr char kClass[] = "UserTestClass";

class UserTest : public testsupport::PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        Log() = Recorder{};
        RegisterRecordingClass(kClass, CS_DBLCLKS);
    }

    void TearDown() override {
        PlatformTest::TearDown();
        Log() = Recorder{};
    }

    ATOM RegisterRecordingClass(LPCSTR name, UINT style, int wndExtra = 0) {
        WNDCLASS wc{};
        wc.style = style;
        wc.lpfnWndProc = RecordingProc;
        wc.cbWndExtra = wndExtra;
        wc.hInstance = instance();
        wc.hCursor = LoadCursor(0, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        wc.lpszClassName = name;
        return RegisterClass(&wc);
    }

    HWND Popup(int x, int y, int width, int height, DWORD style = WS_VISIBLE, HWND owner = 0, DWORD exStyle = 0) {
        return CreateWindowEx(exStyle, kClass, "popup", WS_POPUP | style, x, y, width, height, owner, 0, instance(),
                              nullptr);
    }

    HWND Child(HWND parent, int id, int x, int y, int width, int height, DWORD style = WS_VISIBLE) {
        return CreateWindow(kClass, "child", WS_CHILD | style, x, y, width, height, parent, static_cast<HMENU>(id),
                            instance(), nullptr);
    }

    // Reads and dispatches what is there, without waiting.
    void Pump() {
        MSG msg;
        while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quitSeen = true;
                quitCode = static_cast<int>(msg.wParam);
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }

    // Pumps until `done`, waiting for injected input to arrive; false after 5 s.
    bool PumpUntil(const std::function<bool()>& done) { return dwtest::PumpMessagesUntil(done, 5000); }

    bool quitSeen = false;
    int quitCode = -1;
};

}  // namespace usertest
