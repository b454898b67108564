// The start of the dialog manager, its controls, the 3-D kit and help in a USER session.
#include "platform/dialogs/dialog_manager.h"

#include "platform/controls/control_classes.h"
#include "platform/dialogs/internal/dialog_create.h"
#include "platform/help/help_window.h"

namespace dw::dialogs {

void StartDialogManager() {
    RegisterDialogClass();
    controls::RegisterControlClasses();
    help::RegisterHelpClass();
}

}  // namespace dw::dialogs
