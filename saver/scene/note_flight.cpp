// The travelling note: it leaves this desktop's icon, flies diagonally and bounces off the
// screen's edges until it touches an icon, whose desktop is then sent the user's message.
// Arriving messages are attached to the sender's icon and shown in a balloon for ten seconds.
#include <cstdlib>

#include "protocol/protocol.h"
#include "scene/scene.h"
#include "settings/settings.h"

// Keeps a single flight in noteFlight and steps it once per composed frame. RunSceneClocks calls
// LaunchNote when the send interval is over; AdvanceNote then moves, draws and hit-tests the note
// until EndFlight stops it and restarts that interval. Incoming messages take a separate path: the
// window procedure calls OnNoteArrived, which stores text and time in desktopTable, and
// DrawDesktop shows them in later frames.
NoteFlight noteFlight;

void LaunchNote(DWORD now)
{
    DesktopIcon* own;

    // A launch that finds a note still flying is dropped, not queued. RunSceneClocks has already
    // restarted the interval, so the next try comes no sooner than a full interval later.
    if (noteFlight.inFlight || desktopTable.ownIndex < 0 || desktopTable.count <= 0)
        return;
    own = &desktopTable.icons[desktopTable.ownIndex];
    noteFlight.x = (int16_t)(own->x + NOTE_ON_ICON_X);
    noteFlight.y = (int16_t)(own->y + NOTE_ON_ICON_Y);
    // Each speed is 5 to 10 pixels per frame with a random sign and never 0, so the path is always
    // diagonal. If rand() gives 8 and then 4, dx is 8 % 6 + 5 = 7, turned into -7.
    noteFlight.dx = (int16_t)(rand() % 6 + 5);
    if (rand() % 2 == 0)
        noteFlight.dx = (int16_t)-noteFlight.dx;
    noteFlight.dy = (int16_t)(rand() % 6 + 5);
    if (rand() % 2 == 0)
        noteFlight.dy = (int16_t)-noteFlight.dy;
    noteFlight.inFlight = TRUE;
    noteFlight.launchTime = now;
}

static void EndFlight(DWORD now)
{
    noteFlight.inFlight = FALSE;
    sceneClock.lastSendTime = now;
}

void AdvanceNote(HDC frameDC, HDC pictureDC, DWORD now, const RECT* windowRect, HBITMAP notePicture,
                 PictureSize noteSize, PictureSize iconSize)
{
    HGDIOBJ former;
    RECT noteRect;
    RECT iconRect;
    RECT overlap;
    DesktopIcon* icon;
    int i;

    if (!noteFlight.inFlight)
        return;
    // The table may have been rebuilt since the launch; without an own icon the flight is given up
    // and nothing is sent.
    if (desktopTable.ownIndex < 0 || desktopTable.count <= 0) {
        EndFlight(now);
        return;
    }

    // Passing an edge reverses the speed but leaves the position: with a right limit of 608, x 605
    // and dx 7 give 612, drawn there once, and the next frame is back at 605.
    noteFlight.x = (int16_t)(noteFlight.x + noteFlight.dx);
    if (noteFlight.x > windowRect->right - noteSize.cx || noteFlight.x < 0)
        noteFlight.dx = (int16_t)-noteFlight.dx;
    noteFlight.y = (int16_t)(noteFlight.y + noteFlight.dy);
    if (noteFlight.y > windowRect->bottom - noteSize.cy || noteFlight.y < 0)
        noteFlight.dy = (int16_t)-noteFlight.dy;

    former = SelectObject(pictureDC, notePicture);
    BitBlt(frameDC, noteFlight.x, noteFlight.y, noteSize.cx, noteSize.cy, pictureDC, 0, 0, SRCCOPY);
    SelectObject(pictureDC, former);

    SetRect(&noteRect, noteFlight.x, noteFlight.y, noteFlight.x + noteSize.cx,
            noteFlight.y + noteSize.cy);
    for (i = 0; i < desktopTable.count && noteFlight.inFlight; i++) {
        // The launch point lies on the own icon, so without this grace time the note would hit it
        // at once. Afterwards the own icon can be hit like the others.
        if (i == desktopTable.ownIndex &&
            (DWORD)(now - noteFlight.launchTime) < OWN_ICON_GRACE_TIME)
            continue;
        icon = &desktopTable.icons[i];
        SetRect(&iconRect, icon->x, icon->y, icon->x + iconSize.cx, icon->y + iconSize.cy);
        if (IntersectRect(&overlap, &noteRect, &iconRect)) {
            SendNote(icon->labelText, saverSettings.Message);
            icon->hitMarked = TRUE;
            icon->hitTime = now;
            if (saverSettings.Sound)
                MessageBeep(0);
            // Clearing inFlight also ends the loop, so one flight sends one message, to the first
            // overlapping icon in table order.
            EndFlight(now);
        }
    }
}

// Looks up the sender by label, ignoring case, and returns 1 at the first match even if the text
// could not be stored. With no match the message is dropped and the result is 0.
LRESULT OnNoteArrived(void)
{
    DesktopIcon* icon;
    LPSTR label;
    BOOL equal;
    int i;

    for (i = 0; i < desktopTable.count; i++) {
        icon = &desktopTable.icons[i];
        if (icon->labelText == 0)
            continue;
        label = (LPSTR)GlobalLock(icon->labelText);
        if (label == NULL)
            continue;
        equal = lstrcmpi(label, arrivedSenderLabel) == 0;
        GlobalUnlock(icon->labelText);
        if (!equal)
            continue;

        // A newer message replaces the one on show; its block must be freed before the handle is
        // overwritten, or it would leak.
        if (icon->messageText != 0) {
            GlobalFree(icon->messageText);
            icon->messageText = 0;
        }
        icon->messageText = AllocTextBlock(arrivedMessage);
        if (icon->messageText != 0) {
            icon->messageShown = TRUE;
            icon->messageTime = GetCurrentTime();
            if (saverSettings.Sound)
                MessageBeep(0);
        }
        return 1;
    }
    return 0;
}
