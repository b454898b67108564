// The shared strings and the user's settings, kept in CONTROL.INI.
#pragma once

#include "resources/resource.h"
#include "win16.h"

// Sizes of the shared string buffers, each counting its terminating zero.
#define SECTION_NAME_SIZE 40
#define KEY_NAME_SIZE 22
#define FILE_NAME_SIZE 13
#define PASSWORD_KEY_SIZE 16
#define MESSAGE_TEXT_SIZE 255
#define CAPTION_SIZE 30

#define MAX_MESSAGE 32
#define DEFAULT_MESSAGE "Please check into Crewhaven!"
#define DEFAULT_NCRSBPOS 3
#define DEFAULT_MSRSBPOS 0
#define SETTINGS_FILE "CONTROL.INI"
#define PRODUCT_NAME "Driftwhorl"
// The setup's message when its OK cannot save the settings; %s is the reason.
#define SAVE_FAILED_TEXT "Your settings could not be saved: %s."

typedef struct tagSaverSettings {
    char Message[MAX_MESSAGE + 1];
    int16_t NCRSBPos;
    int16_t MSRSBPos;
    int16_t Sound;
    int16_t PWProtected;
} SaverSettings;

extern SaverSettings saverSettings;

// The shared strings, loaded from the string table.
extern char sectionName[SECTION_NAME_SIZE];         // 1007 "Screen Saver.Driftwhorl"
extern char pwProtectedKey[KEY_NAME_SIZE];          // 1000 "PWProtected"
extern char settingsFileName[FILE_NAME_SIZE];       // 1001 "control.ini"
extern char passwordSection[KEY_NAME_SIZE];         // 1002 "ScreenSaver"
extern char passwordKey[PASSWORD_KEY_SIZE];         // 1003 "Password"
extern char mismatchMessage[MESSAGE_TEXT_SIZE];     // 1004
extern char changeCaption[CAPTION_SIZE];            // 1005 "Change Password"
extern char wrongOldMessage[MESSAGE_TEXT_SIZE];     // 1006
extern char helpFileName[FILE_NAME_SIZE];           // 1009 "control.hlp"
extern char helpFailedMessage[MESSAGE_TEXT_SIZE];   // 1008

void LoadSaverStrings(void);
void ResetSettingsGlobals(void);
void ReadSaverSettings(void);
// The writes of the setup dialog's OK, in their fixed order; `messageText` is the message
// field's text. When all are saved `dialog` is ended with 1 and the result is TRUE; otherwise a
// message box (caption PRODUCT_NAME) names the reason, the dialog stays open and the result is
// FALSE.
BOOL SaveSaverSettings(HWND dialog, LPCSTR messageText);
