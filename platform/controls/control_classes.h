// The classes of the dialog controls, registered for every program at USER's start.
#pragma once

namespace dw::controls {

// "BUTTON", "EDIT", "STATIC" and "SCROLLBAR".
void RegisterControlClasses();

}  // namespace dw::controls
