// The setup dialog, where the user edits the message, the two rates, sounds and password
// protection, and the About box it opens.
#include "settings/setup.h"
#include "host/host.h"
#include "password/password.h"
#include "settings/settings.h"

// Runs the setup and About dialogs and places them on the screen. Opening the setup loads strings
// and settings into saverSettings and then into the controls. Check boxes and scroll bars change
// saverSettings at once, while the message text is fetched only on OK, when SaveSaverSettings
// writes everything and ends the dialog itself. The password and About dialogs run nested inside
// it through RunNestedDialog.
UINT PrepareSetupDialog(HINSTANCE hInstance)
{
    Ctl3dRegister(hInstance);
    Ctl3dAutoSubclass(hInstance);
    return 1;
}

// Centres the window over its parent, or on the screen without one, then pulls it back inside the
// screen. On a screen 640 wide, a parent from 500 to 700 and a dialog 300 wide give x = 500 + (200
// - 300) / 2 = 450, which is moved to 340 because 750 passes the edge.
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
    // The left and top limits come last, so a window larger than the screen still shows its upper
    // left corner, where the caption is.
    if (x < 0)
        x = 0;
    if (y < 0)
        y = 0;
    MoveWindow(window, x, y, width, height, TRUE);
    return 1;
}

static BOOL RunNestedDialog(HWND dialog, LPCSTR templateName, PROC procedure)
{
    FARPROC instance;

    // Win16 calls a dialog procedure through an instance thunk. DialogBox returns only when the
    // dialog has ended, so the thunk can be freed right after it. If none can be made, the dialog
    // is not opened, yet the command still counts as handled.
    instance = MakeProcInstance(procedure, hMainInstance);
    if (instance == 0)
        return TRUE;
    DialogBox(hMainInstance, templateName, dialog, instance);
    FreeProcInstance(instance);
    return TRUE;
}

// Stores the opposite of what the box shows, as exactly 0 or 1, and then marks the box to match.
// This relies on a box that does not flip by itself; an automatic one would be turned straight
// back.
static BOOL ToggleCheckBox(HWND dialog, int id, int16_t* setting)
{
    *setting = IsDlgButtonChecked(dialog, id) ? 0 : 1;
    CheckDlgButton(dialog, id, (UINT)*setting);
    return TRUE;
}

static BOOL InitSetupDialog(HWND dialog)
{
    CenterDialog(dialog, GetParent(dialog));
    // sectionName must be loaded before the settings are read from that section.
    LoadSaverStrings();
    ReadSaverSettings();
    // The limit matches the Message buffer, which holds MAX_MESSAGE characters and a terminating
    // zero, so nothing the user types is cut off on saving.
    SendDlgItemMessage(dialog, IDC_MESSAGE, EM_LIMITTEXT, MAX_MESSAGE, 0);
    // The ranges are set before the positions, since a scroll bar keeps its position within its
    // current range. The settings themselves are not limited here.
    SetScrollRange(GetDlgItem(dialog, IDC_NETWORK_RATE), SB_CTL, 0, MAX_RATE_POSITION, FALSE);
    SetScrollRange(GetDlgItem(dialog, IDC_SEND_RATE), SB_CTL, 0, MAX_RATE_POSITION, FALSE);
    SetScrollPos(GetDlgItem(dialog, IDC_NETWORK_RATE), SB_CTL, saverSettings.NCRSBPos, FALSE);
    SetScrollPos(GetDlgItem(dialog, IDC_SEND_RATE), SB_CTL, saverSettings.MSRSBPos, FALSE);
    CheckDlgButton(dialog, IDC_SOUND, (UINT)saverSettings.Sound);
    CheckDlgButton(dialog, IDC_PWPROTECTED, (UINT)saverSettings.PWProtected);
    SetDlgItemText(dialog, IDC_MESSAGE, saverSettings.Message);
    return TRUE;
}

