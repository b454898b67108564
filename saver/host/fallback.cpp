// The saver window's handling of everything the scene does not end itself: the hidden cursor,
// holding on to the activation, refusing the system commands that would close it, and ending
// the saver on a key, a click or a mouse movement of more than three pixels.
#include "host/host.h"
#include "password/password.h"
#include "settings/settings.h"

#define DISMISS_DISTANCE 3

BOOL anchorKnown;
POINT anchorPos;
BOOL askingPassword;

static int16_t AbsoluteValue(int16_t value)
{
    return (int16_t)(value < 0 ? -value : value);
}

static LRESULT AttemptDismissal(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                BOOL startedByMove)
{
    if (askingPassword)
        return 0;
    askingPassword = TRUE;
    if (VerifySaverPassword(saverWindow)) {
        PostMessage(hwnd, WM_CLOSE, 0, 0);
    } else {
        askingPassword = FALSE;
        SetFocus(hwnd);
        if (startedByMove)
            anchorKnown = FALSE;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Deactivation is treated exactly as a mouse move; the default handling still gets the
// message that came.
static LRESULT HandleMouseMove(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    POINT now;
    int16_t distance;

    if (!anchorKnown) {
        GetCursorPos(&anchorPos);
        anchorKnown = TRUE;
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
    GetCursorPos(&now);
    distance = (int16_t)(AbsoluteValue((int16_t)(now.x - anchorPos.x)) +
                         AbsoluteValue((int16_t)(now.y - anchorPos.y)));
    if (distance > DISMISS_DISTANCE)
        return AttemptDismissal(hwnd, message, wParam, lParam, TRUE);
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Moves the cursor by a pixel on every click: it ends one pixel up and one to the right of
// where it was, or one to the left where the screen's corner stopped the first move.
static void NudgeCursor(void)
{
    POINT p;
    POINT q;

    GetCursorPos(&p);
    p.x = (int16_t)(p.x + 1);
    p.y = (int16_t)(p.y + 1);
    SetCursorPos(p.x, p.y);
    GetCursorPos(&q);
    if (q.x != p.x && q.y != p.y)
        p.x = (int16_t)(p.x - 2);
    p.y = (int16_t)(p.y - 2);
    SetCursorPos(p.x, p.y);
}

static LRESULT EndSaver(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    PostQuitMessage(0);
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Losing the activation counts as a mouse move; gaining it is left to the default handling.
static LRESULT HandleActivation(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (wParam == 0)
        return HandleMouseMove(hwnd, message, wParam, lParam);
    return DefWindowProc(hwnd, message, wParam, lParam);
}

static LRESULT HideCursor(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    SetCursor(0);
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// The caption stays active, but for the password prompt.
static LRESULT HoldCaptionActive(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (wParam == 0 && !askingPassword)
        return 0;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

// Another screen saver or a close from the system menu is refused.
static LRESULT RefuseSystemCommand(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (wParam == SC_SCREENSAVE || wParam == SC_CLOSE)
        return 0;
    return DefWindowProc(hwnd, message, wParam, lParam);
}

static LRESULT HandleClick(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    NudgeCursor();
    return AttemptDismissal(hwnd, message, wParam, lParam, FALSE);
}

LRESULT SaverFallbackProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        return EndSaver(hwnd, message, wParam, lParam);
    case WM_ACTIVATE:
    case WM_ACTIVATEAPP:
        return HandleActivation(hwnd, message, wParam, lParam);
    case WM_SETCURSOR:
        return HideCursor(hwnd, message, wParam, lParam);
    case WM_NCACTIVATE:
        return HoldCaptionActive(hwnd, message, wParam, lParam);
    case WM_SYSCOMMAND:
        return RefuseSystemCommand(hwnd, message, wParam, lParam);
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        return AttemptDismissal(hwnd, message, wParam, lParam, FALSE);
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        return HandleClick(hwnd, message, wParam, lParam);
    case WM_MOUSEMOVE:
        return HandleMouseMove(hwnd, message, wParam, lParam);
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
}

BOOL VerifySaverPassword(HWND owner)
{
    HINSTANCE instance;
    FARPROC promptProc;
    int result;

    instance = (HINSTANCE)GetWindowWord(owner, GWW_HINSTANCE);
    if (GetPrivateProfileInt(sectionName, pwProtectedKey, 0, settingsFileName) == 0)
        return TRUE;
    promptProc = MakeProcInstance((PROC)DLGGETPASSWORD, instance);
    if (promptProc == 0)
        return FALSE;
    result = DialogBox(instance, MAKEINTRESOURCE(PASSWORD_PROMPT_DIALOG), owner, promptProc);
    FreeProcInstance(promptProc);
    return result == TRUE;
}
