// The start of the dialog manager, its controls, the 3-D kit and help in a USER session.
#include "dialogs/dialog_manager.h"

#include "controls/control_classes.h"
#include "ctl3d/kit.h"
#include "dialogs/dialog_create.h"
#include "dialogs/dialog_state.h"
#include "help/help_window.h"

namespace dw::dialogs {

void StartDialogManager()
{
    ForgetAllDialogs();
    ctl3d::Reset();
    controls::ResetControls();
    help::ResetHelp();
    RegisterDialogClass();
    controls::RegisterControlClasses();
    help::RegisterHelpClass();
}

}  // namespace dw::dialogs
