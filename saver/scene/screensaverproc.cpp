// The saver window's procedure: creation opens the network side, learns who this desktop is,
// reads the settings and loads pictures and font; a 50 ms timer composes the frames;
// destruction releases all of it.
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "host/host.h"
#include "netware/netware.h"
#include "protocol/protocol.h"
#include "scene/scene.h"
#include "settings/settings.h"

// Owns the scene's shared state and turns window messages into work on it. SCREENSAVERPROC sends
// WM_CREATE to CreateScene, which fills these globals in a fixed order, and each WM_TIMER to
// ComposeFrame, which reads and advances them. The table starts empty, so the banner fills the
// wait until the first rebuild. DestroyScene gives back the handles, the timer and the network
// endpoint.
DesktopTable desktopTable;
SceneResources sceneResources;
SceneClock sceneClock;
HWND activeSaverWindow;

static char sceneLoginName[LOGIN_NAME_SIZE];
static DWORD sceneConnectionNumber;

// Overwrites handles without freeing them, so it must not run while a scene still owns pictures, a
// font or text blocks. ownIndex needs its own value because 0 is a valid index.
void ResetSceneGlobals(void)
{
    memset(&desktopTable, 0, sizeof(desktopTable));
    desktopTable.ownIndex = -1;
    memset(&sceneResources, 0, sizeof(sceneResources));
    memset(&sceneClock, 0, sizeof(sceneClock));
    memset(&noteFlight, 0, sizeof(noteFlight));
    activeSaverWindow = 0;
    sceneLoginName[0] = '\0';
    sceneConnectionNumber = 0;
}

static void MeasurePicture(HBITMAP picture, PictureSize* size)
{
    BITMAP bm;

    // A picture that failed to load keeps the size 0 by 0, so copying it draws nothing.
    size->cx = 0;
    size->cy = 0;
    if (picture != 0 && GetObject(picture, sizeof(bm), &bm)) {
        size->cx = bm.bmWidth;
        size->cy = bm.bmHeight;
    }
}

static void LoadScenePictures(void)
{
    sceneResources.notePicture = LoadBitmap(hMainInstance, "Note");
    MeasurePicture(sceneResources.notePicture, &sceneResources.noteSize);
    sceneResources.balloonPicture = LoadBitmap(hMainInstance, "InfoWindow");
    sceneResources.desktopPictures[0] = LoadBitmap(hMainInstance, "CardData");
    sceneResources.desktopPictures[1] = LoadBitmap(hMainInstance, "Notes");
    sceneResources.desktopPictures[2] = LoadBitmap(hMainInstance, "Phone");
    sceneResources.desktopPictures[3] = LoadBitmap(hMainInstance, "Chat");
    // The first desktop picture sets the tile size for all four; it also serves the movement, the
    // label panel and the hit test, so the pictures need equal dimensions.
    MeasurePicture(sceneResources.desktopPictures[0], &sceneResources.iconSize);
    MeasurePicture(sceneResources.balloonPicture, &sceneResources.balloonSize);
    sceneResources.bannerPicture = LoadBitmap(hMainInstance, "Advertise");
    MeasurePicture(sceneResources.bannerPicture, &sceneResources.bannerSize);
}

static void CreateLabelFont(void)
{
    LOGFONT lf;

    // The height is eight tenths of the system font's, taken from the dialog base units: a base
    // height of 16 gives 8 * 16 / 10 = 12.
    lf.lfHeight = (int16_t)((8u * HIWORD(GetDialogBaseUnits())) / 10u);
    lf.lfWidth = 0;
    lf.lfEscapement = 0;
    lf.lfOrientation = 0;
    lf.lfWeight = FW_NORMAL;
    lf.lfItalic = 0;
    lf.lfUnderline = 0;
    lf.lfStrikeOut = 0;
    lf.lfCharSet = 0;
    lf.lfOutPrecision = 0;
    lf.lfClipPrecision = 0;
    lf.lfQuality = 0;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    lstrcpy(lf.lfFaceName, "MS Sans Serif");
    sceneResources.labelFont = CreateFontIndirect(&lf);
}

