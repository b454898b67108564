// The user's settings: read from CONTROL.INI with a default for every missing key, and
// written back key by key when the setup dialog is closed with OK.
#include "settings/settings.h"

SaverSettings saverSettings;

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

static void WriteSettingInt(LPCSTR key, int16_t value)
{
    char text[8];

    wsprintf(text, "%d", (int)value);
    WritePrivateProfileString(sectionName, key, text, SETTINGS_FILE);
}

void SaveSaverSettings(HWND dialog, LPCSTR messageText)
{
    lstrcpyn(saverSettings.Message, messageText, sizeof(saverSettings.Message));
    WritePrivateProfileString(sectionName, "Message", saverSettings.Message, SETTINGS_FILE);
    WriteSettingInt("NCRSBPos", saverSettings.NCRSBPos);
    WriteSettingInt("MSRSBPos", saverSettings.MSRSBPos);
    WriteSettingInt("Sound", saverSettings.Sound);
    // The dialog closes only after its handler returns, so the last write still happens.
    EndDialog(dialog, 1);
    WriteSettingInt(pwProtectedKey, saverSettings.PWProtected);
}
