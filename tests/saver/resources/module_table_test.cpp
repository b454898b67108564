// The program's own resource table, as dwrc built it from resources/ and as every program
// links it in: the strings, pictures, icons and dialogs the saver loads, and the module
// definition.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>

#include "platform/kernel/module_resources.h"
#include "tests/support/files.h"
#include "resource_views.h"
#include "win16/user.h"

using namespace dwtest_resources;
using testsupport::ReadFile;

namespace {

// The standard Windows numbers for these resource types (RT_BITMAP, RT_ICON, RT_DIALOG,
// RT_STRING). Find compares them with the type of a table entry.
constexpr int kBitmap = 2, kIcon = 3, kDialog = 5, kString = 6;

// Scans the table from the front and returns the first match as a view into the table's own bytes,
// so nothing is copied. With a name given, id is ignored. No match gives an empty span, which
// looks the same as an entry of size zero, so callers test the bytes they get.
std::span<const unsigned char> Find(int type, int id, const char* name = nullptr) {
    const auto& table = dwModuleResources;
    for (uint32_t i = 0; i < table.count; ++i) {
        const dw::kernel::DwResource& e = table.entries[i];
        if (e.type != type) continue;
        // A search by number passes over entries that have a name, whatever their id holds. A
        // search by name tests the pointer first, because a std::string must not be built from
        // null. The comparison is exact, case included.
        if (name ? (e.name && std::string(e.name) == name) : (!e.name && e.id == id)) {
            return {e.data, e.size};
        }
    }
    return {};
}

// Finds and decodes one dialog. ASSERT macros cannot be used in a function that returns a value,
// so a fault is recorded with EXPECT and an empty view is returned in its place. The tests then
// check the number of controls with ASSERT before they index into items.
DialogView Dialog(int id, const char* name = nullptr) {
    const auto bytes = Find(kDialog, id, name);
    EXPECT_FALSE(bytes.empty()) << "dialog " << (name ? name : std::to_string(id));
    const auto dialog = ReadDialog(bytes);
    EXPECT_TRUE(dialog) << "dialog " << (name ? name : std::to_string(id)) << " is malformed";
    return dialog.value_or(DialogView{});
}

// The two bits that every control in these templates carries; the constants below add the kind and
// the behaviour to them.
constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
// Style shared by the three password dialogs. DS_SETFONT is part of it because their templates
// carry a point size and a typeface.
constexpr uint32_t kPasswordDialog = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
constexpr uint32_t kIconStatic = kChild | SS_ICON;
// SS_LEFT is zero, so WS_GROUP is what sets this value apart from kChild: 0x50020000 against
// 0x50000000.
constexpr uint32_t kText = kChild | SS_LEFT | WS_GROUP;
constexpr uint32_t kPasswordEdit = kChild | ES_PASSWORD | WS_BORDER | WS_TABSTOP;
// Differs from kButton in the lowest bit alone: BS_DEFPUSHBUTTON is 1 and BS_PUSHBUTTON is 0.
constexpr uint32_t kDefButton = kChild | BS_DEFPUSHBUTTON | WS_TABSTOP;
constexpr uint32_t kButton = kChild | BS_PUSHBUTTON | WS_TABSTOP;

// One control as the template should hold it. classAtom is the one-byte code for a predefined
// window class: 0x80 button, 0x81 edit, 0x82 static. An id of 0xFFFF is -1 in 16 bits, used for
// controls the program need not address. Positions and sizes are in dialog units, not pixels.
struct ExpectedItem {
    uint16_t id;
    int classAtom;
    uint32_t style;
    const char* text;
    int x, y, cx, cy;
};

// Compares by position, so the order of the controls is tested too; that order is also the tab
// order. A wrong count leaves this function before the loop could index past the end, but the
// calling test goes on.
void ExpectItems(const DialogView& dialog, const std::vector<ExpectedItem>& expected) {
    ASSERT_EQ(dialog.items.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const DialogItemView& got = dialog.items[i];
        const ExpectedItem& want = expected[i];
        SCOPED_TRACE("control " + std::to_string(i) + " (" + want.text + ")");
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.classAtom, want.classAtom);
        EXPECT_EQ(got.style, want.style);
        EXPECT_EQ(got.text, want.text);
        // Comparing the rectangle as one vector puts all four numbers into a single failure
        // message.
        EXPECT_EQ(std::vector<int>({got.x, got.y, got.cx, got.cy}),
                  std::vector<int>({want.x, want.y, want.cx, want.cy}));
    }
}

