// Pen Windows as the kernel knows it: a module that is present only when a test makes it so.
#pragma once

#include "win16/types.h"

namespace dw::kernel {

// The module handle of Pen Windows, 0 when it is absent (GetSystemMetrics(SM_PENWINDOWS)).
HMODULE PenWindowsModule();

}  // namespace dw::kernel
