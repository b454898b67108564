/*
 * Works out, paints and hit-tests the parts of a window outside its client area: frame, caption
 * and scroll-bar strips. FrameLayoutOf turns the style bits into thicknesses, and the client
 * rectangle, the painting, the hit test and AdjustWindowRectEx all build on that one result, so a
 * changed thickness reaches them together. Painting works in window coordinates, with 0,0 at the
 * outer corner of the frame. The caption font is made once and shared through the session state.
 */
#include "platform/user/internal/nonclient.h"

#include <algorithm>
#include <cstring>

#include "platform/user/metrics.h"
#include "platform/user/internal/painting.h"
#include "platform/user/user_state.h"
#include "win16/gdi.h"

namespace dw::user {

namespace {

// Made on first use, deleted with the session.
struct CaptionFont {
    CaptionFont() = default;
    CaptionFont(const CaptionFont&) = delete;
    CaptionFont& operator=(const CaptionFont&) = delete;
    ~CaptionFont() {
        if (font) DeleteObject(font);
    }
    HFONT font = 0;
};

HFONT& CaptionFontHandle() { return State().table<CaptionFont>().font; }

// The caption's font: the system font made bold.
HFONT CaptionFont() {
    HFONT& font = CaptionFontHandle();
    if (!font) {
        LOGFONT lf{};
        // If the system font cannot be described, lf is still all zero, so height, family and face
        // are filled in by hand.
        if (GetObject(GetStockObject(SYSTEM_FONT), sizeof(lf), &lf) == 0) {
            lf.lfHeight = 16;
            lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
            std::strcpy(lf.lfFaceName, "MS Sans Serif");
        }
        lf.lfWeight = FW_BOLD;
        font = CreateFontIndirect(&lf);
    }
    return font;
}

void Fill(HDC dc, int left, int top, int right, int bottom, int color) {
    // Empty or inverted rectangles are dropped here, so callers can pass the strips of very small
    // windows unchecked.
    if (right <= left || bottom <= top) return;
    RECT r{static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
           static_cast<int16_t>(bottom)};
    FillRect(dc, &r, SystemColorBrush(color));
}

// A frame of `thickness` pixels just inside the rectangle.
void Frame(HDC dc, int left, int top, int right, int bottom, int thickness, int color) {
    Fill(dc, left, top, right, top + thickness, color);
    Fill(dc, left, bottom - thickness, right, bottom, color);
    // The side strips fit between the top and bottom ones, which already cover the corners.
    Fill(dc, left, top + thickness, left + thickness, bottom - thickness, color);
    Fill(dc, right - thickness, top + thickness, right, bottom - thickness, color);
}

void PaintCaption(HDC dc, const Window& window, const FrameLayout& layout) {
    const int f = layout.frame;
    const int left = f;
    const int right = window.width() - f;
    const int top = f;
    // With a caption of 19 and a frame of 4, the bar is 18 rows, 4 to 21, and the line is row 22;
    // the client area starts at 23.
    const int bar = layout.caption - 1;  // the bar; one line below it
    const bool active = window.captionActive;
    Fill(dc, left, top + bar, right, top + bar + 1, COLOR_WINDOWFRAME);
    int textLeft = left;
    if (window.style & WS_SYSMENU) {
        // The system-menu box: a grey square holding a white bar with a dark shadow.
        const int box = bar;
        Fill(dc, left, top, left + box, top + bar, COLOR_BTNFACE);
        const int barLeft = left + box / 2 - 6;
        const int barTop = top + bar / 2 - 2;
        // The order matters: the shadow lies one pixel right of and below the framed bar, which is
        // drawn over it, leaving just its right and bottom edges in sight. For left = top = 4 and
        // bar = 18, the frame spans 7 to 20 across and 11 to 15 down, and the shadow 8 to 21 and
        // 12 to 16 (ends not included).
        Fill(dc, barLeft + 1, barTop + 1, barLeft + 14, barTop + 5, COLOR_BTNSHADOW);
        Frame(dc, barLeft, barTop, barLeft + 13, barTop + 4, 1, COLOR_WINDOWFRAME);
        Fill(dc, barLeft + 1, barTop + 1, barLeft + 12, barTop + 3, COLOR_BTNHIGHLIGHT);
        Fill(dc, left + box, top, left + box + 1, top + bar, COLOR_WINDOWFRAME);
        // Text and caption colour start after the box and its dividing line: 4 + 18 + 1 = 23.
        textLeft = left + box + 1;
    }
    Fill(dc, textLeft, top, right, top + bar, active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
    if (window.text.empty()) return;
    RECT textRect{static_cast<int16_t>(textLeft + 2), static_cast<int16_t>(top), static_cast<int16_t>(right - 2),
                  static_cast<int16_t>(top + bar)};
    HGDIOBJ oldFont = SelectObject(dc, CaptionFont());
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    SetBkMode(dc, TRANSPARENT);
    DrawText(dc, window.text.c_str(), -1, &textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    // The shared font is taken out of the dc before the caller releases it.
    SelectObject(dc, oldFont);
}

}  // namespace

// The kinds of frame exclude each other: a dialog frame wins over a thick one, and a thick one
// over the plain one-pixel border.
FrameLayout FrameLayoutOf(DWORD style, DWORD exStyle, bool topLevel) {
    FrameLayout layout;
    // WS_CAPTION is WS_BORDER and WS_DLGFRAME together, so a window with a caption does not count
    // as having a dialog frame alone.
    const bool dlgFrameOnly = (style & WS_DLGFRAME) && !(style & WS_BORDER);
    // DS_MODALFRAME is looked at for top-level windows only, because child controls use the same
    // low bits for their own styles; ES_AUTOHSCROLL has the same value.
    layout.dialogFrame = (exStyle & WS_EX_DLGMODALFRAME) || (topLevel && (style & DS_MODALFRAME)) || dlgFrameOnly;
    layout.thickFrame = !layout.dialogFrame && (style & WS_THICKFRAME);
    if (layout.dialogFrame) {
        layout.frame = kDialogFrame;
    } else if (layout.thickFrame) {
        layout.frame = kThickFrame;
    } else if (style & (WS_BORDER | WS_DLGFRAME)) {
        layout.frame = kBorder;
    }
    // Both bits must be set; a plain & test would also give a caption to windows with just a
    // border.
    if ((style & WS_CAPTION) == WS_CAPTION) layout.caption = kCaptionHeight - 1;
    if (style & WS_VSCROLL) layout.vscroll = kScrollBarSize;
    if (style & WS_HSCROLL) layout.hscroll = kScrollBarSize;
    return layout;
}

// A 100 by 80 window with a thick frame, caption and vertical scroll bar gives left 4, top 23,
// right 100 - 4 - 17 = 79 and bottom 76. If the window is too small, right and bottom stop at left
// and top, so the area becomes empty and not inverted.
RECT ClientAreaOf(DWORD style, DWORD exStyle, bool topLevel, int width, int height) {
    const FrameLayout f = FrameLayoutOf(style, exStyle, topLevel);
    const int left = std::min(f.frame, width);
    const int top = std::min(f.frame + f.caption, height);
    const int right = std::max(left, width - f.frame - f.vscroll);
    const int bottom = std::max(top, height - f.frame - f.hscroll);
    return RECT{static_cast<int16_t>(left), static_cast<int16_t>(top), static_cast<int16_t>(right),
                static_cast<int16_t>(bottom)};
}

bool HasNonClientArea(const Window& window) {
    const FrameLayout f = FrameLayoutOf(window.style, window.exStyle, window.topLevel());
    return f.frame || f.caption || f.vscroll || f.hscroll;
}

int NonClientHitTest(const Window& window, POINT screen) {
    const RECT windowRect = WindowRectOnScreen(window);
    if (!PtInRect(&windowRect, screen)) return HTNOWHERE;
    const POINT p{static_cast<int16_t>(screen.x - windowRect.left), static_cast<int16_t>(screen.y - windowRect.top)};
    const RECT client = ClientRectInWindow(window);
    if (PtInRect(&client, p)) return HTCLIENT;
    const FrameLayout f = FrameLayoutOf(window.style, window.exStyle, window.topLevel());
    const int w = window.width();
    const int h = window.height();
    if (f.caption && p.y >= f.frame && p.y < f.frame + f.caption && p.x >= f.frame && p.x < w - f.frame) {
        // The 19 columns tested are the 18 of the painted box and its dividing line.
        if ((window.style & WS_SYSMENU) && p.x < f.frame + f.caption) return HTSYSMENU;
        return HTCAPTION;
    }
    if (f.vscroll && p.x >= w - f.frame - f.vscroll && p.x < w - f.frame && p.y >= client.top && p.y < client.bottom) {
        return HTVSCROLL;
    }
    if (f.hscroll && p.y >= h - f.frame - f.hscroll && p.y < h - f.frame && p.x >= client.left && p.x < client.right) {
        return HTHSCROLL;
    }
    // What is left is the frame on all sides, and the corner where two scroll-bar strips meet.
    return HTBORDER;
}

void PaintNonClient(HWND hwnd) {
    Window* window = Find(hwnd);
    if (!window || !IsShowing(*window) || !HasNonClientArea(*window)) return;
    const FrameLayout f = FrameLayoutOf(window->style, window->exStyle, window->topLevel());
    HDC dc = WholeWindowDC(hwnd);
    if (!dc) return;
    const int w = window->width();
    const int h = window->height();
    if (f.dialogFrame) {
        // Black outside and inside; between them the caption's colour, as a 3.1 dialog has.
        Frame(dc, 0, 0, w, h, 1, COLOR_WINDOWFRAME);
        // A frame of 4 is a line at pixel 0, a band of 4 - 2 = 2 pixels at 1 and 2, and a line at
        // 3.
        Frame(dc, 1, 1, w - 1, h - 1, f.frame - 2, window->captionActive ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION);
        Frame(dc, f.frame - 1, f.frame - 1, w - f.frame + 1, h - f.frame + 1, 1, COLOR_WINDOWFRAME);
    } else if (f.thickFrame) {
        Frame(dc, 0, 0, w, h, 1, COLOR_WINDOWFRAME);
        Frame(dc, 1, 1, w - 1, h - 1, f.frame - 2, window->captionActive ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER);
        Frame(dc, f.frame - 1, f.frame - 1, w - f.frame + 1, h - f.frame + 1, 1, COLOR_WINDOWFRAME);
    } else if (f.frame) {
        Frame(dc, 0, 0, w, h, f.frame, COLOR_WINDOWFRAME);
    }
    if (f.caption) PaintCaption(dc, *window, f);
    const RECT client = ClientRectInWindow(*window);
    if (f.vscroll) Fill(dc, client.right, client.top, client.right + f.vscroll, client.bottom, COLOR_SCROLLBAR);
    if (f.hscroll) {
        // Widened by the vertical strip so that the corner between the two is filled as well;
        // without one, f.vscroll adds nothing.
        Fill(dc, client.left, client.bottom, client.right + f.vscroll, client.bottom + f.hscroll, COLOR_SCROLLBAR);
    }
    ReleaseWindowDC(dc);
}

}  // namespace dw::user

// As in Windows, the scroll-bar strips are not counted.
void AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
    if (!rect) return;
    const bool topLevel = (style & WS_CHILD) == 0;
    // A window that is neither child nor popup gets a caption even if the style lacks it. This
    // must precede FrameLayoutOf: style 0 then has frame 1 and caption 19, and 0,0,100,50 grows to
    // -1,-20,101,51, or to a top of -38 with a menu.
    if (topLevel && (style & WS_POPUP) == 0) style |= WS_CAPTION;
    const dw::user::FrameLayout f = dw::user::FrameLayoutOf(style, exStyle, topLevel);
    rect->left = static_cast<int16_t>(rect->left - f.frame);
    rect->top = static_cast<int16_t>(rect->top - f.frame - f.caption - (menu ? dw::user::kMenuHeight : 0));
    rect->right = static_cast<int16_t>(rect->right + f.frame);
    rect->bottom = static_cast<int16_t>(rect->bottom + f.frame);
}