// Edges may touch. With an outer box at x 0 and 10 wide, an inner one at x 4 may be 6 wide (4 + 6
// = 10) but not 7.
bool Inside(const DialogItemView& inner, const DialogItemView& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.cx <= outer.x + outer.cx &&
           inner.y + inner.cy <= outer.y + outer.cy;
}

}  // namespace

TEST(ModuleTable, ModuleDefinition) {
    // ASSERT stops the test here, since reading fields through a null address would crash the
    // whole test program.
    ASSERT_NE(&dwModuleResources, nullptr);
    EXPECT_STREQ(dwModuleResources.moduleName, "DW");
    EXPECT_STREQ(dwModuleResources.description, "SCRNSAVE :Driftwhorl");
    EXPECT_EQ(dwModuleResources.heapSize, 2048);
    EXPECT_EQ(dwModuleResources.stackSize, 8192);

    ASSERT_NE(&dwModuleLinkage, nullptr);
    std::vector<std::string> exports;
    for (uint32_t i = 0; i < dwModuleLinkage.exportCount; ++i) exports.push_back(dwModuleLinkage.exports[i].name);
    // The vectors are compared in order, so moving an export within the module definition fails
    // the test just as dropping one does.
    EXPECT_EQ(exports,
              (std::vector<std::string>{"SCREENSAVERPROC", "SCREENSAVERCONFIGUREDIALOG", "ABOUT", "DLGGETPASSWORD",
                                        "DLGINVALIDPASSWORD", "DLGCHANGEPASSWORD", "HELPMESSAGEFILTERHOOKFUNCTION",
                                        "IPXRNOTIFYWNDPROC", "IPXSNOTIFYWNDPROC"}));
}

TEST(ModuleTable, ImportsMatchTheNetWareHeaders) {
    // Every call the NetWare headers declare with an ordinal is imported under that ordinal
    // from its library, and nothing else is imported.
    std::map<std::string, std::pair<std::string, int>> declared;
    // The headers are read as text, line by line. Their ordinals stand in comments, which the
    // compiler drops, so the parsed declarations are the one place this test can take them from.
    for (const auto& [header, library] : {std::pair{"nwipxspx.h", "NWIPXSPX"}, std::pair{"nwnetapi.h", "NWNETAPI"}}) {
        std::istringstream text(ReadFile(std::string(DW_SOURCE_DIR) + "/platform/include/" + header));
        std::string line, pending;  // a declaration that goes on over several lines
        while (std::getline(text, line)) {
            const size_t mark = line.find("// ordinal ");
            if (mark != std::string::npos) {
                // The line with the ordinal comment closes the declaration, so it is joined to the
                // lines held back before it. The name may stand on an earlier line than the
                // ordinal.
                const std::string declaration = pending + line;
                const size_t paren = declaration.find('(');
                // The function name runs from the last space or asterisk before the first
                // parenthesis up to that parenthesis. "int *Name(int a);" gives "Name"; with no
                // separator in front, the name starts at 0.
                size_t start = declaration.find_last_of(" *", paren - 1);
                start = start == std::string::npos ? 0 : start + 1;
                // 11 is the length of "// ordinal ", so stoi starts at the first digit and stops
                // at whatever follows the number.
                declared[declaration.substr(start, paren - start)] = {library, std::stoi(line.substr(mark + 11))};
                pending.clear();
            } else if (line.empty() || line.find(';') != std::string::npos || line.rfind("//", 0) == 0 ||
                       line.rfind('#', 0) == 0) {
                // Blank lines, comments, directives and statements that end without an ordinal
                // cannot belong to the next declaration. If their text stayed in pending, the
                // first parenthesis found later could be theirs and yield the wrong name.
                pending.clear();
            } else {
                pending += line;
            }
        }
    }
    // Guards the comparison below: if the parser recognised nothing and the table were empty, two
    // empty maps would compare equal. The number has to change when a declaration with an ordinal
    // is added or removed.
    ASSERT_EQ(declared.size(), 17u);
    std::map<std::string, std::pair<std::string, int>> imported;
    for (uint32_t i = 0; i < dwModuleLinkage.importCount; ++i) {
        const auto& imp = dwModuleLinkage.imports[i];
        // Keyed by name like the declared map, so the order of the imports plays no part in the
        // comparison.
        imported[imp.name] = {imp.module, imp.ordinal};
    }
    EXPECT_EQ(imported, declared);
}

