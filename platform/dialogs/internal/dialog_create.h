// Making a dialog window and its controls from a template.
#pragma once

#include "platform/dialogs/dialog_template.h"
#include "win16/user.h"

namespace dw::dialogs {

// The class of dialogs whose template names none; its window procedure is DefDlgProc.
inline constexpr const char* kDialogClassName = "#32770";
void RegisterDialogClass();

// Creates the dialog of `dialogTemplate` for `owner`, runs WM_SETFONT and WM_INITDIALOG and
// places the focus; the dialog is shown only when its style has WS_VISIBLE. Returns 0 when
// the dialog or one of its controls cannot be made, or it was destroyed while starting.
HWND CreateDialogFromTemplate(HINSTANCE instance, const DialogTemplate& dialogTemplate, HWND owner, FARPROC dialogProc,
                              LPARAM initParam);

}  // namespace dw::dialogs
