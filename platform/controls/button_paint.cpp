/*
 * Paints the button classes' windows from a ButtonState that it only reads. PaintButton takes the
 * style, selects the font and passes control to one of three painters. The font has to be in the
 * DC first, because the painters measure their captions with it. Each painter then calls
 * ControlColors, which lets the parent set the DC's colours and yields the background brush, and
 * draws from back to front: frame or glyph, caption, and where it applies the focus rectangle.
 * RECT fields are 16 bits wide, hence the casts on computed coordinates.
 */
#include "platform/controls/internal/button_state.h"
#include "platform/controls/control_support.h"
#include "platform/controls/internal/glyphs.h"
#include "platform/ctl3d/kit.h"

namespace dw::controls {
namespace {

// Works on its own copy, so the caller's rectangle stays as it was. A client area of 0,0,80,24
// inset by 2 becomes 2,2,78,22.
RECT Inset(RECT r, int by) {
    InflateRect(&r, -by, -by);
    return r;
}

// Works from the outside in: background, outline, face, bevel, caption, focus. The background
// stays visible only in the four corner pixels that the outline leaves out.
void PaintPushButton(HWND hwnd, HDC hdc, const ButtonState& s, UINT type) {
    RECT client;
    GetClientRect(hwnd, &client);
    const HBRUSH background = ControlColors(hwnd, hdc, CTLCOLOR_BTN);
    FillRect(hdc, &client, background);
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    const int w = client.right;
    const int h = client.bottom;
    // The smallest button with a face is 3 by 3, where the outline leaves a single pixel. Below
    // that only the background is painted.
    if (w < 3 || h < 3) return;
    // The black outline with its corners cut, and a second one inside for the default button.
    FillColor(hdc, RECT{1, 0, static_cast<int16_t>(w - 1), 1}, frame);
    FillColor(hdc, RECT{1, static_cast<int16_t>(h - 1), static_cast<int16_t>(w - 1), static_cast<int16_t>(h)}, frame);
    FillColor(hdc, RECT{0, 1, 1, static_cast<int16_t>(h - 1)}, frame);
    FillColor(hdc, RECT{static_cast<int16_t>(w - 1), 1, static_cast<int16_t>(w), static_cast<int16_t>(h - 1)}, frame);
    // Counts the black frames around the face. An 80 by 24 button has its face at 1,1,79,23, or at
    // 2,2,78,22 when it is the default button.
    int border = 1;
    if (type == BS_DEFPUSHBUTTON) {
        FrameColor(hdc, Inset(client, 1), frame);
        border = 2;
    }
    const RECT face = Inset(client, border);
    FillColor(hdc, face, GetSysColor(COLOR_BTNFACE));
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
    int shift = 0;
    if (s.pushed) {
        // A pushed button has shadow on the top and left only, and its caption moves one pixel
        // right and down, which makes the face look sunken.
        FillColor(hdc, RECT{face.left, face.top, face.right, static_cast<int16_t>(face.top + 1)}, shadow);
        FillColor(hdc, RECT{face.left, face.top, static_cast<int16_t>(face.left + 1), face.bottom}, shadow);
        shift = 1;
    } else {
        FillColor(hdc,
                  RECT{face.left, face.top, static_cast<int16_t>(face.right - 1), static_cast<int16_t>(face.top + 1)},
                  light);
        // Both highlight lines stop one pixel short of the far edge, leaving those corner pixels
        // to the shadow.
        FillColor(hdc,
                  RECT{face.left, face.top, static_cast<int16_t>(face.left + 1), static_cast<int16_t>(face.bottom - 1)},
                  light);
        // The second shadow line starts one pixel further in than the first, so the bevel meets
        // the highlight on a slant. For a face of 2,2,78,22 the bottom row runs from x 2 and the
        // row above it from x 3.
        for (int i = 1; i <= 2; ++i) {
            FillColor(hdc,
                      RECT{static_cast<int16_t>(face.left + i - 1), static_cast<int16_t>(face.bottom - i), face.right,
                           static_cast<int16_t>(face.bottom - i + 1)},
                      shadow);
            FillColor(hdc,
                      RECT{static_cast<int16_t>(face.right - i), static_cast<int16_t>(face.top + i - 1),
                           static_cast<int16_t>(face.right - i + 1), face.bottom},
                      shadow);
        }
    }
    const std::string text = WindowTextOf(hwnd);
    RECT textRect = face;
    // The focus rectangle is derived from this same rectangle, so it follows the caption when the
    // button is pushed.
    OffsetRect(&textRect, shift, shift);
    SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
    DrawControlText(hwnd, hdc, text.c_str(), textRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (s.focused && !text.empty()) {
        // DT_CALCRECT overwrites the rectangle with the text's extent and draws nothing, so a copy
        // is measured. A 40 by 16 caption in a face of 2,2,78,22 gets the focus rectangle
        // 18,3,62,21: two pixels wider on each side and one higher.
        RECT measure = textRect;
        DrawText(hdc, text.c_str(), -1, &measure, DT_CALCRECT | DT_SINGLELINE);
        const int tw = measure.right - measure.left;
        const int th = measure.bottom - measure.top;
        RECT focus;
        focus.left = static_cast<int16_t>(textRect.left + (textRect.right - textRect.left - tw) / 2 - 2);
        focus.top = static_cast<int16_t>(textRect.top + (textRect.bottom - textRect.top - th) / 2 - 1);
        focus.right = static_cast<int16_t>(focus.left + tw + 4);
        focus.bottom = static_cast<int16_t>(focus.top + th + 2);
        // A caption wider than the face would otherwise put the focus rectangle over the outline.
        IntersectRect(&focus, &focus, &face);
        DrawFocusRect(hdc, &focus);
    }
}

void PaintCheckOrRadio(HWND hwnd, HDC hdc, const ButtonState& s, UINT type, DWORD style) {
    RECT client;
    GetClientRect(hwnd, &client);
    const HBRUSH background = ControlColors(hwnd, hdc, CTLCOLOR_BTN);
    FillRect(hdc, &client, background);
    const bool radio = IsRadio(type);
    const ctl3d::Glyph glyph = radio ? ctl3d::Glyph::RadioButton : ctl3d::Glyph::CheckBox;
    const int size = ctl3d::GlyphSize(glyph);
    const bool leftText = (style & BS_LEFTTEXT) != 0;
    // With BS_LEFTTEXT the glyph sits at the right edge and the caption ends before it. In a
    // client area 100 wide, a glyph of 13 goes to x 87 and the caption ends at 83; without the
    // style the caption starts at 17.
    const int boxX = leftText ? client.right - size : 0;
    const int boxY = (client.bottom - size) / 2;
    const ctl3d::GlyphState glyphState{s.check, s.pushed, !IsWindowEnabled(hwnd)};
    // DrawGlyph is tried only for a control with the 3-D look. If either call returns false, the
    // plain glyph is drawn instead, so the box does not go missing.
    const bool drawn3d =
        ctl3d::ControlIsThreeD(hwnd) && ctl3d::DrawGlyph(GetParent(hwnd), hdc, boxX, boxY, glyph, glyphState);
    if (!drawn3d) {
        if (radio) DrawPlainRadio(hdc, boxX, boxY, glyphState);
        else DrawPlainCheckBox(hdc, boxX, boxY, glyphState);
    }
    RECT textRect = client;
    constexpr int kGap = 4;
    if (leftText) textRect.right = static_cast<int16_t>(boxX - kGap);
    else textRect.left = static_cast<int16_t>(size + kGap);
    const std::string text = WindowTextOf(hwnd);
    const UINT format = DT_VCENTER | DT_SINGLELINE | (leftText ? DT_RIGHT : DT_LEFT);
    DrawControlText(hwnd, hdc, text.c_str(), textRect, format);
    if (s.focused && !text.empty()) {
        RECT measure = textRect;
        DrawText(hdc, text.c_str(), -1, &measure, DT_CALCRECT | DT_SINGLELINE);
        const int tw = measure.right - measure.left;
        const int th = measure.bottom - measure.top;
        RECT focus;
        // The caption is aligned to one side here, not centred, so the rectangle is measured from
        // that side. With the text's right edge at 83 and a width of 40 it spans 42 to 84.
        focus.left = static_cast<int16_t>((leftText ? textRect.right - tw : textRect.left) - 1);
        focus.top = static_cast<int16_t>(textRect.top + (textRect.bottom - textRect.top - th) / 2 - 1);
        focus.right = static_cast<int16_t>(focus.left + tw + 2);
        focus.bottom = static_cast<int16_t>(focus.top + th + 2);
        IntersectRect(&focus, &focus, &client);
        DrawFocusRect(hdc, &focus);
    }
}

// Unlike the other painters, it does not fill the client area; only the strip behind the caption
// is painted over.
void PaintGroupBox(HWND hwnd, HDC hdc) {
    RECT client;
    GetClientRect(hwnd, &client);
    const HBRUSH background = ControlColors(hwnd, hdc, CTLCOLOR_BTN);
    TEXTMETRIC tm{};
    GetTextMetrics(hdc, &tm);
    RECT frame = client;
    // The frame's top line runs through the middle of the caption's line: with a text height of 16
    // it lies at y 8.
    frame.top = static_cast<int16_t>(tm.tmHeight / 2);
    if (ctl3d::ControlIsThreeD(hwnd)) ctl3d::DrawEtchedFrame(hdc, frame);
    else FrameColor(hdc, frame, GetSysColor(COLOR_WINDOWFRAME));
    const std::string text = WindowTextOf(hwnd);
    if (text.empty()) return;
    RECT textRect{0, 0, client.right, static_cast<int16_t>(tm.tmHeight)};
    DrawText(hdc, text.c_str(), -1, &textRect, DT_CALCRECT | DT_SINGLELINE);
    const int indent = tm.tmAveCharWidth > 0 ? tm.tmAveCharWidth : 8;
    OffsetRect(&textRect, indent, 0);
    // Widened by two pixels on each side, this fill breaks the frame's top line around the
    // caption. It must come after the frame and before the text.
    RECT behind = textRect;
    behind.left -= 2;
    behind.right += 2;
    IntersectRect(&behind, &behind, &client);
    FillRect(hdc, &behind, background);
    DrawControlText(hwnd, hdc, text.c_str(), textRect, DT_LEFT | DT_SINGLELINE);
}

}  // namespace

void PaintButton(HWND hwnd, HDC hdc, const ButtonState& s) {
    const DWORD style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE));
    const UINT type = ButtonType(style);
    const Selected font(hdc, FontOrSystem(s.font));
    // Every type that is neither a push button nor a group box goes to the last painter, which
    // asks IsRadio which glyph to use.
    if (IsPush(type)) PaintPushButton(hwnd, hdc, s, type);
    else if (type == BS_GROUPBOX) PaintGroupBox(hwnd, hdc);
    else PaintCheckOrRadio(hwnd, hdc, s, type, style);
}

}  // namespace dw::controls
