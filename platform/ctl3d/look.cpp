// How the 3-D look is drawn: colours, check box and radio button pictures, sunken and etched
// frames.
#include <vector>

#include "platform/ctl3d/kit.h"
#include "platform/user/metrics.h"
#include "platform/user/paint_support.h"
#include "win16/gdi.h"
#include "win16/kernel.h"
#include "win16/user.h"

namespace dw::ctl3d {

HBRUSH CtlColor(HDC hdc, int ctlType) {
    switch (ctlType) {
    case CTLCOLOR_EDIT:
    case CTLCOLOR_LISTBOX: return user::DefaultControlColors(hdc, ctlType);
    case CTLCOLOR_SCROLLBAR: return user::DefaultControlColors(hdc, ctlType);
    default:
        // Text and background colours are set along with the brush, so that opaque text blends
        // into the face the brush paints.
        SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
        SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
        return user::SystemColorBrush(COLOR_BTNFACE);
    }
}

int GlyphSize(Glyph glyph) { return glyph == Glyph::CheckBox ? 13 : 12; }

bool DrawGlyph(HWND dialog, HDC hdc, int x, int y, Glyph glyph, const GlyphState& state) {
    const HBITMAP picture = CheckPicture(dialog);
    if (!picture) return false;
    constexpr int kCellWidth = 14;
    constexpr int kCellHeight = 13;
    int column = 0;
    int row = 0;
    // Row 2 serves both glyphs when disabled: check boxes use columns 0, 1 and 4, radio buttons 2
    // and 3, and pushed is ignored. A disabled, checked radio button is column 3, copied from (42,
    // 26).
    if (state.disabled) {
        row = 2;
        if (glyph == Glyph::CheckBox) column = state.check == 2 ? 4 : (state.check ? 1 : 0);
        else column = state.check ? 3 : 2;
    } else if (glyph == Glyph::CheckBox && state.check == 2) {
        // The grayed check box has one picture, in row 0, whether pushed or not.
        column = 4;
    } else {
        row = glyph == Glyph::CheckBox ? 0 : 1;
        // Checked adds one column and pushed adds two, so a pushed, checked box is column 3 of row
        // 0.
        column = (state.check ? 1 : 0) + (state.pushed ? 2 : 0);
    }
    const HDC memory = CreateCompatibleDC(hdc);
    if (!memory) return false;
    const HGDIOBJ old = SelectObject(memory, picture);
    const int size = GlyphSize(glyph);
    BitBlt(hdc, x, y, size, size, memory, column * kCellWidth, row * kCellHeight, SRCCOPY);
    // The picture belongs to the kit and must be out of the memory DC before that is deleted, so
    // that it can be selected again for the next glyph.
    SelectObject(memory, old);
    DeleteDC(memory);
    return true;
}

void DrawSunkenFrame(HDC hdc, const RECT& rect) {
    user::DrawEdge1(hdc, rect, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
}

void DrawEtchedFrame(HDC hdc, const RECT& rect) {
    RECT outer = rect;
    outer.right -= 1;
    outer.bottom -= 1;
    RECT inner = rect;
    inner.left += 1;
    inner.top += 1;
    user::FrameColor(hdc, inner, GetSysColor(COLOR_BTNHIGHLIGHT));
    // Two frames one pixel apart make the groove: a rect of 0, 0, 10, 10 gives outer 0, 0, 9, 9
    // and inner 1, 1, 10, 10. The shadow is drawn last and wins where they overlap.
    user::FrameColor(hdc, outer, GetSysColor(COLOR_BTNSHADOW));
}

namespace {

// A child window's rectangle in its parent's client coordinates.
RECT PlaceInParent(HWND child) {
    RECT rect;
    GetWindowRect(child, &rect);
    POINT topLeft{rect.left, rect.top};
    POINT bottomRight{rect.right, rect.bottom};
    ScreenToClient(GetParent(child), &topLeft);
    ScreenToClient(GetParent(child), &bottomRight);
    return RECT{static_cast<int16_t>(topLeft.x), static_cast<int16_t>(topLeft.y), static_cast<int16_t>(bottomRight.x),
                static_cast<int16_t>(bottomRight.y)};
}

// The sunken edges of a dialog's bordered edit fields and list boxes, in the dialog's client
// coordinates.
std::vector<RECT> SunkenEdges(HWND dialog) {
    std::vector<RECT> edges;
    if (!IsWindow(dialog)) return edges;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const LONG style = GetWindowLong(child, GWL_STYLE);
        if (!(style & WS_VISIBLE) || !(style & WS_BORDER)) continue;
        char name[32] = "";
        GetClassName(child, name, sizeof name);
        // Window class names ignore case, so the comparison does too.
        if (lstrcmpi(name, "EDIT") != 0 && lstrcmpi(name, "LISTBOX") != 0) continue;
        RECT edge = PlaceInParent(child);
        // The edge lies one pixel outside the control, on the dialog's own surface: a field at 10,
        // 10, 50, 30 gets the edge 9, 9, 51, 31.
        InflateRect(&edge, 1, 1);
        edges.push_back(edge);
    }
    return edges;
}

}  // namespace

void PaintDialogEdges(HWND dialog, HDC hdc) {
    for (const RECT& edge : SunkenEdges(dialog)) DrawSunkenFrame(hdc, edge);
}

void PaintEdgesOnto(HWND control, HDC hdc) {
    const HWND dialog = GetParent(control);
    if (!IsWindow(control) || !IsThreeD(dialog)) return;
    const RECT place = PlaceInParent(control);
    for (RECT edge : SunkenEdges(dialog)) {
        RECT overlap;
        if (!IntersectRect(&overlap, &edge, &place)) continue;
        // Moves the edge from dialog to control coordinates: with the control at (20, 40), an edge
        // starting at (15, 45) starts at (-5, 5). This takes the control's client area to begin at
        // its window corner, as it does without a border. The loop works on a copy because the
        // rectangle is changed here.
        OffsetRect(&edge, -place.left, -place.top);
        DrawSunkenFrame(hdc, edge);
    }
}

}  // namespace dw::ctl3d
