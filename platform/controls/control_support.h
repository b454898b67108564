// What every built-in control needs: its state kept with its window, notifications to the
// parent, the parent's colours, and painting in the control's font.
#pragma once

#include <string>

#include "platform/user/builtin_state.h"
#include "platform/user/paint_support.h"
#include "win16/gdi.h"
#include "win16/user.h"

namespace dw::controls {

// The state a control keeps with its window, the painting scopes and the solid-colour steps
// are USER's, shared with the other built-in classes.
using user::CreateState;
using user::DropState;
using user::StateOf;
using user::PaintScope;
using user::Selected;
using user::WindowDc;
using user::DefaultControlColors;
using user::DrawEdge1;
using user::FillColor;
using user::FrameColor;

// WM_COMMAND(id, MAKELONG(control, code)) to the control's parent.
void NotifyParent(HWND control, WORD code);

// Asks the parent for the control's colours with WM_CTLCOLOR; when the parent leaves it to
// the default, the Windows defaults are set in `hdc` and their brush returned.
HBRUSH ControlColors(HWND control, HDC hdc, int ctlType);
// The control's font (WM_SETFONT), the system font when none was set.
HFONT FontOrSystem(HFONT font);

}  // namespace dw::controls

namespace dw::controls {

// Text in the control's colours: grey when the control is disabled. `format` takes DrawText
// flags; the background is left alone.
void DrawControlText(HWND hwnd, HDC hdc, LPCSTR text, RECT rect, UINT format);
// The control's window text.
std::string WindowTextOf(HWND hwnd);

}  // namespace dw::controls
