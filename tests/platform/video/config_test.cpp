/*
 * Checks how text from the command line and the environment becomes a screen size, a program mode
 * and a screen configuration. Most of it is tables of cases run through one loop, so a new rule
 * usually needs only a new row. The configuration tests pass in their own variable lookup and
 * error stream, which keeps the real environment of the process out of the results.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>

#include "platform/video/screen.h"

namespace dw::video {
namespace {

TEST(ParseScreenSize, AcceptsOnlyWidthByHeightInRange) {
    struct Case {
        const char* text;
        bool valid;
        int width;
        int height;
    };
    // Either case of the letter x separates the numbers, and each side must be from 1 to 16384.
    // Signs, spaces and a third number are refused, so the whole text has to match, not just its
    // start. The row with 99999999999 does not fit a 32-bit int and must be rejected rather than
    // wrap to some small valid width.
    const Case cases[] = {
        {"640x480", true, 640, 480},
        {"1024X768", true, 1024, 768},
        {"1x1", true, 1, 1},
        {"16384x16384", true, 16384, 16384},
        {"16385x10", false, 0, 0},
        {"0x480", false, 0, 0},
        {"640x0", false, 0, 0},
        {"-640x480", false, 0, 0},
        {"+640x480", false, 0, 0},
        {"640", false, 0, 0},
        {"640x", false, 0, 0},
        {"x480", false, 0, 0},
        {"640x480x2", false, 0, 0},
        {" 640x480", false, 0, 0},
        {"640x480 ", false, 0, 0},
        {"640*480", false, 0, 0},
        {"99999999999x1", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto size = ParseScreenSize(c.text);
        // This has to be an ASSERT: it leaves the test on a mismatch, so the size is dereferenced
        // below only when there is one.
        ASSERT_EQ(size.has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(size->width, c.width);
            EXPECT_EQ(size->height, c.height);
        }
    }
}

TEST(ProgramModeOf, OnlyTheSaversCommandLineIsTheFullScreenSaver) {
    for (const char* saver : {"/s", "-s", "s", "/S"}) EXPECT_EQ(ProgramModeOf(saver), ProgramMode::kFullScreenSaver);
    // "/s x" shows that the whole command line is compared, not its first characters. An empty
    // command line also means windowed mode.
    for (const char* other : {"", "/c", "-c", "/p 1234", "/s x", "/a"})
        EXPECT_EQ(ProgramModeOf(other), ProgramMode::kWindowed) << other;
}

TEST(ScreenConfigFrom, ReadsTheVariablesAndFallsBackWithAMessage) {
    using Env = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        Env env;
        std::string backend;
        int width;
        int height;
        bool sizeGiven;
        std::string snapshot;
        const char* complaint;  // part of the message on the error stream, or null for none
        // Last and with a default, so that rows about the dialogs can leave it out and only the
        // saver's rows name a mode.
        ProgramMode mode = ProgramMode::kWindowed;
    };
    constexpr ProgramMode kSaver = ProgramMode::kFullScreenSaver;
    // With no DW_VIDEO the displays decide: none gives headless, and the dialogs get sdl on X and
    // Wayland alike. The saver gets wayland whenever a Wayland display is set, even beside X. A
    // backend named in DW_VIDEO wins over that choice, in upper or lower case, while an unknown
    // one is reported and the choice made as if it were unset: "vga" with DISPLAY set ends as sdl.
    const Case cases[] = {
        {"nothing set, no display", {}, "headless", 640, 480, false, "", nullptr},
        {"X display", {{"DISPLAY", ":0"}}, "sdl", 640, 480, false, "", nullptr},
        {"Wayland display, dialogs", {{"WAYLAND_DISPLAY", "wayland-0"}}, "sdl", 640, 480, false, "", nullptr},
        {"Wayland display, saver", {{"WAYLAND_DISPLAY", "wayland-0"}}, "wayland", 640, 480, false, "", nullptr, kSaver},
        {"Wayland and X, saver",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}},
         "wayland",
         640,
         480,
         false,
         "",
         nullptr,
         kSaver},
        {"X only, saver", {{"DISPLAY", ":0"}}, "sdl", 640, 480, false, "", nullptr, kSaver},
        {"no display, saver", {}, "headless", 640, 480, false, "", nullptr, kSaver},
        {"sdl asked by the saver in Wayland",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":0"}, {"DW_VIDEO", "sdl"}},
         "sdl",
         640,
         480,
         false,
         "",
         nullptr,
         kSaver},
        {"empty DISPLAY is no display", {{"DISPLAY", ""}}, "headless", 640, 480, false, "", nullptr},
        {"headless asked on a display",
         {{"DISPLAY", ":0"}, {"DW_VIDEO", "headless"}},
         "headless",
         640,
         480,
         false,
         "",
         nullptr},
        {"sdl asked without a display", {{"DW_VIDEO", "sdl"}}, "sdl", 640, 480, false, "", nullptr},
        {"backend name in capitals", {{"DW_VIDEO", "SDL"}}, "sdl", 640, 480, false, "", nullptr},
        {"wayland asked",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"DW_VIDEO", "Wayland"}},
         "wayland",
         640,
         480,
         false,
         "",
         nullptr},
        {"unknown backend", {{"DISPLAY", ":0"}, {"DW_VIDEO", "vga"}}, "sdl", 640, 480, false, "", "DW_VIDEO=\"vga\""},
        {"size given", {{"DW_SCREEN", "800x600"}}, "headless", 800, 600, true, "", nullptr},
        {"malformed size", {{"DW_SCREEN", "800by600"}}, "headless", 640, 480, false, "", "DW_SCREEN=\"800by600\""},
        {"snapshot path", {{"DW_SNAPSHOT", "/tmp/s.png"}}, "headless", 640, 480, false, "/tmp/s.png", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream errors;
        ScreenConfig config = ScreenConfigFrom(
            [&](const char* name) -> const char* {
                auto it = c.env.find(name);
                // Null stands for an unset variable, which is distinct from one set to an empty
                // string. The pointer goes into the map of the case, which outlives the call.
                return it == c.env.end() ? nullptr : it->second.c_str();
            },
            errors, c.mode);
        EXPECT_EQ(config.backend, c.backend);
        EXPECT_EQ(config.width, c.width);
        EXPECT_EQ(config.height, c.height);
        EXPECT_EQ(config.sizeGiven, c.sizeGiven);
        EXPECT_EQ(config.snapshotPath, c.snapshot);
        if (c.complaint) {
            EXPECT_NE(errors.str().find(c.complaint), std::string::npos) << errors.str();
        } else {
            // Silence is part of the contract: a valid or absent setting must write nothing at
            // all.
            EXPECT_EQ(errors.str(), "");
        }
    }
}

TEST(ScreenConfigFrom, OnlyTheDialogsOnARealDesktopGetWindowsOfTheirOwn) {
    using Env = std::map<std::string, std::string>;
    struct Case {
        const char* name;
        Env env;
        ProgramMode mode;
        bool desktopWindows;
    };
    constexpr ProgramMode kSaver = ProgramMode::kFullScreenSaver;
    constexpr ProgramMode kDialogs = ProgramMode::kWindowed;
    // The first row meets every condition, and each later row breaks one of them: the mode, the
    // lack of a given size, or the backend. A size given in DW_SCREEN therefore turns separate
    // windows off even for the dialogs.
    const Case cases[] = {
        {"dialogs on X", {{"DISPLAY", ":0"}}, kDialogs, true},
        {"the saver on X", {{"DISPLAY", ":0"}}, kSaver, false},
        {"dialogs in a window of a given size", {{"DISPLAY", ":0"}, {"DW_SCREEN", "800x600"}}, kDialogs, false},
        {"dialogs headless", {{"DISPLAY", ":0"}, {"DW_VIDEO", "headless"}}, kDialogs, false},
    };
    for (const Case& c : cases) {
        std::ostringstream errors;
        const ScreenConfig config = ScreenConfigFrom(
            [&](const char* name) -> const char* {
                auto it = c.env.find(name);
                return it == c.env.end() ? nullptr : it->second.c_str();
            },
            errors, c.mode);
        EXPECT_EQ(config.desktopWindows, c.desktopWindows) << c.name;
    }
}

}  // namespace
}  // namespace dw::video
