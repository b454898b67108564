// The setup dialog and the About box.
#pragma once

#include "resources/resource.h"
#include "win16.h"

#define MAX_RATE_POSITION 7

UINT PrepareSetupDialog(HINSTANCE hInstance);
UINT CenterDialog(HWND window, HWND parent);
BOOL SCREENSAVERCONFIGUREDIALOG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL ABOUT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
