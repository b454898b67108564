#include "user/builtin_classes.h"

#include "user/classes.h"

namespace dw::user {

// The dialog controls register here too when they come: add their functions to this list.
void RegisterBuiltinClasses() {
    RegisterDesktopClass();
    RegisterListBoxClass();
    RegisterMessageBoxClass();
    StartDialogManager();
}

}  // namespace dw::user
