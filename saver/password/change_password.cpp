// The Change Password dialog: sets a first password, or replaces or removes the stored one
// once the old one has been typed, and stores the result scrambled.
#include "host/host.h"
#include "password/password.h"
#include "settings/settings.h"

BOOL helpStarted;

// The dialog's controls and the stored password as read when it opened.
static HWND oldEdit;
static HWND newEdit;
static HWND retypeEdit;
static HWND okButton;
static HWND oldLabel;
static HWND newLabel;
static HWND retypeLabel;
static char storedCopy[PASSWORD_BUFFER_SIZE];

static void EnableNewPasswordFields(BOOL enable)
{
    EnableWindow(newEdit, enable);
    EnableWindow(newLabel, enable);
    EnableWindow(retypeEdit, enable);
    EnableWindow(retypeLabel, enable);
}

static void QuitHelpIfStarted(HWND dialog)
{
    if (helpStarted)
        WinHelp(dialog, helpFileName, HELP_QUIT, 0);
}

static BOOL AcceptNewPassword(HWND dialog)
{
    char oldText[PASSWORD_BUFFER_SIZE];
    char newText[PASSWORD_BUFFER_SIZE];
    char retypeText[PASSWORD_BUFFER_SIZE];

    GetWindowText(oldEdit, oldText, sizeof(oldText));
    ScramblePassword(oldText);
    GetWindowText(newEdit, newText, sizeof(newText));
    GetWindowText(retypeEdit, retypeText, sizeof(retypeText));

    if (storedCopy[0] != '\0' && !StoredPasswordMatches(storedCopy, oldText)) {
        MessageBox(dialog, wrongOldMessage, changeCaption, MB_OK | MB_ICONSTOP);
        SetWindowText(newEdit, "");
        SetWindowText(retypeEdit, "");
        SetWindowText(oldEdit, "");
        SetFocus(oldEdit);
        return FALSE;
    }
    if (lstrcmpi(newText, retypeText) != 0) {
        MessageBox(dialog, mismatchMessage, changeCaption, MB_OK | MB_ICONSTOP);
        SetWindowText(newEdit, "");
        SetWindowText(retypeEdit, "");
        SetFocus(newEdit);
        return FALSE;
    }
    EndDialog(dialog, TRUE);
    ScramblePassword(newText);
    StorePassword(newText);
    QuitHelpIfStarted(dialog);
    return TRUE;
}

static void RequestHelp(HWND dialog)
{
    helpStarted = WinHelp(dialog, helpFileName, HELP_CONTEXT, HELP_CONTEXT_PASSWORD);
    if (!helpStarted)
        MessageBox(dialog, helpFailedMessage, PRODUCT_NAME, MB_OK);
}

// WM_INITDIALOG: with a stored password only the old-password field is open at first; without
// one there is no old password to type and OK waits for a new one.
static BOOL InitChangePasswordDialog(HWND dialog)
{
    oldEdit = GetDlgItem(dialog, IDC_OLD_PASSWORD);
    newEdit = GetDlgItem(dialog, IDC_NEW_PASSWORD);
    retypeEdit = GetDlgItem(dialog, IDC_RETYPE_PASSWORD);
    okButton = GetDlgItem(dialog, IDOK);
    oldLabel = GetDlgItem(dialog, IDC_OLD_LABEL);
    newLabel = GetDlgItem(dialog, IDC_NEW_LABEL);
    retypeLabel = GetDlgItem(dialog, IDC_RETYPE_LABEL);
    PostMessage(oldEdit, EM_LIMITTEXT, MAX_PASSWORD, 0);
    PostMessage(newEdit, EM_LIMITTEXT, MAX_PASSWORD, 0);
    PostMessage(retypeEdit, EM_LIMITTEXT, MAX_PASSWORD, 0);
    ReadStoredPassword(storedCopy);
    if (storedCopy[0] != '\0') {
        EnableNewPasswordFields(FALSE);
        SetFocus(oldEdit);
    } else {
        EnableWindow(oldEdit, FALSE);
        EnableWindow(oldLabel, FALSE);
        SendMessage(dialog, DM_SETDEFID, IDCANCEL, 0);
        EnableWindow(okButton, FALSE);
        SetFocus(newEdit);
    }
    return FALSE;
}

// The new-password fields open once something is typed as the old password.
static BOOL OldPasswordChanged(void)
{
    char text[PASSWORD_BUFFER_SIZE];

    GetWindowText(oldEdit, text, sizeof(text));
    EnableNewPasswordFields(text[0] != '\0');
    return FALSE;
}

// Without a stored password OK becomes the default button once a new one is typed.
static BOOL NewPasswordChanged(HWND dialog)
{
    char text[PASSWORD_BUFFER_SIZE];

    GetWindowText(newEdit, text, sizeof(text));
    if (storedCopy[0] != '\0') {
        EnableWindow(okButton, TRUE);
    } else {
        SendMessage(dialog, DM_SETDEFID, text[0] != '\0' ? IDOK : IDCANCEL, 0);
        EnableWindow(okButton, text[0] != '\0');
    }
    return FALSE;
}

static BOOL CancelChange(HWND dialog)
{
    EndDialog(dialog, FALSE);
    QuitHelpIfStarted(dialog);
    return FALSE;
}

// F1 (the help hook's message) or the Help button.
static BOOL HelpRequested(HWND dialog)
{
    RequestHelp(dialog);
    return FALSE;
}

static BOOL ChangePasswordCommand(HWND dialog, WPARAM id)
{
    switch (id) {
    case IDC_OLD_PASSWORD:
        return OldPasswordChanged();
    case IDC_NEW_PASSWORD:
        return NewPasswordChanged(dialog);
    case IDOK:
        return AcceptNewPassword(dialog);
    case IDCANCEL:
        return CancelChange(dialog);
    case IDC_HELP:
        return HelpRequested(dialog);
    }
    return FALSE;
}

BOOL DLGCHANGEPASSWORD(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    if (WM_SAVERHELP != 0 && message == WM_SAVERHELP)
        return HelpRequested(dialog);

    switch (message) {
    case WM_INITDIALOG:
        return InitChangePasswordDialog(dialog);
    case WM_COMMAND:
        return ChangePasswordCommand(dialog, wParam);
    }
    return FALSE;
}