TEST(ModuleTable, SharedStrings) {
    const std::map<int, std::string> expected = {
        {1000, "PWProtected"},
        {1001, "control.ini"},
        {1002, "ScreenSaver"},
        {1003, "Password"},
        {1004, "The values for New Password and Retype New Password do not match.\n\nTry again."},
        {1005, "Change Password"},
        {1006, "The value for Old Password is not correct.\n\nCheck your screen-saver password, and then try again."},
        {1007, "Screen Saver.Driftwhorl"},
        {1008,
         "Not enough memory to start Help.\n\nQuit one or more applications to increase available memory, and then try again."},
        {1009, "control.hlp"},
    };
    for (const auto& [id, text] : expected) {
        // The entry's bytes are the text itself, with no length in front and no NUL behind, so
        // they are compared whole. An id that is not in the table gives an empty string and fails
        // against its text.
        const auto bytes = Find(kString, id);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text) << "string " << id;
    }
    // Measures the expected text, not the table. Together with the comparison above it fixes the
    // stored length at 113 bytes: 32 for the first sentence, 2 newlines and 79 for the second.
    EXPECT_EQ(expected.at(1008).size(), 113u);
}

TEST(ModuleTable, PicturesHaveTheirSizesInSixteenColours) {
    struct Picture {
        const char* name;
        int id;
        int width, height;
    };
    // Where a name is given the id is not used; the last picture is the one looked up by number.
    const Picture pictures[] = {
        {"CARDDATA", 0, 58, 58}, {"NOTES", 0, 58, 58},       {"PHONE", 0, 58, 58},      {"CHAT", 0, 58, 58},
        {"NOTE", 0, 21, 27},     {"INFOWINDOW", 0, 200, 20}, {"ADVERTISE", 0, 180, 50}, {nullptr, 26567, 70, 39},
    };
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.name ? p.name : std::to_string(p.id));
        const auto bitmap = ReadBitmap(Find(kBitmap, p.id, p.name));
        // ReadBitmap's result must hold a picture before it is dereferenced. A failure here ends
        // the test, so the pictures after it are not checked in that run.
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->width, p.width);
        EXPECT_EQ(bitmap->height, p.height);
        EXPECT_EQ(bitmap->bitCount, 4);
        // The tests below compare colour indexes, not colours. Index 7 means light grey to them
        // only because the palette is checked here.
        EXPECT_EQ(bitmap->palette, VgaPalette());
    }
}

TEST(ModuleTable, DesktopTilesHaveAnEmptyLightGreyLabelPanel) {
    // The label is written into columns 4 to 54, rows 41 to 54; nothing of the drawing may
    // reach into it, or the label would stand on a picture.
    constexpr int kLightGrey = 7;
    for (const char* name : {"CARDDATA", "NOTES", "PHONE", "CHAT"}) {
        const auto tile = ReadBitmap(Find(kBitmap, 0, name));
        ASSERT_TRUE(tile) << name;
        int other = 0;
        for (int y = 41; y <= 54; ++y) {
            // Each comparison adds 0 or 1, so a failure reports how many of the 51 x 14 = 714
            // pixels are wrong instead of failing once for each. The tiles are 58 x 58, so these
            // coordinates stay inside the picture.
            for (int x = 4; x <= 54; ++x) other += tile->Index(x, y) != kLightGrey;
        }
        EXPECT_EQ(other, 0) << name;
    }
}

