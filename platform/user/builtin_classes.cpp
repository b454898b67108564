#include "platform/user/internal/builtin_classes.h"

#include "platform/user/classes.h"

namespace dw::user {

// Every built-in class of USER is registered from here; the dialog manager, started by platform
// start-up once USER is up, registers its dialog class and controls.
void RegisterBuiltinClasses() {
    RegisterDesktopClass();
    RegisterListBoxClass();
    RegisterMessageBoxClass();
}

}  // namespace dw::user
