// The classes every program finds without registering them. Each is registered by a function
// of its own file; RegisterBuiltinClasses (builtin_classes.cpp) calls them all at Startup.
#pragma once

namespace dw::user {

void RegisterDesktopClass();
void RegisterListBoxClass();
void RegisterMessageBoxClass();

}  // namespace dw::user