TEST(ModuleTable, CheckKitCellsHoldTheirGlyphs) {
    // Cells of 14 x 13 pixels; a clear and a checked box differ only inside, where the mark is.
    const auto kit = ReadBitmap(Find(kBitmap, 26567));
    ASSERT_TRUE(kit);
    constexpr int kBlack = 0, kWhite = 15, kLightGrey = 7;
    // Turns a cell and a pixel within it into a position in the whole picture. The 70 x 39 picture
    // holds 5 columns of 14 and 3 rows of 13; cell(4, 1, 6, 6) reads pixel (62, 19).
    auto cell = [&](int column, int row, int x, int y) { return kit->Index(column * 14 + x, row * 13 + y); };
    EXPECT_EQ(cell(0, 0, 6, 6), kWhite);      // clear box, white inside
    EXPECT_EQ(cell(1, 0, 5, 8), kBlack);      // checked box, the mark
    EXPECT_EQ(cell(2, 0, 6, 6), kLightGrey);  // pressed box, grey inside
    EXPECT_EQ(cell(1, 1, 5, 5), kBlack);      // checked radio, the dot
    EXPECT_EQ(cell(0, 1, 5, 5), kWhite);
    EXPECT_EQ(cell(4, 1, 6, 6), kLightGrey);   // the empty cell
    EXPECT_EQ(cell(0, 0, 13, 6), kLightGrey);  // the gap column between cells
}

TEST(ModuleTable, ProgramIconIs32By32WithMask) {
    // The same icon checks run on two table entries, one found by number and one by name.
    for (const auto bytes : {Find(kIcon, 100), Find(kIcon, 0, "DRIFTWHORL")}) {
        // An icon file starts with a 6-byte header and a 16-byte directory entry, and its image
        // with a 40-byte bitmap header. The check comes first so that the fixed indexes below stay
        // in range.
        ASSERT_GE(bytes.size(), 6u + 16u + 40u);
        EXPECT_EQ(bytes[2], 1);  // an icon file
        EXPECT_EQ(bytes[4], 1);  // one image
        EXPECT_EQ(bytes[6], 32);
        EXPECT_EQ(bytes[7], 32);
        // The fields are little-endian and 32 bits wide; the low two bytes are enough for these
        // sizes. The offset of the image is at 18 and its length at 14, both in the directory
        // entry.
        const uint32_t offset = bytes[18] | bytes[19] << 8;
        const uint32_t size = bytes[14] | bytes[15] << 8;
        // The image has to end exactly at the end of the file, with no bytes after it.
        ASSERT_EQ(offset + size, bytes.size());
        // Colour bits (4-bit, 32 rows of 16 bytes) and mask (32 rows of 4 bytes) after the
        // header and palette; the header's height counts both.
        EXPECT_EQ(bytes[offset + 4], 32);
        // 32 rows of colour plus 32 rows of mask.
        EXPECT_EQ(bytes[offset + 8], 64);
        EXPECT_EQ(bytes[offset + 14], 4);
        // Header, 16 palette entries of 4 bytes, colour bits and mask: 744 bytes in all.
        EXPECT_EQ(size, 40u + 64u + 512u + 128u);
        const auto mask = bytes.subspan(offset + 40 + 64 + 512);
        int transparent = 0;
        // A set mask bit leaves the desktop pixel as it is, so counting the ones counts
        // transparent pixels among the 32 x 32 = 1024.
        for (unsigned char b : mask) transparent += __builtin_popcount(b);
        EXPECT_GT(transparent, 100);  // the corners show the desktop through
        // Allows at most 823 transparent pixels, which leaves at least 201 for the drawing.
        EXPECT_LT(transparent, 1024 - 200);
    }
}

