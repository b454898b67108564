/*
 * Shows one help topic in a window that scrolls by keyboard. ShowHelpTopic makes or reuses the
 * window, copies the topic into its HelpView and has it painted; HelpProc makes that view when a
 * message finds none and frees it on WM_NCDESTROY. Paint both draws the topic and measures its
 * height, and ScrollTo clamps against that measurement, so scrolling needs a paint to have run.
 * The open window's handle lives in help's session state, reached through OpenWindow.
 */
#include "platform/help/help_window.h"

#include <algorithm>
#include <cstring>

#include "platform/user/builtin_state.h"
#include "platform/user/classes.h"
#include "platform/user/metrics.h"
#include "platform/user/paint_support.h"
#include "platform/help/help_state.h"
#include "win16/gdi.h"
#include "win16/user.h"

namespace dw::help {
namespace {

constexpr int kMargin = 8;
constexpr int kParagraphGap = 6;
constexpr int kLineStep = 16;

struct HelpView {
    HelpTopic topic;
    HFONT titleFont = 0;
    HFONT bodyFont = 0;
    int scroll = 0;  // pixels of the topic scrolled off the top
    int height = 0;  // the topic's height as last painted
};

struct OpenHelpWindow {
    HWND window = 0;
};

// Returns a reference, so assigning to the call changes the stored handle.
HWND& OpenWindow() { return State().table<OpenHelpWindow>().window; }

LRESULT HelpProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

std::shared_ptr<HelpView> ViewOf(HWND hwnd) { return user::StateOf<HelpView>(hwnd, HelpProc); }

HFONT MakeFont(int height, int weight) {
    LOGFONT lf{};
    // A negative height asks GDI for the height of the characters, a positive one for that of the
    // whole cell.
    lf.lfHeight = static_cast<int16_t>(height);
    lf.lfWeight = static_cast<int16_t>(weight);
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    // lf starts zeroed, so copying at most LF_FACESIZE - 1 characters leaves a terminator.
    std::strncpy(lf.lfFaceName, "MS Sans Serif", LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

// Draws one block of word-wrapped text at y and returns its height.
int DrawBlock(HDC hdc, HFONT font, const std::string& text, int y, int width) {
    const user::Selected selected(hdc, font);
    RECT box{static_cast<int16_t>(kMargin), static_cast<int16_t>(y), static_cast<int16_t>(kMargin + width),
             static_cast<int16_t>(y)};
    // This pass draws nothing: it sets box.bottom from the wrapped text, measured in the font
    // selected above.
    DrawText(hdc, text.c_str(), -1, &box, DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    const int height = box.bottom - box.top;
    // DT_CALCRECT may also change the right edge; putting it back makes the drawing wrap at the
    // width that was measured.
    box.right = static_cast<int16_t>(kMargin + width);
    DrawText(hdc, text.c_str(), -1, &box, DT_WORDBREAK | DT_NOPREFIX);
    return height;
}

void Paint(HWND hwnd, HelpView& view) {
    user::PaintScope paint(hwnd);
    const HDC hdc = paint.dc();
    RECT client;
    GetClientRect(hwnd, &client);
    FillRect(hdc, &client, user::SystemColorBrush(COLOR_WINDOW));
    SetTextColor(hdc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkMode(hdc, TRANSPARENT);
    const int width = std::max(1, client.right - 2 * kMargin);
    int y = kMargin - view.scroll;
    y += DrawBlock(hdc, view.titleFont, view.topic.title, y, width) + 2 * kParagraphGap;
    for (const std::string& paragraph : view.topic.paragraphs)
        y += DrawBlock(hdc, view.bodyFont, paragraph, y, width) + kParagraphGap;
    // Adding the scroll cancels the offset y started with: with 500 pixels of blocks and gaps and
    // a scroll of 100, y ends at 408 and the height is 516, as it would be unscrolled.
    view.height = y + view.scroll + kMargin;
}

void ScrollTo(HWND hwnd, HelpView& view, int scroll) {
    RECT client;
    GetClientRect(hwnd, &client);
    // A topic 516 high in a client area of 400 can scroll by 116. Before the first paint the
    // height is 0, so the scroll stays at 0.
    const int most = std::max(0, view.height - client.bottom);
    scroll = std::clamp(scroll, 0, most);
    if (scroll == view.scroll) return;
    view.scroll = scroll;
    InvalidateRect(hwnd, nullptr, TRUE);
}

void Key(HWND hwnd, HelpView& view, WPARAM key) {
    RECT client;
    GetClientRect(hwnd, &client);
    // A page keeps one line step in view, moving 384 pixels in a client area of 400, and is at
    // least one step in a tiny window.
    const int page = std::max(kLineStep, client.bottom - kLineStep);
    switch (key) {
    case VK_UP: ScrollTo(hwnd, view, view.scroll - kLineStep); break;
    case VK_DOWN: ScrollTo(hwnd, view, view.scroll + kLineStep); break;
    case VK_PRIOR: ScrollTo(hwnd, view, view.scroll - page); break;
    case VK_NEXT: ScrollTo(hwnd, view, view.scroll + page); break;
    case VK_HOME: ScrollTo(hwnd, view, 0); break;
    // Asks for more than is possible and relies on the clamp in ScrollTo to stop at the bottom.
    case VK_END: ScrollTo(hwnd, view, view.height); break;
    default: break;
    }
}

LRESULT HelpProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    std::shared_ptr<HelpView> view = ViewOf(hwnd);
    // On WM_NCDESTROY a new view would only be dropped again.
    if (!view && message != WM_NCDESTROY) {
        view = user::CreateState<HelpView>(hwnd);
        if (view) {
            view->titleFont = MakeFont(-16, FW_BOLD);
            view->bodyFont = MakeFont(-13, FW_NORMAL);
        }
    }
    if (!view) return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_PAINT: Paint(hwnd, *view); return 0;
    // Reports the background as erased, because Paint fills the client area itself.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_KEYDOWN: Key(hwnd, *view, wParam); return DefWindowProc(hwnd, message, wParam, lParam);
    case WM_DESTROY:
        if (OpenWindow() == hwnd) OpenWindow() = 0;
        return 0;
    case WM_NCDESTROY:
        if (view->titleFont) DeleteObject(view->titleFont);
        if (view->bodyFont) DeleteObject(view->bodyFont);
        user::DropState(hwnd);
        return DefWindowProc(hwnd, message, wParam, lParam);
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace

void RegisterHelpClass() {
    WNDCLASS wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = HelpProc;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.hIcon = LoadIcon(0, IDI_QUESTION);
    wc.lpszClassName = kHelpClassName;
    user::RegisterSystemClass(wc);
}

HWND HelpWindow() {
    // Forgets a handle whose window is gone, so that ShowHelpTopic makes a new window instead of
    // using it.
    if (OpenWindow() && !IsWindow(OpenWindow())) OpenWindow() = 0;
    return OpenWindow();
}

bool ShowHelpTopic(const std::string& title, const HelpTopic& topic) {
    HWND hwnd = HelpWindow();
    if (!hwnd) {
        // On a 640 by 480 screen the window is 320 by 384 at x 304, 16 pixels from the right edge.
        const int width = GetSystemMetrics(SM_CXSCREEN) / 2;
        const int height = GetSystemMetrics(SM_CYSCREEN) * 4 / 5;
        hwnd = CreateWindow(kHelpClassName, title.c_str(), WS_OVERLAPPEDWINDOW,
                            GetSystemMetrics(SM_CXSCREEN) - width - 16, 16, width, height, 0, 0, 0, nullptr);
        if (!hwnd) return false;
        OpenWindow() = hwnd;
    } else {
        SetWindowText(hwnd, title.c_str());
    }
    // CreateWindow has already sent messages through HelpProc, so a new window normally has its
    // view by now.
    const std::shared_ptr<HelpView> view = ViewOf(hwnd);
    if (!view) return false;
    view->topic = topic;
    view->scroll = 0;
    InvalidateRect(hwnd, nullptr, TRUE);
    ShowWindow(hwnd, SW_SHOWNORMAL);
    // Showing the window runs message handlers, which may have destroyed it.
    if (!IsWindow(hwnd)) return false;
    SetActiveWindow(hwnd);
    // Paints at once, so that view->height belongs to the new topic before a key scrolls it.
    UpdateWindow(hwnd);
    return true;
}

void CloseHelp() {
    if (const HWND hwnd = HelpWindow()) DestroyWindow(hwnd);
    OpenWindow() = 0;
}

}  // namespace dw::help
