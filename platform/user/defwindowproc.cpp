// What a window does with a message its procedure leaves to the system.
#include <cstring>

#include "platform/user/internal/cursor.h"
#include "platform/user/metrics.h"
#include "platform/user/internal/nonclient.h"
#include "platform/user/internal/painting.h"
#include "platform/user/classes.h"
#include "platform/user/internal/system_menu.h"
#include "platform/user/internal/window.h"
#include "win16/gdi.h"
#include "win16/kernel.h"

namespace dw::user {

namespace {

// lParam carries a 16:16 far address, which has to be turned into a pointer before the text can be
// read.
LPCSTR TextAt(LPARAM lParam) { return static_cast<LPCSTR>(FarPointer(static_cast<DWORD>(lParam))); }

// Null text and integer resource ids, which are not string addresses, store an empty text.
void SetText(HWND hwnd, LPCSTR text) {
    Window* window = Find(hwnd);
    if (!window) return;
    window->text = text && !IS_INTRESOURCE(text) ? text : "";
    // WS_CAPTION is two style bits, border and dialog frame, so the whole mask must match: a
    // window with only a border has no title to repaint.
    if ((window->style & WS_CAPTION) == WS_CAPTION && IsShowing(*window)) PaintNonClient(hwnd);
}

// Copies at most size - 1 characters and a closing zero, and returns the count without the zero:
// "Notepad" into a buffer of 5 gives min(7, 4) = 4, so "Note" and a result of 4. Size 0 returns
// early, as size - 1u would wrap to a huge count.
LRESULT GetText(HWND hwnd, WPARAM size, LPARAM lParam) {
    Window* window = Find(hwnd);
    char* buffer = static_cast<char*>(FarPointer(static_cast<DWORD>(lParam)));
    if (!window || !buffer || size == 0) return 0;
    const size_t count = std::min<size_t>(window->text.size(), size - 1u);
    std::memcpy(buffer, window->text.data(), count);
    buffer[count] = 0;
    return static_cast<LRESULT>(count);
}

// Posted rather than sent: the command is handled at a later read of the queue, after the key
// message has been dealt with.
void PostSystemCommand(HWND hwnd, WPARAM command) { PostMessage(TopLevelOf(hwnd), WM_SYSCOMMAND, command, 0); }

// Alt+F4, Alt+Tab, Alt+Esc (with Shift backwards) and Ctrl+Esc become system commands of the
// top-level window.
void SystemKeys(HWND hwnd, UINT message, WPARAM key, LPARAM lParam) {
    // Bit 29 of a key message's lParam says that Alt is held. WM_SYSKEYDOWN alone does not prove
    // it, since F10 without Alt arrives as one too.
    const bool alt = (static_cast<DWORD>(lParam) >> 29) & 1;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    if (message == WM_SYSKEYDOWN && alt) {
        if (key == VK_F4) {
            if (!SystemCloseDisabled(TopLevelOf(hwnd))) PostSystemCommand(hwnd, SC_CLOSE);
        } else if (key == VK_TAB || key == VK_ESCAPE) {
            PostSystemCommand(hwnd, shift ? SC_PREVWINDOW : SC_NEXTWINDOW);
        }
    } else if (message == WM_KEYDOWN && key == VK_ESCAPE && GetKeyState(VK_CONTROL) < 0) {
        PostSystemCommand(hwnd, SC_TASKLIST);
    }
}

// The question climbs to the top-level window before this window acts; a TRUE from above ends it.
LRESULT SetCursorFor(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    Window* window = Find(hwnd);
    if (!window) return FALSE;
    if (!window->topLevel() && SendMessage(window->parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
    // The parent's procedure may have destroyed this window during SendMessage, so the earlier
    // pointer must not be used again.
    window = Find(hwnd);
    // A parent asked about a child's cursor leaves it to the child.
    if (!window || wParam != hwnd) return FALSE;
    // The hit code is signed: 0xFFFE in the low word must become -2 to compare equal to HTERROR.
    const int hit = static_cast<int16_t>(LOWORD(lParam));
    if (hit == HTCLIENT) {
        // A class without a cursor leaves the cursor as the window procedure set it.
        if (window->windowClass->info.hCursor) {
            SetCursor(window->windowClass->info.hCursor);
            return TRUE;
        }
        return FALSE;
    }
    if (hit != HTERROR && hit != HTNOWHERE) {
        SetCursor(ArrowCursor());
        return TRUE;
    }
    return FALSE;
}

LRESULT ControlColors(WPARAM hdc, LPARAM lParam) {
    const int kind = HIWORD(lParam);
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(hdc, GetSysColor(COLOR_WINDOW));
    return kind == CTLCOLOR_SCROLLBAR ? SystemColorBrush(COLOR_SCROLLBAR) : SystemColorBrush(COLOR_WINDOW);
}

LRESULT EraseBackground(HWND hwnd, WPARAM hdc) {
    Window* window = Find(hwnd);
    // Returning 0 tells the sender that the background is still unerased.
    if (!window || !window->windowClass->info.hbrBackground) return 0;
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(hdc, &client, window->windowClass->info.hbrBackground);
    return 1;
}

// ---- Message handlers: one per message DefWindowProc does something with -----------------

LRESULT OnNcCreate(HWND hwnd, LPARAM lParam) {
    auto* cs = static_cast<const CREATESTRUCT*>(FarPointer(static_cast<DWORD>(lParam)));
    if (cs) SetText(hwnd, cs->lpszName);
    return TRUE;
}

LRESULT OnNcPaint(HWND hwnd) {
    PaintNonClient(hwnd);
    return 0;
}

LRESULT OnNcActivate(HWND hwnd, Window& window, WPARAM wParam) {
    window.captionActive = wParam != 0;
    if (IsShowing(window)) PaintNonClient(hwnd);
    return TRUE;
}

LRESULT OnNcHitTest(const Window& window, LPARAM lParam) {
    // The coordinates are signed 16-bit halves: 0xFFFB is -5, a point left of or above the
    // screen's origin.
    return NonClientHitTest(window, POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))});
}

LRESULT OnActivate(HWND hwnd, const Window& window, WPARAM wParam) {
    if (wParam != WA_INACTIVE && !(window.style & WS_MINIMIZE)) SetFocus(hwnd);
    return 0;
}

// A child asks its parent first; the first ancestor with an answer decides.
LRESULT OnMouseActivate(const Window& window, WPARAM wParam, LPARAM lParam) {
    if (!window.topLevel()) {
        const LRESULT answer = SendMessage(window.parent, WM_MOUSEACTIVATE, wParam, lParam);
        if (answer) return answer;
    }
    return MA_ACTIVATE;
}

LRESULT OnSetText(HWND hwnd, LPARAM lParam) {
    SetText(hwnd, TextAt(lParam));
    return TRUE;
}

// Validates the update region; there is nothing to draw.
LRESULT OnPaint(HWND hwnd) {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);
    return 0;
}