// A scroll code moves the selected setting by one step at most, or to an end, or to the
// thumb; the position starts from the setting, not from the scroll bar.
static BOOL ScrollRate(HWND dialog, WPARAM code, LPARAM lParam)
{
    HWND scrollBar;
    int16_t* setting;
    int position;

    (void)dialog;
    // In the 16-bit message layout the high word of lParam is the scroll bar's handle and the low
    // word the thumb position.
    scrollBar = (HWND)HIWORD(lParam);
    // A scroll bar other than the network rate's is taken as the send rate's.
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
    // The setting follows the thumb while it is dragged, not only when it is let go.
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
    // Codes not listed above, such as the end of scrolling, arrive here with the position
    // unchanged.
    SetScrollPos(scrollBar, SB_CTL, position, TRUE);
    *setting = (int16_t)position;
    return TRUE;
}

static BOOL SaveSetup(HWND dialog)
{
    char messageText[MAX_MESSAGE + 1];

    GetDlgItemText(dialog, IDC_MESSAGE, messageText, sizeof(messageText));
    // The result needs no check: on success the dialog has already been ended, and on failure the
    // user has been told and the dialog stays open.
    SaveSaverSettings(dialog, messageText);
    return TRUE;
}

// Writes nothing to the file, but changes already made to saverSettings stay in memory until
// ReadSaverSettings runs again.
static BOOL CancelSetup(HWND dialog)
{
    EndDialog(dialog, 0);
    return TRUE;
}

// F1 in the dialog (WM_SAVERHELP, from the help hook): the dialog posts itself the command
// IDC_HELP_ACCEPTED, which it takes as done; it opens no help of its own.
static BOOL AcceptSetupHelp(HWND dialog, LPARAM lParam)
{
    PostMessage(dialog, WM_COMMAND, IDC_HELP_ACCEPTED, lParam);
    return FALSE;
}

// wParam is compared whole because in 16-bit Windows it carries only the control's identifier.
// Notifications from the message field match no case and return FALSE, which leaves them to the
// default handling.
static BOOL SetupCommand(HWND dialog, WPARAM wParam)
{
    switch (wParam) {
    case IDOK:
        return SaveSetup(dialog);
    case IDCANCEL:
        return CancelSetup(dialog);
    case IDC_PWPROTECTED:
        return ToggleCheckBox(dialog, IDC_PWPROTECTED, &saverSettings.PWProtected);
    case IDC_SOUND:
        return ToggleCheckBox(dialog, IDC_SOUND, &saverSettings.Sound);
    case IDC_SET_PASSWORD:
        return RunNestedDialog(dialog, MAKEINTRESOURCE(CHANGE_PASSWORD_DIALOG),
                               (PROC)DLGCHANGEPASSWORD);
    case IDC_ABOUT:
        return RunNestedDialog(dialog, ABOUT_DIALOG, (PROC)ABOUT);
    case IDC_HELP_ACCEPTED:
        return TRUE;
    }
    return FALSE;
}

BOOL SCREENSAVERCONFIGUREDIALOG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_SAVERHELP is tested outside the switch, and only when it is not 0; otherwise a message
    // numbered 0 would be taken for a help request.
    if (WM_SAVERHELP != 0 && message == WM_SAVERHELP)
        return AcceptSetupHelp(dialog, lParam);

    switch (message) {
    case WM_INITDIALOG:
        return InitSetupDialog(dialog);
    case WM_HSCROLL:
        return ScrollRate(dialog, wParam, lParam);
    case WM_COMMAND:
        return SetupCommand(dialog, wParam);
    }
    return FALSE;
}

static BOOL InitAboutBox(HWND dialog)
{
    CenterDialog(dialog, GetParent(dialog));
    return TRUE;
}

// OK and Cancel both end the box with 1, while WM_CLOSE ends it with 0; RunNestedDialog ignores
// the difference.
static BOOL AboutBoxCommand(HWND dialog, WPARAM wParam)
{
    if (wParam != IDOK && wParam != IDCANCEL)
        return FALSE;
    EndDialog(dialog, 1);
    return TRUE;
}

static BOOL CloseAboutBox(HWND dialog)
{
    EndDialog(dialog, 0);
    return TRUE;
}

BOOL ABOUT(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (message) {
    case WM_INITDIALOG:
        return InitAboutBox(dialog);
    case WM_COMMAND:
        return AboutBoxCommand(dialog, wParam);
    case WM_CLOSE:
        return CloseAboutBox(dialog);
    }
    return FALSE;
}
