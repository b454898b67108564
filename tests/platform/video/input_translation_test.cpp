// The pure parts of the sdl backend: key codes, text and the window-to-screen mapping.
#include <gtest/gtest.h>

#include "platform/video/cp1252.h"
#include "platform/video/sdl_keymap.h"
#include "platform/video/viewport.h"
#include "win16/user.h"

namespace dw::video {
namespace {

// Keys that Windows does not tell apart must fold into one code: both Enter keys give VK_RETURN,
// and left and right Shift, Ctrl and Alt give the sideless codes. A key with no counterpart, such
// as SDLK_AUDIOPLAY, gives 0 rather than a made-up code.
TEST(VirtualKeyFromSdl, MapsTheKeysProgramsLookAt) {
    const std::pair<SDL_Keycode, int> cases[] = {
        {SDLK_a, 'A'},
        {SDLK_z, 'Z'},
        {SDLK_0, '0'},
        {SDLK_9, '9'},
        {SDLK_F1, VK_F1},
        {SDLK_F4, VK_F4},
        {SDLK_F12, 0x7B},
        {SDLK_RETURN, VK_RETURN},
        {SDLK_KP_ENTER, VK_RETURN},
        {SDLK_ESCAPE, VK_ESCAPE},
        {SDLK_TAB, VK_TAB},
        {SDLK_BACKSPACE, VK_BACK},
        {SDLK_SPACE, VK_SPACE},
        {SDLK_LEFT, VK_LEFT},
        {SDLK_UP, VK_UP},
        {SDLK_RIGHT, VK_RIGHT},
        {SDLK_DOWN, VK_DOWN},
        {SDLK_HOME, VK_HOME},
        {SDLK_END, VK_END},
        {SDLK_DELETE, VK_DELETE},
        {SDLK_INSERT, VK_INSERT},
        {SDLK_LSHIFT, VK_SHIFT},
        {SDLK_RSHIFT, VK_SHIFT},
        {SDLK_LCTRL, VK_CONTROL},
        {SDLK_RCTRL, VK_CONTROL},
        {SDLK_LALT, VK_MENU},
        {SDLK_RALT, VK_MENU},
        {SDLK_KP_0, 0x60},
        {SDLK_KP_9, 0x69},
        {SDLK_AUDIOPLAY, 0},
    };
    for (auto [key, virtualKey] : cases) {
        SCOPED_TRACE(SDL_GetKeyName(key));
        EXPECT_EQ(VirtualKeyFromSdl(key), virtualKey);
    }
}

// This overload takes the whole keysym, so it can use the scancode when the symbol itself has no
// virtual key. The media key has neither a usable symbol nor a usable position, so the fallback
// must still end in 0.
TEST(VirtualKeyFromSdl, FallsBackToTheKeyPositionForLettersOfOtherScripts) {
    SDL_Keysym cyrillicEf{};
    cyrillicEf.sym = 0x0444;  // what a Russian layout gives for the A key
    cyrillicEf.scancode = SDL_SCANCODE_A;
    EXPECT_EQ(VirtualKeyFromSdl(cyrillicEf), 'A');
    SDL_Keysym media{};
    media.sym = SDLK_AUDIOPLAY;
    media.scancode = SDL_SCANCODE_AUDIOPLAY;
    EXPECT_EQ(VirtualKeyFromSdl(media), 0);
}

// Zero means that the key types no control character. Return must give '\r', not '\n', and Delete
// gives nothing although Backspace does.
TEST(ControlCharacterForKey, TypesWhatWindowsTypes) {
    EXPECT_EQ(ControlCharacterForKey(VK_RETURN), '\r');
    EXPECT_EQ(ControlCharacterForKey(VK_ESCAPE), '\x1B');
    EXPECT_EQ(ControlCharacterForKey(VK_TAB), '\t');
    EXPECT_EQ(ControlCharacterForKey(VK_BACK), '\b');
    EXPECT_EQ(ControlCharacterForKey('A'), 0);
    EXPECT_EQ(ControlCharacterForKey(VK_DELETE), 0);
}

// Malformed input must cost no more than the bad sequence itself: the good characters around it
// survive. In the cut sequence, E2 82 is dropped but the 'A' that interrupts it is kept, so a
// decoder must not swallow the byte that ended the sequence early.
TEST(Utf8ToCp1252, KeepsWhatTheCodePageHoldsAndDropsTheRest) {
    struct Case {
        const char* name;
        std::string utf8;
        std::string cp1252;
    };
    // Several literals are split because a hex escape takes in each hex digit that follows:
    // "\x80b" would be one escape, not a byte and a 'b'. The last cases decode by plain bit
    // arithmetic to '/' (C0 AF), U+D800 (ED A0 80) and U+110000 (F4 90 80 80), and must be refused
    // all the same.
    const Case cases[] = {
        {"ascii", "Hello, 42!", "Hello, 42!"},
        {"latin-1 range", "\xC3\xA9\xC3\xBC\xC3\x9F\xC2\xA0", "\xE9\xFC\xDF\xA0"},
        {"cp1252 extras", "\xE2\x82\xAC\xE2\x80\x9C\xC5\x93\xC5\xB8\xE2\x84\xA2", "\x80\x93\x9C\x9F\x99"},
        {"not in the code page",
         "a\xE2\x98\x83"
         "b\xF0\x9F\x98\x80"
         "c\xD0\xB6",
         "abc"},
        {"C1 controls are not cp1252", "\xC2\x81\xC2\x9D", ""},
        {"stray continuation",
         "a\x80"
         "b",
         "ab"},
        {"truncated sequence", "a\xC3", "a"},
        {"sequence cut by a new character",
         "\xE2\x82"
         "A",
         "A"},
        {"overlong encoding",
         "\xC0\xAF"
         "x",
         "x"},
        {"surrogate",
         "\xED\xA0\x80"
         "y",
         "y"},
        {"beyond unicode",
         "\xF4\x90\x80\x80"
         "z",
         "z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Utf8ToCp1252(c.utf8), c.cp1252);
    }
}

// All 255 nonzero bytes go through UTF-8 and back. Five of them have no character in the code
// page, so 250 return, in their old order.
TEST(Cp1252ToUtf8, EveryAssignedByteComesBackAndTheUnassignedAreDropped) {
    std::string all;
    for (int byte = 1; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
    const std::string utf8 = Cp1252ToUtf8(all);
    std::string assigned;
    for (char c : all)
        if (c != '\x81' && c != '\x8D' && c != '\x8F' && c != '\x90' && c != '\x9D') assigned.push_back(c);
    EXPECT_EQ(Utf8ToCp1252(utf8), assigned);
    EXPECT_EQ(Cp1252ToUtf8("Caf\xE9 \x80"), "Caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(Viewport, SameSizeIsTheIdentity) {
    Viewport v(640, 480, 640, 480);
    EXPECT_EQ(v.x(), 0);
    EXPECT_EQ(v.width(), 640);
    int x, y;
    v.windowToScreen(639, 479, x, y);
    EXPECT_EQ(std::pair(x, y), std::pair(639, 479));
    v.screenToWindow(17, 23, x, y);
    EXPECT_EQ(std::pair(x, y), std::pair(17, 23));
}

// The scale is the smaller of the two ratios, here min(1920/640, 1080/480) = 2.25, which gives 640
// * 2.25 = 1440 and a side bar of (1920 - 1440) / 2 = 240.
TEST(Viewport, ScaledWindowsKeepProportionsAndMapBothWays) {
    // A 640x480 screen in a wide 1920x1080 window: 1440x1080, centred with bars at the sides.
    Viewport wide(640, 480, 1920, 1080);
    EXPECT_EQ(wide.x(), 240);
    EXPECT_EQ(wide.y(), 0);
    EXPECT_EQ(wide.width(), 1440);
    EXPECT_EQ(wide.height(), 1080);
    int x, y;
    // The last picture pixel is 1439 / 2.25 = 639.6 across and 1079 / 2.25 = 479.6 down, so
    // rounding down gives the last screen pixel and not one past it.
    wide.windowToScreen(240 + 1439, 1079, x, y);
    EXPECT_EQ(std::pair(x, y), std::pair(639, 479));
    wide.windowToScreen(10, 500, x, y);  // in the left bar: clamped to the screen's left edge
    EXPECT_EQ(x, 0);
    // The picture ends at window column 1679, so this point is in the right bar and is clamped to
    // the last column.
    wide.windowToScreen(1919, 500, x, y);
    EXPECT_EQ(x, 639);
    // A screen pixel must survive the trip to the window and back. Column 1 lies at 2.25: simply
    // cutting that to 2 would come back as 2 / 2.25 = 0.
    for (int sx : {0, 1, 319, 638, 639}) {
        int wx, wy, backX, backY;
        wide.screenToWindow(sx, 200, wx, wy);
        wide.windowToScreen(wx, wy, backX, backY);
        EXPECT_EQ(std::pair(backX, backY), std::pair(sx, 200));
    }
    // A tall window gets bars above and below.
    Viewport tall(640, 480, 640, 960);
    EXPECT_EQ(tall.y(), 240);
    EXPECT_EQ(tall.height(), 480);
    // A window smaller than the screen shrinks the picture.
    Viewport small(1024, 768, 512, 384);
    // At half size each window pixel stands for two screen pixels, and the mapping gives the first
    // of them: 511 * 2 = 1022, not 1023.
    small.windowToScreen(511, 383, x, y);
    EXPECT_EQ(std::pair(x, y), std::pair(1022, 766));
}

}  // namespace
}  // namespace dw::video
