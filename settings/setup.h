// The setup dialog and the About box.
#pragma once

#include "win16.h"

// Gives the setup dialog and the About box their control ids, the top rate position and their
// functions; the ids must match those in the dialog templates.
#define IDC_MESSAGE 501
#define IDC_ABOUT 500
#define IDC_NETWORK_RATE 503
#define IDC_SEND_RATE 504
#define IDC_SOUND 505
#define IDC_PWPROTECTED 100
#define IDC_SET_PASSWORD 101
#define IDC_HELP_ACCEPTED 102
#define MAX_RATE_POSITION 7
#define ABOUT_DIALOG "AboutBox"

UINT PrepareSetupDialog(HINSTANCE hInstance);
UINT CenterDialog(HWND window, HWND parent);
BOOL SCREENSAVERCONFIGUREDIALOG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL ABOUT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