static LRESULT CreateScene(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    DWORD now;

    // Returning -1 for WM_CREATE makes the window's creation fail, so no saver runs without the
    // endpoint and a login.
    if (!OpenIpxEndpoint(hwnd))
        return -1;
    if (!CheckNetWareLogin(hwnd))
        return -1;
    ReadNetIdentity(sceneLoginName, &sceneConnectionNumber);
    LowercaseLetters(sceneLoginName);
    // The label has the form that identifies a desktop: the name "guest" on connection 12 gives
    // "guest (12)".
    wsprintf(desktopTable.ownLabel, "%s (%lu)", (LPSTR)sceneLoginName, sceneConnectionNumber);
    desktopTable.ownIndex = -1;
    srand((unsigned)time(NULL));
    // The strings must come first, because ReadSaverSettings looks its keys up under sectionName;
    // the send interval below in turn needs the settings.
    LoadSaverStrings();
    ReadSaverSettings();
    GetWindowRect(hwnd, &sceneResources.windowRect);
    LoadScenePictures();
    CreateLabelFont();

    // With an interval of 0, the first frame whose tick count has moved on runs the periodic check
    // and arms the first rebuild, which follows more than 3000 ms later and takes the banner away.
    // Sending instead waits a full interval from now, 15 s at position 0.
    sceneClock.checkInterval = 0;
    sceneClock.sendInterval = RateInterval(saverSettings.MSRSBPos);
    now = GetCurrentTime();
    sceneClock.lastSendTime = now;
    sceneClock.lastCheckTime = now;
    sceneResources.sceneTimer = SetTimer(hwnd, SCENE_TIMER_ID, SCENE_TIMER_PERIOD, NULL);
    desktopTable.count = 0;
    CheckNetwork();
    noteFlight.inFlight = FALSE;
    activeSaverWindow = hwnd;
    sceneClock.bannerShown = TRUE;
    // Composes the first frame without waiting for a timer tick; the result passed back by
    // ComposeFrame answers WM_CREATE.
    return ComposeFrame(hwnd, message, wParam, lParam);
}

// Zeroing the handle makes a second call harmless, and a picture or font that was never made is
// skipped.
static void DeleteIfMade(HGDIOBJ* object)
{
    if (*object != 0) {
        DeleteObject(*object);
        *object = 0;
    }
}

static LRESULT DestroyScene(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    int i;

    DeleteIfMade(&sceneResources.bannerPicture);
    DeleteIfMade(&sceneResources.notePicture);
    DeleteIfMade(&sceneResources.balloonPicture);
    for (i = 0; i < DESKTOP_PICTURES; i++)
        DeleteIfMade(&sceneResources.desktopPictures[i]);
    DeleteIfMade(&sceneResources.labelFont);
    // sceneTimer only tells whether SetTimer succeeded; the timer itself is killed by the
    // identifier it was set with.
    if (sceneResources.sceneTimer != 0) {
        KillTimer(hwnd, SCENE_TIMER_ID);
        sceneResources.sceneTimer = 0;
    }
    ReleaseDesktopTexts();
    Ctl3dUnregister(hMainInstance);
    CloseIpxEndpoint();
    activeSaverWindow = 0;
    return SaverFallbackProc(hwnd, message, wParam, lParam);
}

// The frame covers the whole window: the background is only ever seen black.
static LRESULT EraseSceneBackground(HDC hdc)
{
    FillRect(hdc, &sceneResources.windowRect, (HBRUSH)GetStockObject(BLACK_BRUSH));
    return 0;
}

LRESULT SCREENSAVERPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE:
        return CreateScene(hwnd, message, wParam, lParam);
    case WM_TIMER:
        return ComposeFrame(hwnd, message, wParam, lParam);
    case WM_ERASEBKGND:
        return EraseSceneBackground((HDC)wParam);
    case WM_DESTROY:
        return DestroyScene(hwnd, message, wParam, lParam);
    // The message's parameters are not used: OnNoteArrived takes sender and text from
    // arrivedSenderLabel and arrivedMessage.
    case WM_NOTEARRIVED:
        return OnNoteArrived();
    }
    return SaverFallbackProc(hwnd, message, wParam, lParam);
}
