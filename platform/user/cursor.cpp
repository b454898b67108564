#include "platform/user/internal/cursor.h"

#include <algorithm>

#include "platform/user/internal/input.h"
#include "platform/user/metrics.h"
#include "platform/video/screen.h"
#include "platform/user/user_state.h"

namespace dw::user {

namespace {

constexpr int kFirstSystemCursor = 32512;  // IDC_ARROW
constexpr int kLastSystemCursor = 32660;
constexpr HCURSOR kSystemCursorHandles = 0x7E00;

struct CursorState {
    HCURSOR current = 0;
    int displayCount = 0;
    int shown = -1;  // what the screen was last told: -1 nothing yet
};

CursorState& Cursor() { return State().table<CursorState>(); }

// The pointer shows while there is a cursor and the display count is not negative.
void Apply() {
    CursorState& state = Cursor();
    const int visible = state.current != 0 && state.displayCount >= 0 ? 1 : 0;
    if (visible == state.shown) return;
    state.shown = visible;
    if (video::Screen* screen = video::TheScreen()) screen->showCursor(visible != 0);
}

}  // namespace

HCURSOR ArrowCursor() { return kSystemCursorHandles; }

void StartCursor() {
    Cursor().current = ArrowCursor();
    Apply();
}

}  // namespace dw::user

using namespace dw::user;

HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR name) {
    if (hInstance != 0 || !IS_INTRESOURCE(name)) return 0;  // the program has no cursors
    const int id = static_cast<int>(reinterpret_cast<uintptr_t>(name));
    if (id < kFirstSystemCursor || id > kLastSystemCursor) return 0;
    return static_cast<HCURSOR>(kSystemCursorHandles + (id - kFirstSystemCursor));
}

HCURSOR SetCursor(HCURSOR cursor) {
    const HCURSOR previous = Cursor().current;
    Cursor().current = cursor;
    Apply();
    return previous;
}

int ShowCursor(BOOL show) {
    Cursor().displayCount += show ? 1 : -1;
    Apply();
    return Cursor().displayCount;
}

BOOL GetCursorPos(LPPOINT point) {
    if (!point) return FALSE;
    DrainScreenInput();
    *point = AsyncCursor();
    return TRUE;
}

void SetCursorPos(int x, int y) {
    // Events already waiting are older than this move: take them first.
    DrainScreenInput();
    x = std::clamp(x, 0, ScreenWidth() - 1);
    y = std::clamp(y, 0, ScreenHeight() - 1);
    SetAsyncCursor(x, y);
    if (dw::video::Screen* screen = dw::video::TheScreen()) screen->warpCursor(x, y);
}
