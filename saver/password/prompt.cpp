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

BOOL DLGGETPASSWORD(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    char typed[PASSWORD_BUFFER_SIZE];
    char stored[PASSWORD_BUFFER_SIZE];

    (void)lParam;
    switch (message) {
    case WM_INITDIALOG:
        SendDlgItemMessage(dialog, IDC_DIALOG_ICON, STM_SETICON,
                           (WPARAM)LoadIcon(0, IDI_EXCLAMATION), 0);
        SetWindowText(dialog, PRODUCT_NAME);
        CenterOnScreen(dialog);
        PostMessage(GetDlgItem(dialog, IDC_PASSWORD), EM_LIMITTEXT, MAX_PASSWORD, 0);
        ShowWindow(dialog, SW_SHOWNORMAL);
        EnableMenuItem(GetSystemMenu(dialog, FALSE), SC_CLOSE, MF_GRAYED | MF_DISABLED);
        return TRUE;

    case WM_COMMAND:
        if (wParam == IDOK) {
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
        if (wParam == IDCANCEL)
            return CancelPrompt(dialog);
        return FALSE;

    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
    case WM_NCACTIVATE:
        return wParam == 0 && !invalidBoxShown;

    case WM_SYSCOMMAND:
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
    return FALSE;
}

BOOL DLGINVALIDPASSWORD(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (message) {
    case WM_INITDIALOG:
        invalidBoxDone = FALSE;
        SendDlgItemMessage(dialog, IDC_DIALOG_ICON, STM_SETICON, (WPARAM)LoadIcon(0, IDI_HAND), 0);
        ShowWindow(dialog, SW_SHOWNORMAL);
        SetWindowText(dialog, PRODUCT_NAME);
        return TRUE;

    case WM_COMMAND:
        invalidBoxDone = TRUE;
        EndDialog(dialog, TRUE);
        return TRUE;

    case WM_NCACTIVATE:
        return wParam == 0 && !invalidBoxDone;

    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_NEXTWINDOW:
        case SC_PREVWINDOW:
        case SC_TASKLIST:
        case SC_HOTKEY:
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}
