// The table of desktops on screen: rebuilt from the PeerList three seconds after each network
// check, with every desktop at a random place; between rebuilds the records only drift.
#include <cstdlib>

#include "netware/netware.h"
#include "scene/scene.h"

void LowercaseLetters(LPSTR text)
{
    for (; *text != '\0'; text++) {
        if (*text >= 'A' && *text <= 'Z')
            *text = (char)(*text + ('a' - 'A'));
    }
}

// Equal when the texts differ at most in the letters A to Z against a to z.
static BOOL LabelsEqual(LPCSTR a, LPCSTR b)
{
    char ca;
    char cb;

    for (;; a++, b++) {
        ca = (*a >= 'A' && *a <= 'Z') ? (char)(*a + ('a' - 'A')) : *a;
        cb = (*b >= 'A' && *b <= 'Z') ? (char)(*b + ('a' - 'A')) : *b;
        if (ca != cb)
            return FALSE;
        if (ca == '\0')
            return TRUE;
    }
}

// A movable, zero-initialised block exactly as long as the text and its terminating zero.
HGLOBAL AllocTextBlock(LPCSTR text)
{
    HGLOBAL block;
    LPSTR copy;

    block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (DWORD)lstrlen(text) + 1);
    if (block == 0)
        return 0;
    copy = (LPSTR)GlobalLock(block);
    if (copy == NULL) {
        GlobalFree(block);
        return 0;
    }
    lstrcpy(copy, text);
    GlobalUnlock(block);
    return block;
}

static void ReleaseIconTexts(DesktopIcon* icon)
{
    if (icon->labelText != 0) {
        GlobalFree(icon->labelText);
        icon->labelText = 0;
    }
    if (icon->messageText != 0) {
        GlobalFree(icon->messageText);
        icon->messageText = 0;
    }
}

void RebuildDesktopTable(const RECT* windowRect, int16_t iconWidth, int16_t iconHeight)
{
    char label[LABEL_SIZE];
    DesktopIcon* icon;
    LRESULT entries;
    int xRange;
    int yRange;
    int i;

    desktopTable.ownIndex = -1;
    for (i = 0; i < desktopTable.count; i++)
        ReleaseIconTexts(&desktopTable.icons[i]);

    // The PeerList has no limit of its own; entries beyond the table's size are left out.
    entries = SendMessage(ipxEndpoint.PeerList, LB_GETCOUNT, 0, 0);
    if (entries < 0)
        entries = 0;
    if (entries > MAX_DESKTOPS)
        entries = MAX_DESKTOPS;
    desktopTable.count = (int16_t)entries;

    // A window smaller than an icon still gets positions rather than a division by zero.
    xRange = windowRect->right - iconWidth + 1;
    yRange = windowRect->bottom - iconHeight + 1;
    if (xRange < 1)
        xRange = 1;
    if (yRange < 1)
        yRange = 1;
    for (i = 0; i < desktopTable.count; i++) {
        icon = &desktopTable.icons[i];
        icon->x = (int16_t)(rand() % xRange);
        icon->y = (int16_t)(rand() % yRange);
        icon->dx = (rand() % 2) ? 1 : -1;
        icon->dy = (rand() % 2) ? 1 : -1;
        icon->picture = sceneResources.desktopPictures[rand() % DESKTOP_PICTURES];
        label[0] = '\0';
        if (SendMessage(ipxEndpoint.PeerList, LB_GETTEXTLEN, (WPARAM)i, 0) < LABEL_SIZE)
            SendMessage(ipxEndpoint.PeerList, LB_GETTEXT, (WPARAM)i, (LPARAM)FarAddress(label));
        if (LabelsEqual(label, desktopTable.ownLabel))
            desktopTable.ownIndex = (int16_t)i;
        icon->hitMarked = FALSE;
        icon->messageShown = FALSE;
        icon->messageText = 0;
        LowercaseLetters(label);
        icon->labelText = AllocTextBlock(label);
    }
}

void MoveDesktopIcon(DesktopIcon* icon, const RECT* windowRect, int16_t iconWidth,
                     int16_t iconHeight)
{
    int16_t former;

    former = icon->x;
    icon->x = (int16_t)(icon->x + icon->dx);
    if (icon->x > windowRect->right - iconWidth || icon->x < 0) {
        icon->x = (int16_t)(former - icon->dx);
        icon->dx = (int16_t)-icon->dx;
    }
    former = icon->y;
    icon->y = (int16_t)(icon->y + icon->dy);
    if (icon->y > windowRect->bottom - iconHeight || icon->y < 0) {
        icon->y = (int16_t)(former - icon->dy);
        icon->dy = (int16_t)-icon->dy;
    }
}

void ReleaseDesktopTexts(void)
{
    int i;

    for (i = 0; i < desktopTable.count; i++)
        ReleaseIconTexts(&desktopTable.icons[i]);
}
