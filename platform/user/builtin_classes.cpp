#include "user/builtin_classes.h"

#include "user/classes.h"

namespace dw::user {

// Every built-in class is registered from here; the dialog manager registers its dialog class
// and controls.
void RegisterBuiltinClasses() {
    RegisterDesktopClass();
    RegisterListBoxClass();
    RegisterMessageBoxClass();
    StartDialogManager();
}

}  // namespace dw::user
