// The start of the dialog manager, its controls, the 3-D kit and help in a USER session.
#include "controls/control_classes.h"
#include "ctl3d/kit.h"
#include "dialogs/dialog_create.h"
#include "dialogs/dialog_state.h"
#include "help/help_window.h"
#include "user/builtin_classes.h"

namespace dw::user {

void StartDialogManager()
{
    dialogs::ForgetAllDialogs();
    ctl3d::Reset();
    controls::ResetControls();
    help::ResetHelp();
    dialogs::RegisterDialogClass();
    controls::RegisterControlClasses();
    help::RegisterHelpClass();
}

}  // namespace dw::user
