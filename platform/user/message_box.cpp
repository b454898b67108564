// MessageBox: a modal window with an icon, the text and a row of buttons; MessageBeep.
#include "platform/user/internal/message_box.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>

#include "platform/user/internal/builtin_classes.h"
#include "platform/user/classes.h"
#include "platform/user/clean_end.h"
#include "platform/user/metrics.h"
#include "platform/user/modal_loop.h"
#include "platform/user/internal/window.h"
#include "platform/video/screen.h"
#include "platform/user/user_state.h"
#include "win16/gdi.h"
#include "win16/kernel.h"

namespace dw::user {

namespace {

// Shows a modal box with icon, text and buttons and returns the id of the button chosen, and
// records boxes and beeps for tests. MessageBox notes the call, builds the state as a local
// variable, lets Layout place everything and creates a window that points at that state. The
// window procedure's handlers then turn keys, letters and clicks into one call of Finish, which
// sets done and ends the modal loop. After that the disabled windows are enabled and the box is
// destroyed, in that order. ShowUnanswerable takes over on a screen that passes no input.
constexpr char kClassName[] = "DwMessageBox";
// Shared by measuring and drawing, so that the text wraps in Paint exactly as it was measured.
// DT_NOPREFIX shows an ampersand in the message as it is.
constexpr UINT kTextFormat = DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;

// The id is what MessageBox returns when the button is chosen. An ampersand in the label marks the
// letter that presses it, and the rectangle stays empty until Layout fills it in.
struct Button {
    int id = 0;
    const char* label = "";
    RECT rect{};
};

// What the window procedure and MessageBox share while a box is up. Both focus and pressed are
// indexes into buttons, not button ids.
struct MessageBoxState {
    std::string text;
    HICON icon = 0;
    RECT iconRect{};
    RECT textRect{};
    std::vector<Button> buttons;
    int focus = 0;     // the button Enter and Space press
    int pressed = -1;  // the button the mouse holds down
    // Whether the held button is drawn pressed. It turns false when the mouse is dragged off while
    // pressed keeps its index, so dragging back presses the button again.
    bool pressedShown = false;
    int escape = 0;             // what Esc and Close answer; 0 when they do nothing
    bool unanswerable = false;  // on a screen that passes no input: the text alone, no buttons
    bool done = false;
    int result = 0;
};

// The default case serves IDNO, the one id from ButtonsOf without a case of its own. OK and Cancel
// have no marked letter.
const char* LabelOf(int id) {
    switch (id) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "&Abort";
    case IDRETRY: return "&Retry";
    case IDIGNORE: return "&Ignore";
    case IDYES: return "&Yes";
    default: return "&No";
    }
}

// The order is the order on the screen from left to right, and also the index that the
// default-button bits and the focus refer to. A type not listed gets a single OK.
std::vector<int> ButtonsOf(UINT type) {
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

// Esc answers Cancel where there is one; a box with OK only answers OK.
int EscapeAnswer(const std::vector<int>& ids) {
    if (std::find(ids.begin(), ids.end(), IDCANCEL) != ids.end()) return IDCANCEL;
    // Yes/No and Abort/Retry/Ignore get 0: Finish ignores that value, so Esc and Close leave such
    // a box open.
    return ids.size() == 1 && ids[0] == IDOK ? IDOK : 0;
}

LPCSTR IconOf(UINT type) {
    switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return IDI_HAND;
    case MB_ICONQUESTION: return IDI_QUESTION;
    case MB_ICONEXCLAMATION: return IDI_EXCLAMATION;
    case MB_ICONASTERISK: return IDI_ASTERISK;
    default: return nullptr;
    }
}

// Uses the buffer form because a single character has no terminating zero.
char Lower(char c) {
    AnsiLowerBuff(&c, 1);
    return c;
}

// The lowercased letter after the ampersand: "&Yes" gives 'y'. 0 when the label has none.
char Mnemonic(const char* label) {
    const char* amp = std::strchr(label, '&');
    return amp && amp[1] ? Lower(amp[1]) : 0;
}

MessageBoxState* StateOf(HWND hwnd) {
    Window* window = Find(hwnd);
    return window ? static_cast<MessageBoxState*>(window->internal.get()) : nullptr;
}

// The first answer counts; later ones, and an id of 0, change nothing. It only sets the flags: the
// modal loop sees done and MessageBox destroys the window, so handlers may go on using the state
// after this call.
void Finish(MessageBoxState& box, int id) {
    if (id == 0 || box.done) return;
    box.done = true;
    box.result = id;
}

// Rectangles and sizes hold 16-bit coordinates, and a braced initialiser does not accept a plain
// int for them.
int16_t S(int value) { return static_cast<int16_t>(value); }

// A push button as Windows 3.1 draws it: black outline (thicker for the focused, default
// button), grey face, white light and grey shadow that swap when pressed.
void DrawButton(HDC dc, const Button& button, bool focused, bool pressed) {
    RECT r = button.rect;
    FrameRect(dc, &r, SystemColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
    // The second outline lies inside the first, so a focused button keeps its outer size and its
    // face shrinks by one pixel on each side.
    if (focused) {
        FrameRect(dc, &r, SystemColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&r, -1, -1);
    }
    FillRect(dc, &r, SystemColorBrush(COLOR_BTNFACE));
    if (pressed) {
        RECT shade{r.left, r.top, r.right, S(r.top + 1)};
        FillRect(dc, &shade, SystemColorBrush(COLOR_BTNSHADOW));
        shade = RECT{r.left, r.top, S(r.left + 1), r.bottom};
        FillRect(dc, &shade, SystemColorBrush(COLOR_BTNSHADOW));
    } else {
        RECT light{r.left, r.top, S(r.right - 1), S(r.top + 1)};
        FillRect(dc, &light, SystemColorBrush(COLOR_BTNHIGHLIGHT));
        light = RECT{r.left, r.top, S(r.left + 1), S(r.bottom - 1)};
        FillRect(dc, &light, SystemColorBrush(COLOR_BTNHIGHLIGHT));
        // The shadow is two pixels thick at the bottom and right, the light one pixel at the top
        // and left. It is drawn after the light and covers the corners where they meet.
        RECT shadow{r.left, S(r.bottom - 2), r.right, r.bottom};
        FillRect(dc, &shadow, SystemColorBrush(COLOR_BTNSHADOW));
        shadow = RECT{S(r.right - 2), r.top, r.right, r.bottom};
        FillRect(dc, &shadow, SystemColorBrush(COLOR_BTNSHADOW));
    }
    RECT textRect = r;
    // The label moves one pixel right and down with the pressed face, and the focus rectangle
    // follows because it is centred on textRect.
    if (pressed) OffsetRect(&textRect, 1, 1);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkMode(dc, TRANSPARENT);
    DrawText(dc, button.label, -1, &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (focused) {
        RECT calc{0, 0, 0, 0};
        DrawText(dc, button.label, -1, &calc, DT_CALCRECT | DT_SINGLELINE);
        const int w = calc.right - calc.left;
        const int h = calc.bottom - calc.top;
        const int cx = (textRect.left + textRect.right) / 2;
        const int cy = (textRect.top + textRect.bottom) / 2;
        // The right edge is the left one plus the full width, so that an odd width loses nothing
        // to the division. With cx 50 and w 21 the label spans 40 to 61, and the rectangle 38 to
        // 63.
        RECT focusRect{S(cx - w / 2 - 2), S(cy - h / 2 - 1), S(cx - w / 2 + w + 2), S(cy - h / 2 + h + 1)};
        DrawFocusRect(dc, &focusRect);
    }
}

void Paint(HWND hwnd, MessageBoxState& box) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    if (box.unanswerable) {
        // White on the black of a blanked screen, where the saver would have drawn.
        RECT all;
        GetClientRect(hwnd, &all);
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    }
    if (box.icon) DrawIcon(dc, box.iconRect.left, box.iconRect.top, box.icon);
    SetTextColor(dc, box.unanswerable ? RGB(255, 255, 255) : GetSysColor(COLOR_WINDOWTEXT));
    SetBkMode(dc, TRANSPARENT);
    RECT textRect = box.textRect;
    DrawText(dc, box.text.c_str(), -1, &textRect, kTextFormat);
    // Focus is drawn only in the active window, which is why OnNcActivate asks for a repaint.
    const bool active = GetActiveWindow() == hwnd;
    for (size_t i = 0; i < box.buttons.size(); ++i) {
        const bool pressed = static_cast<int>(i) == box.pressed && box.pressedShown;
        DrawButton(dc, box.buttons[i], active && static_cast<int>(i) == box.focus, pressed);
    }
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

int ButtonAt(const MessageBoxState& box, LPARAM lParam) {
    // Read as signed, since a captured mouse left of or above the window reports negative
    // coordinates; as unsigned they would be large positive ones.
    const POINT p{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
    for (size_t i = 0; i < box.buttons.size(); ++i) {
        if (PtInRect(&box.buttons[i].rect, p)) return static_cast<int>(i);
    }
    return -1;
}

void MoveFocus(HWND hwnd, MessageBoxState& box, int step) {
    const int count = static_cast<int>(box.buttons.size());
    // Adding count keeps the value from going negative: with 3 buttons, a step of -1 from 0 gives
    // (0 - 1 + 3) % 3 = 2, the last button.
    box.focus = (box.focus + step + count) % count;
    InvalidateRect(hwnd, nullptr, TRUE);
}

// Compares in lower case, so Shift and Caps Lock make no difference. No two buttons of one box
// share a letter, so the first match is the only one.
bool PressMnemonic(MessageBoxState& box, WPARAM character) {
    const char wanted = Lower(static_cast<char>(character));
    for (const Button& button : box.buttons) {
        if (Mnemonic(button.label) == wanted) {
            Finish(box, button.id);
            return true;
        }
    }
    return false;
}

// ---- Message handlers: one per message MessageBoxProc answers itself ----------------------

LRESULT OnPaint(HWND hwnd, MessageBoxState& box) {
    Paint(hwnd, box);
    return 0;
}

// Enter and Space press the focused button, Esc the cancelling one (Ctrl+Esc is left to the
// system); Tab and the arrows move the focus round the buttons.
LRESULT OnKeyDown(HWND hwnd, MessageBoxState& box, WPARAM wParam, LPARAM lParam) {
    switch (wParam) {
    case VK_RETURN:
    case VK_SPACE: Finish(box, box.buttons[static_cast<size_t>(box.focus)].id); return 0;
    case VK_ESCAPE:
        // GetKeyState is negative while a key is down, so this means that Ctrl is up.
        if (GetKeyState(VK_CONTROL) >= 0) Finish(box, box.escape);
        break;
    case VK_TAB: MoveFocus(hwnd, box, GetKeyState(VK_SHIFT) < 0 ? -1 : 1); return 0;
    case VK_LEFT:
    case VK_UP: MoveFocus(hwnd, box, -1); return 0;
    case VK_RIGHT:
    case VK_DOWN: MoveFocus(hwnd, box, 1); return 0;
    default: break;
    }
    return DefWindowProc(hwnd, WM_KEYDOWN, wParam, lParam);
}

// WM_CHAR and WM_SYSCHAR: a button's underlined letter, with or without Alt, presses it.
LRESULT OnChar(HWND hwnd, MessageBoxState& box, UINT message, WPARAM wParam, LPARAM lParam) {
    if (PressMnemonic(box, wParam)) return 0;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// A button is pressed by releasing the mouse over the button it went down on.
LRESULT OnLButtonDown(HWND hwnd, MessageBoxState& box, LPARAM lParam) {
    box.pressed = ButtonAt(box, lParam);
    if (box.pressed >= 0) {
        // The focus moves on the press already and stays there even when the mouse is released
        // elsewhere.
        box.focus = box.pressed;
        box.pressedShown = true;
        // With the capture, moves and the release reach this window even outside it; otherwise a
        // button could stay pressed after the mouse was let go somewhere else.
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, TRUE);
    }
    return 0;
}

LRESULT OnMouseMove(HWND hwnd, MessageBoxState& box, LPARAM lParam) {
    if (box.pressed >= 0) {
        const bool over = ButtonAt(box, lParam) == box.pressed;
        // Repaints only when the mouse crosses the button's edge, not at each move.
        if (over != box.pressedShown) {
            box.pressedShown = over;
            InvalidateRect(hwnd, nullptr, TRUE);
        }
    }
    return 0;
}

LRESULT OnLButtonUp(HWND hwnd, MessageBoxState& box, LPARAM lParam) {
    if (box.pressed >= 0) {
        // Kept in a local because the field is reset first, and the hit test below still needs to
        // know which button went down.
        const int pressed = box.pressed;
        box.pressed = -1;
        box.pressedShown = false;
        ReleaseCapture();
        InvalidateRect(hwnd, nullptr, TRUE);
        if (ButtonAt(box, lParam) == pressed) Finish(box, box.buttons[static_cast<size_t>(pressed)].id);
    }
    return 0;
}

// The focused button is drawn only while the box is active.
LRESULT OnNcActivate(HWND hwnd, WPARAM wParam, LPARAM lParam) {
    InvalidateRect(hwnd, nullptr, TRUE);
    return DefWindowProc(hwnd, WM_NCACTIVATE, wParam, lParam);
}

// Does not pass WM_CLOSE on, since DefWindowProc would destroy the window. Here it only records
// the answer, and with an escape of 0 the box stays open.
LRESULT OnClose(MessageBoxState& box) {
    Finish(box, box.escape);
    return 0;
}

LRESULT CALLBACK MessageBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* cs = static_cast<const CREATESTRUCT*>(FarPointer(static_cast<DWORD>(lParam)));
        // The state lives in MessageBox's frame for as long as the window does.
        if (Window* window = Find(hwnd); window && cs) {
            // Built from an empty shared pointer, so it owns nothing and never deletes the state,
            // which is a local variable of the caller. The pointer is the last argument of
            // CreateWindowEx, and the window must be destroyed before that function returns.
            window->internal = std::shared_ptr<void>(std::shared_ptr<void>{}, cs->lpCreateParams);
        }
    }
    MessageBoxState* box = StateOf(hwnd);
    if (!box) return DefWindowProc(hwnd, message, wParam, lParam);
    switch (message) {
    case WM_PAINT: return OnPaint(hwnd, *box);
    case WM_KEYDOWN: return OnKeyDown(hwnd, *box, wParam, lParam);
    case WM_CHAR:
    case WM_SYSCHAR: return OnChar(hwnd, *box, message, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return OnLButtonDown(hwnd, *box, lParam);
    case WM_MOUSEMOVE: return OnMouseMove(hwnd, *box, lParam);
    case WM_LBUTTONUP: return OnLButtonUp(hwnd, *box, lParam);
    case WM_NCACTIVATE: return OnNcActivate(hwnd, wParam, lParam);
    case WM_CLOSE: return OnClose(*box);
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

// Places the icon, the text (wrapped to at most five eighths of the screen) and the buttons;
// returns the client size.
SIZE Layout(MessageBoxState& box) {
    const LONG units = GetDialogBaseUnits();
    const int bx = std::max(4, static_cast<int>(LOWORD(units)));
    const int by = std::max(8, static_cast<int>(HIWORD(units)));
    const int margin = bx * 2;
    // There is no window yet, so the text is measured in a memory DC with the same font that Paint
    // selects.
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    const int iconSpace = box.icon ? kIconSize + margin : 0;
    // On a screen 640 wide, without an icon and with a margin of 16, lines may be 400 - 32 = 368
    // wide. The lower bound keeps a readable column on a very small screen.
    const int maxText = std::max(bx * 10, ScreenWidth() * 5 / 8 - iconSpace - 2 * margin);
    RECT text{0, 0, S(maxText), 0};
    DrawText(dc, box.text.c_str(), -1, &text, kTextFormat | DT_CALCRECT);
    int buttonWidth = bx * 10;
    // All buttons get the width of the widest label plus its padding, so that the row is even.
    for (const Button& button : box.buttons) {
        RECT label{0, 0, 0, 0};
        DrawText(dc, button.label, -1, &label, DT_SINGLELINE | DT_CALCRECT);
        buttonWidth = std::max(buttonWidth, label.right - label.left + 2 * bx);
    }
    SelectObject(dc, oldFont);
    DeleteDC(dc);

    const int textWidth = text.right - text.left;
    const int textHeight = std::max<int>(text.bottom - text.top, by);
    const int buttonHeight = by * 7 / 4;
    const int gap = bx * 2;
    const int count = static_cast<int>(box.buttons.size());
    const int rowWidth = count * buttonWidth + (count - 1) * gap;
    const int width = std::max(iconSpace + textWidth, rowWidth) + 2 * margin;
    const int contentHeight = std::max(textHeight, box.icon ? kIconSize : 0);
    const int height = margin + contentHeight + margin + buttonHeight + margin;

    box.iconRect = RECT{S(margin), S(margin), S(margin + kIconSize), S(margin + kIconSize)};
    // Centres the text against a taller icon; when the text is the taller one, it starts at the
    // margin.
    const int textTop = margin + (contentHeight - textHeight) / 2;
    box.textRect = RECT{S(margin + iconSpace), S(textTop), S(margin + iconSpace + textWidth), S(textTop + textHeight)};
    // The row of buttons is centred in the box by itself, whatever the width of the text.
    int x = (width - rowWidth) / 2;
    const int y = margin + contentHeight + margin;
    for (Button& button : box.buttons) {
        button.rect = RECT{S(x), S(y), S(x + buttonWidth), S(y + buttonHeight)};
        x += buttonWidth + gap;
    }
    return SIZE{S(width), S(height)};
}

// The windows that a box keeps disabled while it runs, enabled again after.
std::vector<HWND> DisableForBox(HWND owner, UINT type) {
    std::vector<HWND> disabled;
    if (owner) {
        if (IsWindowEnabled(owner)) disabled.push_back(owner);
    } else if (type & MB_TASKMODAL) {
        for (HWND top : Windows().zOrder()) {
            if (IsWindowEnabled(top) && IsWindowVisible(top)) disabled.push_back(top);
        }
    }
    // Done after the search, because EnableWindow sends messages whose handlers may change the
    // z-order the loop above walks through.
    for (HWND hwnd : disabled) EnableWindow(hwnd, FALSE);
    return disabled;
}

// A box on a screen that passes no input (another program's window, a screen-saver
// framework's): nobody could press its buttons, and whoever owns the window ends the program
// when it wants. The text is said once on stderr, drawn alone across the whole screen, and
// stays until the window goes or the program is asked to end; then the box answers `fallback`.
int ShowUnanswerable(MessageBoxState& box, LPCSTR caption, int fallback) {
    std::cerr << program_invocation_short_name << ": " << (caption && *caption ? caption : "Error") << ": " << box.text
              << "\n";
    box.unanswerable = true;
    // Without buttons none is drawn and no click can hit one.
    box.buttons.clear();
    const int width = ScreenWidth();
    const int height = ScreenHeight();
    // Five eighths of the screen again: 640 gives a column of 400, and DT_CALCRECT sets the
    // height.
    RECT textRect{0, 0, S(width * 5 / 8), 0};
    HDC dc = GetDC(0);
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
    DrawText(dc, box.text.c_str(), -1, &textRect, kTextFormat | DT_CALCRECT);
    SelectObject(dc, oldFont);
    ReleaseDC(0, dc);
    const int textWidth = textRect.right - textRect.left;
    const int textHeight = textRect.bottom - textRect.top;
    const int iconSpace = box.icon ? GetSystemMetrics(SM_CXICON) + 16 : 0;
    // Icon and text are centred as one block: on a screen 640 wide, a text of 300 without an icon
    // starts at 170.
    const int left = (width - iconSpace - textWidth) / 2;
    const int top = (height - textHeight) / 2;
    // Paint uses only the left and top of this rectangle, so the other two stay 0.
    box.iconRect = RECT{S(left), S((height - GetSystemMetrics(SM_CYICON)) / 2), 0, 0};
    box.textRect = RECT{S(left + iconSpace), S(top), S(left + iconSpace + textWidth), S(top + textHeight)};
    const HWND hwnd = CreateWindowEx(WS_EX_TOPMOST, kClassName, caption ? caption : "Error", WS_POPUP, 0, 0, width,
                                     height, 0, 0, 0, &box);
    if (!hwnd) return fallback;
    ShowWindow(hwnd, SW_SHOWNORMAL);
    UpdateWindow(hwnd);
    RunModalLoop(hwnd, MSGF_MESSAGEBOX, [&box] { return box.done; });
    // The window may already have been destroyed while the loop ran.
    if (Find(hwnd)) DestroyWindow(hwnd);
    return fallback;
}

}  // namespace

MessageBoxRecord& MessageBoxes() { return State().table<MessageBoxRecord>(); }

void RegisterMessageBoxClass() {
    WNDCLASS wc{};
    wc.lpfnWndProc = MessageBoxProc;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    // The brush erases the box before Paint draws on it. Paint fills the background itself only
    // for the unanswerable box.
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = kClassName;
    RegisterSystemClass(wc);
}

}  // namespace dw::user

using namespace dw::user;

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    MessageBoxRecord& record = MessageBoxes();
    // Recorded before any early return, so that a test sees the call even when no window is shown.
    record.calls.push_back(dwtest::MessageBoxCall{owner, text ? text : "", caption ? caption : "", type});
    const std::vector<int> ids = ButtonsOf(type);
    // A preset answer is returned without a window and is not checked against the buttons of this
    // type.
    if (record.answer != 0) return record.answer;

    MessageBoxState box;
    box.text = text ? text : "";
    box.escape = EscapeAnswer(ids);
    // The default-button bits shifted down give an index: MB_DEFBUTTON2 is 0x0100 and gives 1. An
    // index past the last button, such as the third of two, falls back to the first.
    const int defaultButton = static_cast<int>((type & MB_DEFMASK) >> 8);
    box.focus = defaultButton < static_cast<int>(ids.size()) ? defaultButton : 0;
    for (int id : ids) box.buttons.push_back(Button{id, LabelOf(id), RECT{}});
    // The answer when nobody gives one: what Esc would answer, or else the default button. Yes/No
    // with MB_DEFBUTTON2 yields IDNO.
    const int fallback = box.escape ? box.escape : ids[static_cast<size_t>(box.focus)];
    // A program that has been asked to end gets the fallback at once, as a new box would hold it
    // up in a modal loop.
    if (CleanEndRequested()) return fallback;
    // Loaded before the screen is checked, because both kinds of box leave room for the icon and
    // draw it.
    if (LPCSTR icon = IconOf(type)) box.icon = LoadIcon(0, icon);
    if (dw::video::Screen* screen = dw::video::TheScreen(); screen && !screen->passesInput())
        return ShowUnanswerable(box, caption, fallback);

    const SIZE client = Layout(box);
    const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    const DWORD exStyle = WS_EX_DLGMODALFRAME | ((type & MB_SYSTEMMODAL) ? WS_EX_TOPMOST : 0);
    RECT frame{0, 0, client.cx, client.cy};
    // Layout gives the client size; this widens it by frame and caption. The left and top may
    // become negative, so the outer size is taken from the differences.
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    // The owner may be a child window; the box belongs to the top-level window around it, and that
    // is the one to disable.
    const HWND ownerTop = TopLevelOf(owner);
    const std::vector<HWND> disabled = DisableForBox(ownerTop, type);
    // Centred on the screen, but never placed left of or above it, so the top-left corner stays
    // visible even for a box larger than the screen.
    const HWND hwnd = CreateWindowEx(exStyle, kClassName, caption ? caption : "Error", style,
                                     std::max(0, (ScreenWidth() - width) / 2),
                                     std::max(0, (ScreenHeight() - height) / 2), width, height, ownerTop, 0, 0, &box);
    int result = fallback;
    if (hwnd) {
        // Close would do nothing in a box without an escape answer, so its menu item is greyed.
        if (!box.escape) EnableMenuItem(GetSystemMenu(hwnd, FALSE), SC_CLOSE, MF_GRAYED);
        ShowWindow(hwnd, SW_SHOWNORMAL);
        UpdateWindow(hwnd);
        RunModalLoop(hwnd, MSGF_MESSAGEBOX, [&box] { return box.done; });
        // The loop can also end without an answer, and the fallback then stands, as it does when
        // no window could be created.
        if (box.done) result = box.result;
    }
    // The owner is enabled again before the box goes, so that it becomes active again.
    for (HWND hwndDisabled : disabled) EnableWindow(hwndDisabled, TRUE);
    // Skipped when the window went away during the loop. It must happen before returning, because
    // the window still points at box, which ends with this function.
    if (hwnd && Find(hwnd)) DestroyWindow(hwnd);
    return result;
}

// The beep is recorded even without a screen; the type goes into the record only, as the screen
// has just one beep.
void MessageBeep(UINT type) {
    MessageBoxes().beeps.push_back(type);
    if (dw::video::Screen* screen = dw::video::TheScreen()) screen->beep();
}
