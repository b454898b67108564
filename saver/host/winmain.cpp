// The program's entry: Pen Windows registration, the F1 help hook, the command line, and
// either the full-screen saver window with its message loop or the setup dialog.
#include "host/host.h"
#include "netware/netware.h"
#include "password/password.h"
#include "protocol/protocol.h"
#include "scene/scene.h"
#include "settings/settings.h"
#include "settings/setup.h"
#include "port_additions.h"

HINSTANCE hMainInstance;
UINT WM_SAVERHELP;
HWND saverWindow;

// Kept until the end, because UnhookWindowsHook must be given the same pointer that was installed.
static FARPROC helpHookInstance;
static FARPROC nextHelpHook;
// Stays null when Pen Windows is absent or does not export the function; registration is then
// skipped.
static REGISTERPENAPPPROC registerPenApp;

// askingPassword stays TRUE after a dismissal that succeeded, so without this reset a second run
// would ignore keys and clicks. Clearing anchorKnown makes the next mouse move take a new anchor
// instead of measuring from 0,0.
void ResetHostGlobals(void)
{
    saverWindow = 0;
    anchorKnown = FALSE;
    anchorPos.x = 0;
    anchorPos.y = 0;
    askingPassword = FALSE;
}

void ResetSaverGlobals(void)
{
    ResetHostGlobals();
    ResetPasswordGlobals();
    ResetSettingsGlobals();
    ResetNetWareGlobals();
    ResetProtocolGlobals();
    ResetSceneGlobals();
}

static void RegisterWithPenWindows(BOOL registerApp)
{
    if (registerPenApp != NULL)
        registerPenApp(RPA_DEFAULT, registerApp);
}

