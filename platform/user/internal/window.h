// Windows as USER keeps them: the record behind each HWND, and the table of all of them.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/user/classes.h"
#include "platform/video/surface.h"
#include "win16/user.h"

namespace dw::user {

struct Window {
    HWND handle = 0;
    WindowClass* windowClass = nullptr;  // never null; a class outlives its windows
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    HINSTANCE instance = 0;
    HWND parent = 0;  // child windows only
    HWND owner = 0;   // top-level windows only
    WORD id = 0;      // child windows only
    RECT rect{};      // in the parent's client coordinates; screen coordinates at the top
    std::string text;
    std::vector<BYTE> extra;
    std::vector<HWND> children;  // top of the z-order first, which is creation order

    // Painting: the part of the client area to be painted, as one rectangle (client
    // coordinates), and whether the background must be erased first.
    bool updatePending = false;
    RECT update{};
    bool erasePending = false;
    bool ncPending = false;  // the frame must be painted before the next WM_PAINT
    // How the caption looks now: DefWindowProc's WM_NCACTIVATE changes it.
    bool captionActive = false;
    // Top-level windows draw into a surface of their own size, made when first needed.
    std::unique_ptr<video::Surface> surface;

    HMENU systemMenu = 0;
    bool destroying = false;
    // State of a built-in window class (list box, message box, later the dialog controls).
    std::shared_ptr<void> internal;

    bool topLevel() const { return parent == 0; }
    bool visible() const { return (style & WS_VISIBLE) != 0; }
    bool enabled() const { return (style & WS_DISABLED) == 0; }
    int width() const { return rect.right - rect.left; }
    int height() const { return rect.bottom - rect.top; }
};

// Every window of the process by handle. The windows themselves are used on the main thread
// only; whether a handle names a window can be asked from any thread.
class WindowTable {
public:
    static constexpr HWND kDesktop = 0x0010;

    Window* find(HWND hwnd) const;
    // Gives the window a handle (the desktop gets kDesktop); 0 when every handle is in use.
    HWND add(std::unique_ptr<Window> window, bool desktop = false);
    void remove(HWND hwnd);
    bool live(HWND hwnd) const;  // any thread
    std::vector<HWND> handles() const;
    // Top-level windows, the top of the z-order first (the desktop is not among them).
    std::vector<HWND>& zOrder() { return zOrder_; }
    void clear();

private:
    static constexpr HWND kFirstHandle = 0x0100;
    static constexpr HWND kLastHandle = 0xFEFF;

    std::unordered_map<HWND, std::unique_ptr<Window>> windows_;
    std::vector<HWND> zOrder_;
    HWND next_ = kFirstHandle;
    std::array<std::atomic<bool>, 0x10000> live_{};
};

WindowTable& Windows();
Window* Find(HWND hwnd);

// The window at the top of hwnd's parent chain (hwnd itself for a top-level window).
HWND TopLevelOf(HWND hwnd);
// True when `hwnd` is `ancestor` or lies inside it.
bool IsSelfOrDescendant(HWND ancestor, HWND hwnd);
// Visible, and every parent visible too.
bool IsShowing(const Window& window);
// Where the window's top-left corner is on the screen, and in its top-level window's surface.
POINT WindowOriginOnScreen(const Window& window);
POINT WindowOriginInSurface(const Window& window);
RECT WindowRectOnScreen(const Window& window);
// The client area relative to the window's top-left corner, and on the screen.
RECT ClientRectInWindow(const Window& window);
RECT ClientRectOnScreen(const Window& window);
// A window and all its descendants, the window first (pre-order).
std::vector<HWND> WindowAndDescendants(HWND hwnd);

}  // namespace dw::user
