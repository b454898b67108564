// The saver host: entry, command line, the saver window and its handling of user input.
#pragma once

#include "resources/resource.h"
#include "win16.h"

#define SAVER_CLASS_NAME "WindowsScreenSaverClass"
#define SAVER_CLASS_STYLE (CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS)

extern HINSTANCE hMainInstance;
extern UINT WM_SAVERHELP;
extern HWND saverWindow;

int PASCAL WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);
BOOL CreateSaverWindow(HINSTANCE hInstance, HINSTANCE hPrevInstance);
int RunSetupDialog(HINSTANCE hInstance, BOOL ownedByActiveWindow);
LRESULT HELPMESSAGEFILTERHOOKFUNCTION(int code, WPARAM wParam, LPARAM lParam);

// Input and dismissal.
LRESULT SaverFallbackProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL VerifySaverPassword(HWND owner);

// Exposed for tests: the dismissal state.
extern BOOL anchorKnown;
extern POINT anchorPos;
extern BOOL askingPassword;

// Each subsystem puts the records it defines back as a fresh start of the program finds them;
// ResetSaverGlobals calls them all. For running the saver a second time in one process.
void ResetHostGlobals(void);
void ResetSaverGlobals(void);