int PASCAL WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow)
{
    HMODULE penWindows;
    FARPROC penEntry;
    int exitValue;
    MSG msg;

    (void)nCmdShow;
    hMainInstance = hInstance;
    saverWindow = 0;

    registerPenApp = NULL;
    // This metric is the module handle of the Pen Windows library, or 0 without it.
    penWindows = (HMODULE)GetSystemMetrics(SM_PENWINDOWS);
    if (penWindows != 0) {
        penEntry = GetProcAddress(penWindows, "RegisterPenApp");
        if (penEntry != 0)
            registerPenApp = (REGISTERPENAPPPROC)FarProcPointer(penEntry);
    }
    RegisterWithPenWindows(TRUE);

    // Must come first: the name registers the help message here and is also the settings section
    // read below.
    LoadString(hInstance, IDS_SECTION_NAME, sectionName, sizeof(sectionName));
    WM_SAVERHELP = RegisterWindowMessage(sectionName);
    helpHookInstance = 0;
    if (WM_SAVERHELP != 0) {
        helpHookInstance = MakeProcInstance((PROC)HELPMESSAGEFILTERHOOKFUNCTION, hInstance);
        nextHelpHook = SetWindowsHook(WH_MSGFILTER, helpHookInstance);
    }

    // The whole command line has to match, ignoring case: "/S" runs the saver, while an empty line
    // opens the setup dialog without an owner.
    if (lstrcmpi(lpCmdLine, "/s") == 0 || lstrcmpi(lpCmdLine, "-s") == 0 ||
        lstrcmpi(lpCmdLine, "s") == 0) {
        exitValue = 0;
        if (CreateSaverWindow(hInstance, hPrevInstance)) {
            HoldSaverInput(GetPrivateProfileInt(sectionName, pwProtectedKey, 0, settingsFileName) !=
                           0);
            // Ends on WM_QUIT, which SaverFallbackProc posts when the window is destroyed; its
            // wParam becomes the exit value.
            while (GetMessage(&msg, 0, 0, 0)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            exitValue = (int)msg.wParam;
        }
    } else if (lstrcmpi(lpCmdLine, "/c") == 0 || lstrcmpi(lpCmdLine, "-c") == 0 ||
               lstrcmpi(lpCmdLine, "c") == 0) {
        exitValue = RunSetupDialog(hInstance, TRUE);
    } else {
        exitValue = RunSetupDialog(hInstance, FALSE);
    }

    // Reached on every path, also when no window could be created, so the registration and the
    // hook are always undone.
    RegisterWithPenWindows(FALSE);
    if (WM_SAVERHELP != 0) {
        UnhookWindowsHook(WH_MSGFILTER, helpHookInstance);
        FreeProcInstance(helpHookInstance);
        helpHookInstance = 0;
    }
    return exitValue;
}

BOOL CreateSaverWindow(HINSTANCE hInstance, HINSTANCE hPrevInstance)
{
    WNDCLASS wc;

    // Another instance is already running; WinMain then ends with 0 and no second saver appears.
    if (hPrevInstance != 0)
        return FALSE;

    wc.style = SAVER_CLASS_STYLE;
    wc.lpfnWndProc = SCREENSAVERPROC;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = hInstance;
    wc.hIcon = LoadIcon(hInstance, MAKEINTRESOURCE(PROGRAM_ICON));
    // With a class cursor, the default handling of WM_SETCURSOR would bring the cursor back right
    // after HideCursor removed it.
    wc.hCursor = 0;
    wc.hbrBackground = (HBRUSH)GetStockObject(BLACK_BRUSH);
    wc.lpszMenuName = NULL;
    wc.lpszClassName = SAVER_CLASS_NAME;
    if (!RegisterClass(&wc))
        return FALSE;

    saverWindow = CreateWindowEx(WS_EX_TOPMOST, SAVER_CLASS_NAME, "", WS_POPUP | WS_VISIBLE, 0, 0,
                                 GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 0, 0,
                                 hInstance, NULL);
    return saverWindow != 0;
}

// Gives 0 only when no procedure instance could be made; it gives 1 even if the preparation
// refused and no dialog was shown.
int RunSetupDialog(HINSTANCE hInstance, BOOL ownedByActiveWindow)
{
    FARPROC dialogProc;
    HWND owner;

    dialogProc = MakeProcInstance((PROC)SCREENSAVERCONFIGUREDIALOG, hInstance);
    if (dialogProc == 0)
        return 0;
    // An owner window is disabled while the dialog is open, so "/c" makes it modal to the window
    // active at the time.
    owner = ownedByActiveWindow ? GetActiveWindow() : 0;
    if (PrepareSetupDialog(hInstance)) {
        saverWindow = 0;
        DialogBox(hInstance, MAKEINTRESOURCE(SETUP_DIALOG), owner, dialogProc);
    }
    FreeProcInstance(dialogProc);
    return 1;
}

// Turns F1 pressed in a dialog or message box into WM_SAVERHELP for the top-level window around
// the focused control.
LRESULT HELPMESSAGEFILTERHOOKFUNCTION(int code, WPARAM wParam, LPARAM lParam)
{
    LPMSG msg;
    HWND target;
    HWND parent;

    // Negative codes must be passed on untouched, by the rules for Windows hooks.
    if (code < 0)
        return DefHookProc(code, wParam, lParam, &nextHelpHook);
    if (code > MSGF_DIALOGBOX)
        return 0;

    msg = (LPMSG)FarPointer((DWORD)lParam);
    if (msg != NULL && msg->message == WM_KEYDOWN && msg->wParam == VK_F1) {
        target = msg->hwnd;
        // F1 in an edit field arrives with the field as target; it is a child, so the climb goes
        // on to the dialog, which is not.
        while (GetWindowLong(target, GWL_STYLE) & WS_CHILD) {
            parent = (HWND)GetWindowWord(target, GWW_HWNDPARENT);
            if (parent == 0)
                break;
            target = parent;
        }
        // Posted, so the help is handled after this hook has returned; the 1 keeps the key from
        // the dialog.
        PostMessage(target, WM_SAVERHELP, 0, 0);
        return 1;
    }
    return DefHookProc(code, wParam, lParam, &nextHelpHook);
}
