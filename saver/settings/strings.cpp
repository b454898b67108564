// The ten shared strings of the string table, each in a buffer sized for its longest text.
#include "host/host.h"
#include "settings/settings.h"

// Keeps the texts that other code uses as section names, keys, file names and messages in global
// buffers, filled from the string table in one go. LoadSaverStrings has to run before
// ReadSaverSettings or SaveSaverSettings, which pass sectionName and pwProtectedKey on as they
// stand; until then the buffers are zeroed globals, so both names would be empty.
char sectionName[SECTION_NAME_SIZE];
char pwProtectedKey[KEY_NAME_SIZE];
char settingsFileName[FILE_NAME_SIZE];
char passwordSection[KEY_NAME_SIZE];
char passwordKey[PASSWORD_KEY_SIZE];
char mismatchMessage[MESSAGE_TEXT_SIZE];
char changeCaption[CAPTION_SIZE];
char wrongOldMessage[MESSAGE_TEXT_SIZE];
char helpFileName[FILE_NAME_SIZE];
char helpFailedMessage[MESSAGE_TEXT_SIZE];

void LoadSaverStrings(void)
{
    // hMainInstance must be set by now. sizeof gives the full buffer size because these are
    // arrays, not pointers; LoadString cuts a longer text to fit and ends it with a zero.
    LoadString(hMainInstance, IDS_SECTION_NAME, sectionName, sizeof(sectionName));
    LoadString(hMainInstance, IDS_PWPROTECTED_KEY, pwProtectedKey, sizeof(pwProtectedKey));
    LoadString(hMainInstance, IDS_SETTINGS_FILE, settingsFileName, sizeof(settingsFileName));
    LoadString(hMainInstance, IDS_PASSWORD_SECTION, passwordSection, sizeof(passwordSection));
    LoadString(hMainInstance, IDS_PASSWORD_KEY, passwordKey, sizeof(passwordKey));
    LoadString(hMainInstance, IDS_MISMATCH_MESSAGE, mismatchMessage, sizeof(mismatchMessage));
    LoadString(hMainInstance, IDS_CHANGE_CAPTION, changeCaption, sizeof(changeCaption));
    LoadString(hMainInstance, IDS_WRONG_OLD_MESSAGE, wrongOldMessage, sizeof(wrongOldMessage));
    LoadString(hMainInstance, IDS_HELP_FILE, helpFileName, sizeof(helpFileName));
    LoadString(hMainInstance, IDS_HELP_FAILED_MESSAGE, helpFailedMessage,
               sizeof(helpFailedMessage));
}