LRESULT OnClose(HWND hwnd) {
    DestroyWindow(hwnd);
    return 0;
}

// Only Close does something here; there is no task list or window switching.
LRESULT OnSysCommand(HWND hwnd, WPARAM command) {
    // The low four bits of the command belong to the system and are masked off: 0xF063 & 0xFFF0 is
    // 0xF060, SC_CLOSE. Sending WM_CLOSE leaves the decision to the window procedure, which may
    // keep the window.
    if ((command & 0xFFF0) == SC_CLOSE) SendMessage(hwnd, WM_CLOSE, 0, 0);
    return 0;
}

LRESULT OnKeyDown(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    SystemKeys(hwnd, message, wParam, lParam);
    return 0;
}

}  // namespace

}  // namespace dw::user

using namespace dw::user;

// Handlers given a Window reference stop using it once they call something that can run a window
// procedure, since that may destroy the window. Keep this order, or look the window up again with
// Find.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = Find(hwnd);
    if (!window) return 0;
    switch (message) {
    case WM_NCCREATE: return OnNcCreate(hwnd, lParam);
    case WM_NCPAINT: return OnNcPaint(hwnd);
    case WM_NCACTIVATE: return OnNcActivate(hwnd, *window, wParam);
    case WM_NCHITTEST: return OnNcHitTest(*window, lParam);
    case WM_ACTIVATE: return OnActivate(hwnd, *window, wParam);
    case WM_MOUSEACTIVATE: return OnMouseActivate(*window, wParam, lParam);
    case WM_SETCURSOR: return SetCursorFor(hwnd, wParam, lParam);
    case WM_SETTEXT: return OnSetText(hwnd, lParam);
    case WM_GETTEXT: return GetText(hwnd, wParam, lParam);
    // The closing zero is not counted, so a caller needs a WM_GETTEXT size one greater to get the
    // whole text.
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(window->text.size());
    case WM_PAINT: return OnPaint(hwnd);
    case WM_ERASEBKGND: return EraseBackground(hwnd, wParam);
    case WM_CTLCOLOR: return ControlColors(wParam, lParam);
    case WM_CLOSE: return OnClose(hwnd);
    case WM_SYSCOMMAND: return OnSysCommand(hwnd, wParam);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: return OnKeyDown(hwnd, message, wParam, lParam);
    default: return 0;
    }
}