TEST(ModuleTable, PasswordPromptDialog) {
    const DialogView d = Dialog(2001);
    EXPECT_EQ(d.style, kPasswordDialog);
    EXPECT_EQ(d.caption, "Driftwhorl");
    EXPECT_EQ(d.pointSize, 8);
    EXPECT_EQ(d.faceName, "MS Sans Serif");
    EXPECT_EQ(std::vector<int>({d.x, d.y, d.cx, d.cy}), std::vector<int>({250, 175, 170, 96}));
    // Ids 1 and 2 are IDOK and IDCANCEL, which Windows also sends for Enter and Escape in a
    // dialog.
    ExpectItems(d, {
                       {108, 0x82, kIconStatic, "", 4, 4, 32, 32},
                       {0xFFFF, 0x82, kText,
                        "The screen saver you are using is password protected.  You must type in the screen saver "
                        "password to turn off the screen saver.",
                        31, 3, 140, 40},
                       {103, 0x82, kText, "Password:", 31, 45, 40, 14},
                       {107, 0x81, kPasswordEdit, "", 71, 45, 80, 14},
                       {1, 0x80, kDefButton, "OK", 31, 66, 40, 14},
                       {2, 0x80, kButton, "Cancel", 111, 66, 40, 14},
                   });
}

TEST(ModuleTable, IncorrectPasswordDialog) {
    const DialogView d = Dialog(2002);
    EXPECT_EQ(d.style, kPasswordDialog);
    EXPECT_EQ(d.caption, "Driftwhorl");
    EXPECT_EQ(std::vector<int>({d.x, d.y, d.cx, d.cy}), std::vector<int>({8, 16, 174, 79}));
    // OK is the one button here, so it alone can take the focus.
    ExpectItems(d, {
                       {108, 0x82, kIconStatic, "", 4, 4, 32, 32},
                       {0xFFFF, 0x82, kText, "Incorrect password;\n\nCheck your screen saver password and try again.",
                        40, 3, 130, 40},
                       {1, 0x80, kDefButton, "OK", 70, 50, 40, 14},
                   });
}

TEST(ModuleTable, ChangePasswordDialog) {
    const DialogView d = Dialog(2000);
    EXPECT_EQ(d.style, kPasswordDialog);
    EXPECT_EQ(d.caption, "Change Password");
    EXPECT_EQ(d.faceName, "MS Sans Serif");
    EXPECT_EQ(std::vector<int>({d.x, d.y, d.cx, d.cy}), std::vector<int>({8, 16, 174, 79}));
    // Each label must stand directly before its field: the letter after & moves the focus from a
    // static to the next control that accepts it. Swapping a pair would send Alt+O to the wrong
    // field.
    ExpectItems(d, {
                       {100, 0x82, kText, "&Old Password:", 4, 3, 80, 14},
                       {104, 0x81, kPasswordEdit, "", 84, 3, 80, 14},
                       {101, 0x82, kText, "&New Password:", 4, 21, 80, 14},
                       {105, 0x81, kPasswordEdit, "", 84, 21, 80, 14},
                       {102, 0x82, kText, "&Retype New Password:", 4, 39, 80, 14},
                       {106, 0x81, kPasswordEdit, "", 84, 39, 80, 14},
                       {1, 0x80, kDefButton, "OK", 4, 59, 40, 14},
                       {109, 0x80, kButton, "&Help", 64, 59, 40, 14},
                       {2, 0x80, kButton, "Cancel", 124, 59, 40, 14},
                   });
}

