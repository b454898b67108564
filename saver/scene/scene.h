// The desktop scene: the saver window's procedure, the table of desktops on screen, the scene
// clock with the composition of every frame, and the flying note.
#pragma once

#include "win16.h"

#define MAX_DESKTOPS 250
#define LABEL_SIZE 68
#define DESKTOP_PICTURES 4
#define SCENE_TIMER_ID 200
#define SCENE_TIMER_PERIOD 50
#define REBUILD_DELAY 3000
#define HIT_MARK_TIME 3000
#define MESSAGE_SHOW_TIME 10000
#define OWN_ICON_GRACE_TIME 2000
#define RATE_STEP 15000
#define WM_NOTEARRIVED (WM_USER + 2)
// Where on a desktop tile the note picture stands: the hit marker and the note's launch point.
#define NOTE_ON_ICON_X 18
#define NOTE_ON_ICON_Y 6
// The label panel of a desktop tile, as insets from the tile's edges.
#define LABEL_PANEL_LEFT 4
#define LABEL_PANEL_TOP 41
#define LABEL_PANEL_RIGHT 5
#define LABEL_PANEL_BOTTOM 4

typedef struct tagDesktopIcon {
    int16_t x;
    int16_t y;
    int16_t dx;
    int16_t dy;
    BOOL hitMarked;
    DWORD hitTime;
    BOOL messageShown;
    DWORD messageTime;
    HGLOBAL messageText;
    HGLOBAL labelText;
    HBITMAP picture;
} DesktopIcon;

typedef struct tagDesktopTable {
    DesktopIcon icons[MAX_DESKTOPS];
    int16_t count;
    int16_t ownIndex;
    char ownLabel[LABEL_SIZE];
} DesktopTable;

typedef struct tagPictureSize {
    int16_t cx;
    int16_t cy;
} PictureSize;

typedef struct tagSceneResources {
    HBITMAP desktopPictures[DESKTOP_PICTURES];
    HBITMAP notePicture;
    HBITMAP balloonPicture;
    HBITMAP bannerPicture;
    PictureSize iconSize;
    PictureSize noteSize;
    PictureSize balloonSize;
    PictureSize bannerSize;
    HFONT labelFont;
    RECT windowRect;
    UINT sceneTimer;
} SceneResources;

typedef struct tagSceneClock {
    DWORD lastCheckTime;
    DWORD checkInterval;
    DWORD rebuildArmTime;
    BOOL rebuildPending;
    DWORD lastSendTime;
    DWORD sendInterval;
    BOOL bannerShown;
} SceneClock;

typedef struct tagNoteFlight {
    BOOL inFlight;
    int16_t x;
    int16_t y;
    int16_t dx;
    int16_t dy;
    DWORD launchTime;
} NoteFlight;

extern DesktopTable desktopTable;
extern SceneResources sceneResources;
extern SceneClock sceneClock;
extern NoteFlight noteFlight;
extern HWND activeSaverWindow;
void ResetSceneGlobals(void);

LRESULT SCREENSAVERPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The scene clock and the frame.
DWORD RateInterval(int16_t position);
BOOL IntervalOver(DWORD now, DWORD then, DWORD interval);
LRESULT ComposeFrame(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// The desktop table.
void RebuildDesktopTable(const RECT* windowRect, int16_t iconWidth, int16_t iconHeight);
void MoveDesktopIcon(DesktopIcon* icon, const RECT* windowRect, int16_t iconWidth,
                     int16_t iconHeight);
void ReleaseDesktopTexts(void);
void LowercaseLetters(LPSTR text);
HGLOBAL AllocTextBlock(LPCSTR text);

// The note.
void LaunchNote(DWORD now);
void AdvanceNote(HDC frameDC, HDC pictureDC, DWORD now, const RECT* windowRect, HBITMAP notePicture,
                 PictureSize noteSize, PictureSize iconSize);
LRESULT OnNoteArrived(void);
