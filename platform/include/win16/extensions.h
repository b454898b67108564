// Add-ons that a Windows 3.1 program finds beside the core: Pen Windows, the CTL3D kit and the
// desktop's input hold.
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

// The desktop's input hold for a screen saver: from this call to the program's end no other
// program of the display gets a key or a pointer event. With mustHoldKeyboard, a keyboard that
// cannot be held for four seconds ends the program with a nonzero exit value, after saying why.
void HoldSaverInput(BOOL mustHoldKeyboard);
