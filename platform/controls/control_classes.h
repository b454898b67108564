// The classes of the dialog controls, registered for every program at USER's start.
#pragma once

namespace dw::controls {

// "BUTTON", "EDIT", "STATIC" and "SCROLLBAR".
void RegisterControlClasses();
// Forgets what the controls keep beyond their windows (window scroll bars, the clipboard).
void ResetControls();

}  // namespace dw::controls
