// The classes every program finds without registering them. Each is registered by a function
// of its own file; RegisterBuiltinClasses (builtin_classes.cpp) calls them all at Startup.
#pragma once

namespace dw::user {

void RegisterDesktopClass();
void RegisterListBoxClass();
void RegisterMessageBoxClass();
// The dialog manager, its controls and help (platform/dialogs): their classes, and a fresh
// start of what they keep for the session.
void StartDialogManager();

}  // namespace dw::user
