// Add-ons that a Windows 3.1 program finds beside the core: Pen Windows and the CTL3D kit.
#pragma once

#include "win16/types.h"

// Pen Windows: GetSystemMetrics(SM_PENWINDOWS) gives its module handle, or 0 when absent;
// GetProcAddress(module, "RegisterPenApp") then gives the registration entry.
#define RPA_DEFAULT 0x0001
typedef void (*REGISTERPENAPPPROC)(WORD flags, BOOL registerApp);

// CTL3D, the 3-D dialog controls kit.
BOOL Ctl3dRegister(HINSTANCE hInstance);
BOOL Ctl3dAutoSubclass(HINSTANCE hInstance);
BOOL Ctl3dUnregister(HINSTANCE hInstance);
BOOL Ctl3dEnabled(void);
