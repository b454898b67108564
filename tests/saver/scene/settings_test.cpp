// The settings read from and written to CONTROL.INI.
#include "saver_fixture.h"
#include "settings/settings.h"

#include <sstream>
#include <vector>

namespace {

class SettingsTest : public SaverTest {
protected:
    // The strings come first because they hold the section and file names under which the settings
    // are stored.
    void Read() {
        LoadSaverStrings();
        ReadSaverSettings();
    }
};

TEST_F(SettingsTest, LoadsTheSharedStrings) {
    LoadSaverStrings();
    EXPECT_STREQ(sectionName, "Screen Saver.Driftwhorl");
    EXPECT_STREQ(pwProtectedKey, "PWProtected");
    EXPECT_STREQ(settingsFileName, "control.ini");
    EXPECT_STREQ(passwordSection, "ScreenSaver");
    EXPECT_STREQ(passwordKey, "Password");
    EXPECT_STREQ(changeCaption, "Change Password");
    EXPECT_STREQ(helpFileName, "control.hlp");
    EXPECT_STREQ(mismatchMessage, "The values for New Password and Retype New Password do not match.\n\nTry again.");
}

// No CONTROL.INI is written here, so each value comes from the defaults.
TEST_F(SettingsTest, MissingFileGivesEveryDefault) {
    Read();
    EXPECT_STREQ(saverSettings.Message, "Please check into Crewhaven!");
    EXPECT_EQ(saverSettings.NCRSBPos, 3);
    EXPECT_EQ(saverSettings.MSRSBPos, 0);
    EXPECT_EQ(saverSettings.Sound, 0);
    EXPECT_EQ(saverSettings.PWProtected, 0);
}

TEST_F(SettingsTest, ValuesAreUsedAsStoredWithoutClamping) {
    // Section and key names differ in case from the loaded strings, so this also shows that they
    // are matched without regard to case.
    WriteFile("CONTROL.INI",
              "[screen saver.DRIFTWHORL]\n"
              "message=\n"
              "NCRSBPos=12\n"
              "MSRSBPos=-2\n"
              "Sound=7\n"
              "pwprotected=1\n");
    Read();
    EXPECT_STREQ(saverSettings.Message, "");  // present but empty stays empty
    EXPECT_EQ(saverSettings.NCRSBPos, 12);
    EXPECT_EQ(saverSettings.MSRSBPos, -2);
    EXPECT_EQ(saverSettings.Sound, 7);
    EXPECT_EQ(saverSettings.PWProtected, 1);
}

TEST_F(SettingsTest, LongMessageIsCutTo32Characters) {
    // Of the 40 characters, the first 32 are kept and the last 8 dropped.
    WriteFile("control.ini", "[Screen Saver.Driftwhorl]\nMessage=" + std::string(40, 'x') + "\n");
    Read();
    EXPECT_EQ(std::string(saverSettings.Message), std::string(32, 'x'));
}

TEST_F(SettingsTest, SaveWritesTheKeysInOrder) {
    LoadSaverStrings();
    saverSettings.NCRSBPos = 5;
    saverSettings.MSRSBPos = 2;
    saverSettings.Sound = 1;
    saverSettings.PWProtected = 0;
    // The message is taken from the argument; the other four values come from saverSettings,
    // filled in above.
    SaveSaverSettings(0, "Lunch at noon");
    std::vector<std::string> lines;
    std::istringstream in(ReadFile("CONTROL.INI"));
    for (std::string line; std::getline(in, line);) {
        // std::getline leaves the '\r' of a CR LF ending in place. It and blank lines are dropped,
        // so the comparison covers only the section, the keys and their order.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
    }
    const std::vector<std::string> expected = {
        "[Screen Saver.Driftwhorl]", "Message=Lunch at noon", "NCRSBPos=5", "MSRSBPos=2", "Sound=1", "PWProtected=0"};
    EXPECT_EQ(lines, expected);
    // Reading the file back replaces the settings in memory, which shows that the saved message
    // can be loaded again.
    Read();
    EXPECT_STREQ(saverSettings.Message, "Lunch at noon");
}

// Checks by a round trip that the sign survives both writing and reading: -3 has to come back as
// -3, next to a positive 12.
TEST_F(SettingsTest, NegativeValuesAreWrittenAsSignedDecimals) {
    LoadSaverStrings();
    saverSettings.NCRSBPos = 12;
    saverSettings.MSRSBPos = -3;
    SaveSaverSettings(0, "");
    Read();
    EXPECT_EQ(saverSettings.NCRSBPos, 12);
    EXPECT_EQ(saverSettings.MSRSBPos, -3);
}

}  // namespace