TEST(ModuleTable, SetupDialog) {
    const DialogView d = Dialog(2003);
    // DS_SETFONT is masked out, so the test passes whether or not the template sets it; the font
    // itself is checked below.
    EXPECT_EQ(d.style & ~static_cast<uint32_t>(DS_SETFONT),
              static_cast<uint32_t>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME));
    EXPECT_EQ(d.caption, "Driftwhorl Setup");
    EXPECT_EQ(d.pointSize, 8);
    EXPECT_EQ(d.faceName, "MS Sans Serif");
    EXPECT_EQ(d.cx, 190);

    // Kind, id and text of each control in template (and tab) order.
    struct Row {
        int classAtom;
        // The low four bits of the style, where statics and buttons keep their type.
        uint32_t kind;
        uint16_t id;
        const char* text;
    };
    constexpr uint16_t kNone = 0xFFFF;
    // The checks after the loop address controls by their index in this list: 6 is the message
    // field, 10 and 12 the scroll bars, 13 and 15 the check boxes, 16 the password button, 17 the
    // dividing line, 18 to 20 the bottom buttons. A row inserted here shifts those numbers.
    const Row rows[] = {
        {0x82, SS_ICON, kNone, "Driftwhorl"},
        {0x82, SS_BLACKFRAME, kNone, ""},
        {0x82, SS_CENTER, kNone, "From the makers of Crewhaven,"},
        {0x82, SS_CENTER, kNone, "a GroupWare Productivity Tool"},
        {0x80, BS_GROUPBOX, kNone, "Screen options"},
        {0x82, SS_LEFT, kNone, "Your Message"},
        {0x81, ES_LEFT, 501, ""},
        {0x82, SS_LEFT, kNone, "Fast"},
        {0x82, SS_RIGHT, kNone, "Slow"},
        {0x82, SS_LEFT, kNone, "Network Check Rate"},
        {0x84, SBS_HORZ, 503, ""},
        {0x82, SS_LEFT, kNone, "Message Send Rate"},
        {0x84, SBS_HORZ, 504, ""},
        {0x80, BS_CHECKBOX, 505, "&Enable sounds"},
        {0x80, BS_GROUPBOX, kNone, "Password Options"},
        {0x80, BS_CHECKBOX, 100, "&Password Protected"},
        {0x80, BS_PUSHBUTTON, 101, "&Set Password..."},
        {0x82, SS_BLACKFRAME, kNone, ""},
        {0x80, BS_DEFPUSHBUTTON, 1, "&OK"},
        {0x80, BS_PUSHBUTTON, 500, "&About"},
        {0x80, BS_PUSHBUTTON, 2, "&Cancel"},
    };
    ASSERT_EQ(d.items.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].text);
        const DialogItemView& item = d.items[i];
        EXPECT_EQ(item.classAtom, rows[i].classAtom);
        // The kind means something only together with the class: SS_BLACKFRAME and BS_GROUPBOX are
        // both 7.
        EXPECT_EQ(item.style & 0x0F, rows[i].kind);
        EXPECT_EQ(item.id, rows[i].id);
        EXPECT_EQ(item.text, rows[i].text);
        EXPECT_EQ(item.style & kChild, kChild);
        EXPECT_GE(item.x, 0);
        EXPECT_GE(item.y, 0);
        // Together with the checks above, this keeps each control within the dialog, so none is
        // clipped.
        EXPECT_LE(item.x + item.cx, d.cx);
        EXPECT_LE(item.y + item.cy, d.cy);
    }
    const auto& items = d.items;
    // Sizes and the styles the dialog's behaviour rests on.
    EXPECT_EQ(std::pair(items[6].cx, items[6].cy), std::pair(122, 12));
    // ES_AUTOHSCROLL lets a message longer than the field be typed; without it, input stops at the
    // right edge.
    EXPECT_EQ(items[6].style & (WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP),
              static_cast<uint32_t>(WS_BORDER | ES_AUTOHSCROLL | WS_TABSTOP));
    for (int bar : {10, 12}) {
        EXPECT_EQ(std::pair(items[bar].cx, items[bar].cy), std::pair(104, 10));
        // Without WS_TABSTOP the Tab key passes over the bars.
        EXPECT_EQ(items[bar].style & WS_TABSTOP, 0u);
    }
    EXPECT_EQ(items[10].x, items[12].x);                              // the bars share their left edge
    EXPECT_EQ(items[7].x, items[10].x);                               // "Fast" over their left end
    EXPECT_EQ(items[8].x + items[8].cx, items[10].x + items[10].cx);  // "Slow" over the right end
    for (int box : {13, 15}) EXPECT_NE(items[box].style & WS_TABSTOP, 0u);
    EXPECT_EQ(std::pair(items[16].cx, items[16].cy), std::pair(66, 16));
    EXPECT_GT(items[16].x, items[15].x + items[15].cx);  // right of the check box
    EXPECT_EQ(items[17].x, 0);
    // A black frame 2 units high looks like a line, and 190 is the full width of the dialog.
    EXPECT_EQ(std::pair(items[17].cx, items[17].cy), std::pair(190, 2));
    for (int button : {18, 19, 20}) {
        EXPECT_EQ(std::pair(items[button].cx, items[button].cy), std::pair(40, 14));
        EXPECT_EQ(items[button].y, items[18].y);
        EXPECT_GT(items[button].y, items[17].y);
    }
    EXPECT_LT(items[18].x, items[19].x);
    EXPECT_LT(items[19].x, items[20].x);
    // The frames and group boxes enclose what they are said to enclose.
    EXPECT_TRUE(Inside(items[2], items[1]));
    EXPECT_TRUE(Inside(items[3], items[1]));
    // "Screen options" holds the next ten controls, the "Password Options" box among them,
    // and that box the two after it.
    for (size_t i = 5; i <= 16; ++i) EXPECT_TRUE(Inside(items[i], items[4])) << i;
    // Index 14 is the inner box, so these two controls are tested against both boxes.
    for (size_t i = 15; i <= 16; ++i) EXPECT_TRUE(Inside(items[i], items[14])) << i;
    EXPECT_LT(items[4].y + items[4].cy, items[17].y);
}

