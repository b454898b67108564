// The password prompt shown over the running saver, and the box that reports a wrong entry.
// Both hold on to the activation and swallow the commands that would switch away from them.
#include "password/password.h"
#include "settings/settings.h"

BOOL invalidBoxShown;
BOOL invalidBoxDone;

void ResetPasswordGlobals(void)
{
    invalidBoxShown = FALSE;
    invalidBoxDone = FALSE;
    helpStarted = FALSE;
}

static void CenterOnScreen(HWND dialog)
{
    RECT rect;
    int x;
    int y;

    GetWindowRect(dialog, &rect);
    x = GetSystemMetrics(SM_CXSCREEN) / 2 + (rect.left - rect.right) / 2;
    y = GetSystemMetrics(SM_CYSCREEN) / 2 + (rect.top - rect.bottom) / 2;
    MoveWindow(dialog, x, y, rect.right - rect.left, rect.bottom - rect.top, FALSE);
}

static void ShowInvalidPasswordBox(HWND prompt)
{
    HINSTANCE instance;
    FARPROC boxProc;

    instance = (HINSTANCE)GetWindowWord(prompt, GWW_HINSTANCE);
    invalidBoxShown = TRUE;
    boxProc = MakeProcInstance((PROC)DLGINVALIDPASSWORD, instance);
    if (boxProc != 0) {
        DialogBox(instance, MAKEINTRESOURCE(INVALID_PASSWORD_DIALOG), prompt, boxProc);
        FreeProcInstance(boxProc);
    }
    invalidBoxShown = FALSE;
}

static BOOL CancelPrompt(HWND dialog)
{
    GetSystemMenu(dialog, TRUE);
    EndDialog(dialog, FALSE);
    return FALSE;
}

static BOOL InitPasswordPrompt(HWND dialog)
{
    SendDlgItemMessage(dialog, IDC_DIALOG_ICON, STM_SETICON, (WPARAM)LoadIcon(0, IDI_EXCLAMATION),
                       0);
    SetWindowText(dialog, PRODUCT_NAME);
    CenterOnScreen(dialog);
    PostMessage(GetDlgItem(dialog, IDC_PASSWORD), EM_LIMITTEXT, MAX_PASSWORD, 0);
    ShowWindow(dialog, SW_SHOWNORMAL);
    EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_GRAYED | MF_DISABLED);
    return TRUE;
}

static BOOL CheckTypedPassword(HWND dialog)
{
    char typed[PASSWORD_BUFFER_SIZE];
    char stored[PASSWORD_BUFFER_SIZE];

    GetDlgItemText(dialog, IDC_PASSWORD, typed, sizeof(typed));
    ReadStoredPassword(stored);
    ScramblePassword(typed);
    if (StoredPasswordMatches(stored, typed)) {
        EndDialog(dialog, TRUE);
        return TRUE;
    }
    ShowInvalidPasswordBox(dialog);
    return CancelPrompt(dialog);
}

static BOOL PasswordPromptCommand(HWND dialog, WPARAM wParam)
{
    if (wParam == IDOK)
        return CheckTypedPassword(dialog);
    if (wParam == IDCANCEL)
        return CancelPrompt(dialog);
    return FALSE;
}

// Nonzero keeps the prompt active: it lets go only to the invalid-password box.
static BOOL HoldPromptActivation(WPARAM wParam)
{
    return wParam == 0 && !invalidBoxShown;
}

// Swallows the system commands that would switch away; the next and previous window
// commands pass while the invalid-password box is up, so that it can take the activation.
static BOOL PromptSystemCommand(WPARAM wParam)
{
    switch (wParam & 0xFFF0) {
    case SC_NEXTWINDOW:
    case SC_PREVWINDOW:
        return !invalidBoxShown;
    case SC_CLOSE:
    case SC_TASKLIST:
    case SC_HOTKEY:
        return TRUE;
    }
    return FALSE;
}

BOOL DLGGETPASSWORD(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (message) {
    case WM_INITDIALOG:
        return InitPasswordPrompt(dialog);
    case WM_COMMAND:
        return PasswordPromptCommand(dialog, wParam);
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
        return HoldPromptActivation(wParam);
    case WM_SYSCOMMAND:
        return PromptSystemCommand(wParam);
    }
    return FALSE;
}

static BOOL InitInvalidPasswordBox(HWND dialog)
{
    invalidBoxDone = FALSE;
    SendDlgItemMessage(dialog, IDC_DIALOG_ICON, STM_SETICON, (WPARAM)LoadIcon(0, IDI_HAND), 0);
    ShowWindow(dialog, SW_SHOWNORMAL);
    SetWindowText(dialog, PRODUCT_NAME);
    return TRUE;
}

static BOOL CloseInvalidPasswordBox(HWND dialog)
{
    invalidBoxDone = TRUE;
    EndDialog(dialog, TRUE);
    return TRUE;
}

// Nonzero keeps the box active until it is closed.
static BOOL HoldBoxActivation(WPARAM wParam)
{
    return wParam == 0 && !invalidBoxDone;
}

// Swallows the system commands that would switch away from the box.
static BOOL BoxSystemCommand(WPARAM wParam)
{
    switch (wParam & 0xFFF0) {
    case SC_NEXTWINDOW:
    case SC_PREVWINDOW:
    case SC_TASKLIST:
    case SC_HOTKEY:
        return TRUE;
    }
    return FALSE;
}

BOOL DLGINVALIDPASSWORD(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (message) {
    case WM_INITDIALOG:
        return InitInvalidPasswordBox(dialog);
    case WM_COMMAND:
        return CloseInvalidPasswordBox(dialog);
    case WM_NCACTIVATE:
        return HoldBoxActivation(wParam);
    case WM_SYSCOMMAND:
        return BoxSystemCommand(wParam);
    }
    return FALSE;
}
