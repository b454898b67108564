// The setup dialog, where the user edits the message, the two rates, sounds and password
// protection, and the About box it opens.
#include "settings/setup.h"
#include "host/host.h"
#include "password/password.h"
#include "settings/settings.h"

UINT PrepareSetupDialog(HINSTANCE hInstance)
{
    Ctl3dRegister(hInstance);
    Ctl3dAutoSubclass(hInstance);
    return 1;
}

UINT CenterDialog(HWND window, HWND parent)
{
    RECT rect;
    RECT parentRect;
    int screenWidth;
    int screenHeight;
    int width;
    int height;
    int x;
    int y;

    screenWidth = GetSystemMetrics(SM_CXSCREEN);
    screenHeight = GetSystemMetrics(SM_CYSCREEN);
    GetWindowRect(window, &rect);
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
    if (parent != 0) {
        GetWindowRect(parent, &parentRect);
        x = parentRect.left + ((parentRect.right - parentRect.left) - width) / 2;
        y = parentRect.top + ((parentRect.bottom - parentRect.top) - height) / 2;
        if (x + width > screenWidth)
            x = screenWidth - width;
        if (y + height > screenHeight)
            y = screenHeight - height;
    } else {
        x = (screenWidth - width) / 2;
        y = (screenHeight - height) / 2;
    }
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    MoveWindow(window, x, y, width, height, TRUE);
    return 1;
}

static void RunNestedDialog(HWND dialog, LPCSTR templateName, PROC procedure)
{
    FARPROC instance;

    instance = MakeProcInstance(procedure, hMainInstance);
    if (instance == 0)
        return;
    DialogBox(hMainInstance, templateName, dialog, instance);
    FreeProcInstance(instance);
}

static void ToggleCheckBox(HWND dialog, int id, int16_t* setting)
{
    *setting = IsDlgButtonChecked(dialog, id) ? 0 : 1;
    CheckDlgButton(dialog, id, (UINT)*setting);
}

static void InitSetupDialog(HWND dialog)
{
    CenterDialog(dialog, GetParent(dialog));
    LoadSaverStrings();
    ReadSaverSettings();
    SendDlgItemMessage(dialog, IDC_MESSAGE, EM_LIMITTEXT, MAX_MESSAGE, 0);
    SetScrollRange(GetDlgItem(dialog, IDC_NETWORK_RATE), SB_CTL, 0, MAX_RATE_POSITION, FALSE);
    SetScrollRange(GetDlgItem(dialog, IDC_SEND_RATE), SB_CTL, 0, MAX_RATE_POSITION, FALSE);
    SetScrollPos(GetDlgItem(dialog, IDC_NETWORK_RATE), SB_CTL, saverSettings.NCRSBPos, FALSE);
    SetScrollPos(GetDlgItem(dialog, IDC_SEND_RATE), SB_CTL, saverSettings.MSRSBPos, FALSE);
    CheckDlgButton(dialog, IDC_SOUND, (UINT)saverSettings.Sound);
    CheckDlgButton(dialog, IDC_PWPROTECTED, (UINT)saverSettings.PWProtected);
    SetDlgItemText(dialog, IDC_MESSAGE, saverSettings.Message);
}

// A scroll code moves the selected setting by one step at most, or to an end, or to the
// thumb; the position starts from the setting, not from the scroll bar.
static void ScrollRate(HWND dialog, WPARAM code, LPARAM lParam)
{
    HWND scrollBar;
    int16_t* setting;
    int position;

    (void)dialog;
    scrollBar = (HWND)HIWORD(lParam);
    setting = GetDlgCtrlID(scrollBar) == IDC_NETWORK_RATE ? &saverSettings.NCRSBPos
                                                          : &saverSettings.MSRSBPos;
    position = *setting;
    switch (code) {
    case SB_LINEUP:
    case SB_PAGEUP:
        position = position - 1 < 0 ? 0 : position - 1;
        break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
        position = position + 1 > MAX_RATE_POSITION ? MAX_RATE_POSITION : position + 1;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        position = (int16_t)LOWORD(lParam);
        break;
    case SB_TOP:
        position = 0;
        break;
    case SB_BOTTOM:
        position = MAX_RATE_POSITION;
        break;
    }
    SetScrollPos(scrollBar, SB_CTL, position, TRUE);
    *setting = (int16_t)position;
}

BOOL SCREENSAVERCONFIGUREDIALOG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    char messageText[MAX_MESSAGE + 1];

    if (WM_SAVERHELP != 0 && message == WM_SAVERHELP) {
        PostMessage(dialog, WM_COMMAND, IDC_HELP_ACCEPTED, lParam);
        return FALSE;
    }

    switch (message) {
    case WM_INITDIALOG:
        InitSetupDialog(dialog);
        return TRUE;

    case WM_HSCROLL:
        ScrollRate(dialog, wParam, lParam);
        return TRUE;

    case WM_COMMAND:
        switch (wParam) {
        case IDOK:
            GetDlgItemText(dialog, IDC_MESSAGE, messageText, sizeof(messageText));
            SaveSaverSettings(dialog, messageText);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, 0);
            return TRUE;
        case IDC_PWPROTECTED:
            ToggleCheckBox(dialog, IDC_PWPROTECTED, &saverSettings.PWProtected);
            return TRUE;
        case IDC_SOUND:
            ToggleCheckBox(dialog, IDC_SOUND, &saverSettings.Sound);
            return TRUE;
        case IDC_SET_PASSWORD:
            RunNestedDialog(dialog, MAKEINTRESOURCE(CHANGE_PASSWORD_DIALOG),
                            (PROC)DLGCHANGEPASSWORD);
            return TRUE;
        case IDC_ABOUT:
            RunNestedDialog(dialog, ABOUT_DIALOG, (PROC)ABOUT);
            return TRUE;
        case IDC_HELP_ACCEPTED:
            return TRUE;
        }
        return FALSE;
    }
    return FALSE;
}

BOOL ABOUT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (message) {
    case WM_INITDIALOG:
        CenterDialog(dialog, GetParent(dialog));
        return TRUE;
    case WM_COMMAND:
        if (wParam == IDOK || wParam == IDCANCEL) {
            EndDialog(dialog, 1);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return TRUE;
    }
    return FALSE;
}
