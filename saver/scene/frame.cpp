// The scene clock and the frame: every timer tick composes one complete frame off screen and
// copies it to the window in one transfer, running the network-check, rebuild and send clocks
// on one reading of the tick count.
#include "host/host.h"
#include "protocol/protocol.h"
#include "scene/scene.h"
#include "settings/settings.h"

// A rate position p means (p + 1) x 15 s. The setup dialog only produces 0 to 7; a position
// read from the file is used as it is, except that one below 0 counts as 0, so that no
// interval is ever 0 or less (or wraps into a huge unsigned one).
DWORD RateInterval(int16_t position)
{
    if (position < 0)
        position = 0;
    return ((DWORD)position + 1) * RATE_STEP;
}

// An interval is over only when strictly more than it has passed; the unsigned difference
// stays right across the wrap of the tick count.
BOOL IntervalOver(DWORD now, DWORD then, DWORD interval)
{
    return (DWORD)(now - then) > interval;
}

static void CopyPicture(HDC frameDC, HDC pictureDC, HBITMAP picture, int x, int y, PictureSize size)
{
    HGDIOBJ former;

    former = SelectObject(pictureDC, picture);
    BitBlt(frameDC, x, y, size.cx, size.cy, pictureDC, 0, 0, SRCCOPY);
    SelectObject(pictureDC, former);
}

static void DrawBlockText(HDC frameDC, HGLOBAL block, RECT* rect, UINT format)
{
    LPSTR text;
    HGDIOBJ formerFont;

    text = (LPSTR)GlobalLock(block);
    if (text == NULL)
        return;
    formerFont = SelectObject(frameDC, sceneResources.labelFont);
    SetTextColor(frameDC, RGB(0, 0, 0));
    SetBkMode(frameDC, TRANSPARENT);
    DrawText(frameDC, text, -1, rect, format);
    SelectObject(frameDC, formerFont);
    GlobalUnlock(block);
}

static void RunSceneClocks(DWORD now)
{
    if (IntervalOver(now, sceneClock.lastCheckTime, sceneClock.checkInterval)) {
        sceneClock.checkInterval = RateInterval(saverSettings.NCRSBPos);
        sceneClock.rebuildArmTime = now;
        sceneClock.lastCheckTime = now;
        sceneClock.rebuildPending = TRUE;
        CheckNetwork();
    }
    if (IntervalOver(now, sceneClock.rebuildArmTime, REBUILD_DELAY) && sceneClock.rebuildPending) {
        sceneClock.rebuildPending = FALSE;
        sceneClock.bannerShown = FALSE;
        RebuildDesktopTable(&sceneResources.windowRect, sceneResources.iconSize.cx,
                            sceneResources.iconSize.cy);
    }
    if (IntervalOver(now, sceneClock.lastSendTime, sceneClock.sendInterval)) {
        sceneClock.sendInterval = RateInterval(saverSettings.MSRSBPos);
        sceneClock.lastSendTime = now;
        LaunchNote(now);
    }
}

static void DrawDesktop(HDC frameDC, HDC pictureDC, DesktopIcon* icon, DWORD now)
{
    PictureSize iconSize;
    PictureSize balloonSize;
    RECT rect;
    int left;
    int top;

    iconSize = sceneResources.iconSize;
    balloonSize = sceneResources.balloonSize;
    MoveDesktopIcon(icon, &sceneResources.windowRect, iconSize.cx, iconSize.cy);
    CopyPicture(frameDC, pictureDC, icon->picture, icon->x, icon->y, iconSize);

    if (icon->hitMarked) {
        if (IntervalOver(now, icon->hitTime, HIT_MARK_TIME))
            icon->hitMarked = FALSE;
        else
            CopyPicture(frameDC, pictureDC, sceneResources.notePicture, icon->x + NOTE_ON_ICON_X,
                        icon->y + NOTE_ON_ICON_Y, sceneResources.noteSize);
    }

    if (icon->messageShown) {
        if (IntervalOver(now, icon->messageTime, MESSAGE_SHOW_TIME)) {
            icon->messageShown = FALSE;
            GlobalFree(icon->messageText);
            icon->messageText = 0;
        } else if (icon->messageText != 0) {
            left = icon->x + iconSize.cx / 2 - balloonSize.cx / 2;
            top = icon->y + 10;
            CopyPicture(frameDC, pictureDC, sceneResources.balloonPicture, left, top, balloonSize);
            SetRect(&rect, left + 4, top + 3, left + balloonSize.cx - 5, top + balloonSize.cy - 2);
            DrawBlockText(frameDC, icon->messageText, &rect,
                          DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
    }

    if (icon->labelText != 0) {
        SetRect(&rect, icon->x + LABEL_PANEL_LEFT, icon->y + LABEL_PANEL_TOP,
                icon->x + iconSize.cx - LABEL_PANEL_RIGHT,
                icon->y + iconSize.cy - LABEL_PANEL_BOTTOM);
        DrawBlockText(frameDC, icon->labelText, &rect, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    }
}

LRESULT ComposeFrame(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    RECT* windowRect;
    HDC windowDC;
    HDC frameDC;
    HDC pictureDC;
    HBITMAP frameBitmap;
    HGDIOBJ formerBitmap;
    int width;
    int height;
    DWORD now;
    int i;

    windowRect = &sceneResources.windowRect;
    width = windowRect->right - windowRect->left;
    height = windowRect->bottom - windowRect->top;
    windowDC = GetDC(hwnd);
    frameDC = CreateCompatibleDC(windowDC);
    frameBitmap = CreateCompatibleBitmap(windowDC, width, height);
    pictureDC = CreateCompatibleDC(windowDC);
    formerBitmap = SelectObject(frameDC, frameBitmap);

    FillRect(frameDC, windowRect, (HBRUSH)GetStockObject(BLACK_BRUSH));
    if (sceneClock.bannerShown)
        CopyPicture(frameDC, pictureDC, sceneResources.bannerPicture,
                    width / 2 - sceneResources.bannerSize.cx / 2,
                    height / 2 - sceneResources.bannerSize.cy / 2, sceneResources.bannerSize);

    now = GetCurrentTime();
    RunSceneClocks(now);
    for (i = 0; i < desktopTable.count; i++)
        DrawDesktop(frameDC, pictureDC, &desktopTable.icons[i], now);
    AdvanceNote(frameDC, pictureDC, now, windowRect, sceneResources.notePicture,
                sceneResources.noteSize, sceneResources.iconSize);

    BitBlt(windowDC, windowRect->left, windowRect->top, width, height, frameDC, 0, 0, SRCCOPY);

    SelectObject(frameDC, formerBitmap);
    DeleteDC(pictureDC);
    DeleteObject(frameBitmap);
    DeleteDC(frameDC);
    ReleaseDC(hwnd, windowDC);
    return SaverFallbackProc(hwnd, message, wParam, lParam);
}