TEST(ModuleTable, AboutBox) {
    // Looked up by name; the 0 is not used.
    const DialogView d = Dialog(0, "ABOUTBOX");
    EXPECT_EQ(d.style & ~static_cast<uint32_t>(DS_SETFONT),
              static_cast<uint32_t>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME));
    EXPECT_EQ(d.caption, "About Driftwhorl");
    EXPECT_EQ(d.faceName, "MS Sans Serif");
    EXPECT_EQ(d.cx, 160);
    const std::vector<std::pair<uint32_t, std::string>> rows = {
        {SS_ICON, "Driftwhorl"},
        {SS_BLACKFRAME, ""},
        {SS_CENTER, "Driftwhorl Version 1.01"},
        {SS_CENTER, "A Distributed Windows Screen Saver"},
        {SS_BLACKFRAME, ""},
        {SS_CENTER,
         "All systems in the network running Driftwhorl talk with each other during the screen saver process."},
        {SS_CENTER,
         "Your message is sent to other randomly selected systems running Driftwhorl based on the Message Send Rate."},
        {SS_CENTER,
         "The network is checked based on the Network Check Rate value for new desktops running Driftwhorl."},
        {SS_BLACKFRAME, ""},
        {BS_DEFPUSHBUTTON, "&OK"},
    };
    ASSERT_EQ(d.items.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(d.items[i].style & 0x0F, rows[i].first) << i;
        EXPECT_EQ(d.items[i].text, rows[i].second) << i;
        // The OK button comes last and has id 1; the controls before it have -1.
        EXPECT_EQ(d.items[i].id, i + 1 == rows.size() ? 1 : 0xFFFF) << i;
        EXPECT_LE(d.items[i].x + d.items[i].cx, d.cx) << i;
        EXPECT_LE(d.items[i].y + d.items[i].cy, d.cy) << i;
    }
    EXPECT_EQ(d.items[4].cx, 152);
    for (size_t i = 5; i <= 7; ++i) {
        EXPECT_TRUE(Inside(d.items[i], d.items[4])) << i;
        EXPECT_EQ(d.items[i].cy, 24) << i;  // three lines of eight units
    }
    EXPECT_EQ(std::pair(d.items[8].cx, d.items[8].cy), std::pair(160, 2));
    const DialogItemView& ok = d.items[9];
    EXPECT_EQ(std::pair(ok.cx, ok.cy), std::pair(40, 14));
    // Equal margins mean 2 * x + 40 = 160, so x has to be 60.
    EXPECT_EQ(ok.x * 2 + ok.cx, d.cx);  // centred
}

TEST(ModuleTable, DriftwhorlBinaryCarriesTheModuleDescription) {
    // Windows lists a screen saver by the description in its executable; it must stand there
    // as plain text.
    const std::string path = std::string(DW_BUILD_DIR) + "/driftwhorl";
    // A build without the saver skips this test instead of failing it.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not built";
    const std::string binary = ReadFile(path);
    // The NUL is part of the search, so a longer description that merely begins this way does not
    // match. It is appended as a character because a string literal would be cut off at an
    // embedded NUL.
    EXPECT_NE(binary.find(std::string("SCRNSAVE :Driftwhorl") + '\0'), std::string::npos);
}
