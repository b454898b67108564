// The user's settings: read from CONTROL.INI with a default for every missing key, and
// written back key by key when the setup dialog is closed with OK.
#include <cstring>

#include "settings/settings.h"
#include "port_additions.h"

SaverSettings saverSettings;

// The settings and the strings loaded from the resources, as before the first load.
void ResetSettingsGlobals(void)
{
    memset(&saverSettings, 0, sizeof(saverSettings));
    sectionName[0] = '\0';
    pwProtectedKey[0] = '\0';
    settingsFileName[0] = '\0';
    passwordSection[0] = '\0';
    passwordKey[0] = '\0';
    mismatchMessage[0] = '\0';
    changeCaption[0] = '\0';
    wrongOldMessage[0] = '\0';
    helpFileName[0] = '\0';
    helpFailedMessage[0] = '\0';
}

void ReadSaverSettings(void)
{
    saverSettings.PWProtected =
        (int16_t)GetPrivateProfileInt(sectionName, pwProtectedKey, 0, SETTINGS_FILE);
    GetPrivateProfileString(sectionName, "Message", DEFAULT_MESSAGE, saverSettings.Message,
                            sizeof(saverSettings.Message), SETTINGS_FILE);
    saverSettings.NCRSBPos =
        (int16_t)GetPrivateProfileInt(sectionName, "NCRSBPos", DEFAULT_NCRSBPOS, SETTINGS_FILE);
    saverSettings.MSRSBPos =
        (int16_t)GetPrivateProfileInt(sectionName, "MSRSBPos", DEFAULT_MSRSBPOS, SETTINGS_FILE);
    saverSettings.Sound = (int16_t)GetPrivateProfileInt(sectionName, "Sound", 0, SETTINGS_FILE);
}

static BOOL WriteSettingInt(LPCSTR key, int16_t value)
{
    char text[8];

    wsprintf(text, "%d", (int)value);
    return WritePrivateProfileString(sectionName, key, text, SETTINGS_FILE);
}

// Tells the user that the settings were not saved, and why; the dialog stays open so that
// nothing typed is lost and OK can be tried again once the reason is put right.
static void ReportSaveFailure(HWND dialog)
{
    char reason[MESSAGE_TEXT_SIZE];
    char text[MESSAGE_TEXT_SIZE + 64];

    GetProfileErrorText(reason, sizeof(reason));
    wsprintf(text, SAVE_FAILED_TEXT, (LPSTR)reason);
    MessageBox(dialog, text, PRODUCT_NAME, MB_OK | MB_ICONEXCLAMATION);
}

BOOL SaveSaverSettings(HWND dialog, LPCSTR messageText)
{
    lstrcpyn(saverSettings.Message, messageText, sizeof(saverSettings.Message));
    // The keys are written in their fixed order and the first that fails stops the rest: the
    // dialog is ended only when every one of them is saved.
    if (!WritePrivateProfileString(sectionName, "Message", saverSettings.Message, SETTINGS_FILE) ||
        !WriteSettingInt("NCRSBPos", saverSettings.NCRSBPos) ||
        !WriteSettingInt("MSRSBPos", saverSettings.MSRSBPos) ||
        !WriteSettingInt("Sound", saverSettings.Sound) ||
        !WriteSettingInt(pwProtectedKey, saverSettings.PWProtected)) {
        ReportSaveFailure(dialog);
        return FALSE;
    }
    EndDialog(dialog, 1);
    return TRUE;
}
