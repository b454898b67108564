// The resource compiler dwrc, run as the build runs it, on small scripts written for each test.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "resource_views.h"

namespace fs = std::filesystem;
using namespace dwtest_resources;

namespace {

// A scratch folder with a script, a module definition and whatever else a test writes.
class RcRun {
public:
    // Gives each run a valid module definition, so a test about scripts need not write one. A test
    // that writes module.def itself replaces it. The folder member is initialised before this body
    // runs, so Write can already use it.
    RcRun() { Write("module.def", "NAME TEST\nDESCRIPTION 'A test'\nHEAPSIZE 1024\nSTACKSIZE 4096\n"); }

    void Write(const std::string& name, const std::string& text) { testsupport::WriteFile(Path(name), text); }
    // Binary mode keeps the bytes as they are. The stream is a temporary that closes at the end of
    // the statement, so the file is complete before dwrc is started.
    void WriteBytes(const std::string& name, const std::vector<unsigned char>& bytes) {
        std::ofstream(Path(name), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    fs::path Path(const std::string& name) const { return dir_.file(name); }

    // Runs dwrc on script.rc and module.def; returns its exit status.
    int Run() {
        // Single quotes make the shell take each path literally, spaces included; the paths
        // themselves must hold no single quote. Error output goes to a file in the folder, where
        // Errors reads it after the run.
        const std::string command = std::string("'") + DW_BUILD_DIR + "/tools/dwrc' --script '" +
                                    Path("script.rc").string() + "' --def '" + Path("module.def").string() +
                                    "' --output '" + Path("out.cpp").string() + "' 2> '" + Path("stderr.txt").string() +
                                    "'";
        const int status = std::system(command.c_str());
        // A shell reports a program killed by a signal as 128 plus the signal number, and -1
        // stands for a shell that did not exit normally. Neither can be taken for the status 1
        // that the fault test expects.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string Read(const std::string& name) const { return testsupport::ReadFile(Path(name)); }
    std::string Errors() const { return Read("stderr.txt"); }
    // Parses the generated C++ as text, so a test can look at the table without compiling it. Call
    // it after Run; each call reads the file again.
    GeneratedSource Output() const { return ParseGeneratedSource(Read("out.cpp")); }
    // Each RcRun starts in its own folder, so an out.cpp found here comes from this object's run.
    bool HasOutput() const { return fs::exists(Path("out.cpp")); }

private:
    testsupport::TempFolder dir_{"dwrc-test"};
};

// Turns a null entry into a visible marker, so a test can tell a string that was not generated
// from one that is empty.
std::string Text(const GeneratedEntry* e) {
    return e ? std::string(e->data.begin(), e->data.end()) : std::string("<missing>");
}

// A 4-bit bitmap file of width x height, every pixel of colour `index`, with `gap` stray bytes
// between the colour table and the bits.
std::vector<unsigned char> FourBitBitmapFile(int width, int height, int index, int gap = 0) {
    // Bitmap rows are padded to a multiple of four bytes. A width of 3 needs 12 bits and gives 4
    // bytes; a width of 9 needs 36 bits and gives 8.
    const int stride = ((width * 4 + 31) / 32) * 4;
    // File header, info header and 16 palette entries of 4 bytes put the bits at 118. A gap moves
    // this offset along, so the file stays consistent and its bits can still be found.
    const uint32_t offBits = static_cast<uint32_t>(14 + 40 + 64 + gap);
    const uint32_t size = offBits + static_cast<uint32_t>(stride * height);
    std::vector<unsigned char> b;
    // Both writers store the low byte first, whatever the byte order of the machine that runs the
    // test.
    auto u16 = [&](uint32_t v) {
        b.push_back(v & 0xFF);
        b.push_back((v >> 8) & 0xFF);
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    // The 14-byte file header: signature, file size, four reserved bytes and the offset of the
    // bits.
    b.push_back('B');
    b.push_back('M');
    u32(size);
    u32(0);
    u32(offBits);
    // The 40-byte info header starts with its own size. The fields have to be written in exactly
    // this order, since nothing labels them.
    u32(40);
    u32(static_cast<uint32_t>(width));
    u32(static_cast<uint32_t>(height));
    u16(1);
    u16(4);
    // Compression 0, meaning plain uncompressed rows.
    u32(0);
    u32(static_cast<uint32_t>(stride * height));
    u32(0);
    u32(0);
    u32(16);
    u32(0);
    // The file stores a colour as blue, green, red and a zero byte, which is the packed value
    // taken from its low byte upwards.
    for (uint32_t c : VgaPalette()) {
        b.push_back(c & 0xFF);
        b.push_back((c >> 8) & 0xFF);
        b.push_back(c >> 16);
        b.push_back(0);
    }
    for (int i = 0; i < gap; ++i) b.push_back(0xEE);
    for (int y = 0; y < height; ++y) {
        // Two pixels share a byte, so index * 0x11 puts the colour into both halves: 12 becomes
        // 0xCC. A row 3 wide is CC CC 00 00, where the low half of the second byte is already
        // padding. The rows are alike, so their order in the file does not matter.
        for (int x = 0; x < stride; ++x)
            b.push_back(static_cast<unsigned char>(x < (width + 1) / 2 ? index * 0x11 : 0));
    }
    return b;
}

}  // namespace

TEST(ResourceCompiler, StringsDecodeEscapesAndJoinAdjacentLiterals) {
    RcRun rc;
    // The script is itself a C++ literal, so its backslashes and quotes are escaped once more
    // here. The cases cover an optional comma after the id, a doubled quote inside a literal,
    // octal and hex escapes, both block forms and an id given as an expression.
    rc.Write("script.rc",
             "STRINGTABLE\n"
             "BEGIN\n"
             "    1, \"one\\ntwo\\t\\\"q\\\"\\\\\"\n"
             "    2  \"oct\\101 hex\\x42 say \"\"hi\"\"\"\n"
             "    3, \"joined \"\n"
             "       \"across lines\"\n"
             "    4, \"\"\n"
             "END\n"
             "STRINGTABLE { 0x10 | 1, \"braces\" }\n");
    ASSERT_EQ(rc.Run(), 0) << rc.Errors();
    const GeneratedSource out = rc.Output();
    EXPECT_EQ(Text(out.Find(6, 1)), "one\ntwo\t\"q\"\\");
    EXPECT_EQ(Text(out.Find(6, 2)), "octA hexB say \"hi\"");
    EXPECT_EQ(Text(out.Find(6, 3)), "joined across lines");
    // An empty string still gets an entry; if it were dropped, Text would return its marker.
    EXPECT_EQ(Text(out.Find(6, 4)), "");
    // 0x10 | 1 is 17.
    EXPECT_EQ(Text(out.Find(6, 17)), "braces");
    // Each string has an entry of its own, and the two joined literals count as one.
    EXPECT_EQ(out.entries.size(), 5u);
}

TEST(ResourceCompiler, DialogTemplateHasTheSixteenBitLayout) {
    RcRun rc;
    // The script includes this header twice to exercise the include guard, and the comment after
    // 501 must not end up in the value.
    rc.Write("ids.h", "#ifndef IDS_H\n#define IDS_H\n#define IDC_FIELD 501 /* the field */\n#endif\n");
    // The script leaves some styles for dwrc to fill in: CAPTION and FONT each add a bit to the
    // STYLE line, the controls have defaults, and NOT takes a default away again. EDIT_STYLE shows
    // that a macro works inside a style expression.
    rc.Write("script.rc",
             "#include \"ids.h\"\n"
             "#include \"ids.h\"\n"
             "#define EDIT_STYLE (ES_AUTOHSCROLL | ES_PASSWORD)\n"
             "7 DIALOG DISCARDABLE 10, 20, 100, 50\n"
             "STYLE DS_MODALFRAME | WS_POPUP\n"
             "CAPTION \"Hi\"\n"
             "FONT 8, \"MS Sans Serif\"\n"
             "BEGIN\n"
             "    LTEXT \"A\", -1, 1, 2, 30, 8\n"
             "    EDITTEXT IDC_FIELD, 40, 2, 50, 12, EDIT_STYLE | NOT WS_TABSTOP\n"
             "    ICON 100, 5, 3, 4\n"
             "    CONTROL \"x\", 6, \"MyClass\", WS_TABSTOP | 0x2, 1, 1, 2, 2\n"
             "END\n");
    ASSERT_EQ(rc.Run(), 0) << rc.Errors();
    const GeneratedSource out = rc.Output();
    const GeneratedEntry* dialog = out.Find(5, 7);
    ASSERT_NE(dialog, nullptr);
    // Numbers are little-endian and fields follow each other without alignment padding. The first
    // four bytes are the style 0x80C000C0. Each control is x, y, cx, cy, id, a 4-byte style, its
    // class, its text and a final zero byte for no extra data. An id of -1 becomes FF FF, and 501,
    // which is 0x01F5, becomes F5 01. A predefined class is one byte, while any other is a text
    // ending in NUL.
    const std::vector<unsigned char> expected = {
        0xC0,
        0x00,
        0xC0,
        0x80,  // DS_MODALFRAME|WS_POPUP|WS_CAPTION|DS_SETFONT
        4,     // controls
        10,
        0,
        20,
        0,
        100,
        0,
        50,
        0,  // x, y, cx, cy
        0,  // no menu
        0,  // the dialog class
        'H',
        'i',
        0,  // caption
        8,
        0,
        'M',
        'S',
        ' ',
        'S',
        'a',
        'n',
        's',
        ' ',
        'S',
        'e',
        'r',
        'i',
        'f',
        0,
        // LTEXT: WS_CHILD|WS_VISIBLE|WS_GROUP|SS_LEFT, static
        1,
        0,
        2,
        0,
        30,
        0,
        8,
        0,
        0xFF,
        0xFF,
        0x00,
        0x00,
        0x02,
        0x50,
        0x82,
        'A',
        0,
        0,
        // EDITTEXT: WS_CHILD|WS_VISIBLE|WS_BORDER|ES_AUTOHSCROLL|ES_PASSWORD, tab stop removed
        40,
        0,
        2,
        0,
        50,
        0,
        12,
        0,
        0xF5,
        0x01,
        0xA0,
        0x00,
        0x80,
        0x50,
        0x81,
        0,
        0,
        // ICON by number: WS_CHILD|WS_VISIBLE|SS_ICON, text 0xFF and the id
        3,
        0,
        4,
        0,
        0,
        0,
        0,
        0,
        5,
        0,
        0x03,
        0x00,
        0x00,
        0x50,
        0x82,
        0xFF,
        100,
        0,
        0,
        // CONTROL with a class of its own
        1,
        0,
        1,
        0,
        2,
        0,
        2,
        0,
        6,
        0,
        0x02,
        0x00,
        0x01,
        0x50,
        'M',
        'y',
        'C',
        'l',
        'a',
        's',
        's',
        0,
        'x',
        0,
        0,
    };
    // The whole template is compared, so a stray padding byte or a field of the wrong width fails
    // the test even where the values are right.
    EXPECT_EQ(dialog->data, expected);
}

TEST(ResourceCompiler, ControlsGetTheirDefaultStyles) {
    RcRun rc;
    rc.Write("script.rc",
             "Box DIALOG 0, 0, 100, 100\n"
             "BEGIN\n"
             "    RTEXT \"r\", 1, 0, 0, 1, 1\n"
             "    CTEXT \"c\", 2, 0, 0, 1, 1\n"
             "    PUSHBUTTON \"p\", 3, 0, 0, 1, 1\n"
             "    DEFPUSHBUTTON \"d\", 4, 0, 0, 1, 1\n"
             "    CHECKBOX \"k\", 5, 0, 0, 1, 1\n"
             "    GROUPBOX \"g\", 6, 0, 0, 1, 1\n"
             "    SCROLLBAR 7, 0, 0, 1, 1\n"
             "    LISTBOX 8, 0, 0, 1, 1\n"
             "    CONTROL \"\", 9, \"Static\", SS_BLACKFRAME, 0, 0, 1, 1\n"
             "END\n");
    ASSERT_EQ(rc.Run(), 0) << rc.Errors();
    const GeneratedSource out = rc.Output();
    // The script says Box; names go into the table in capitals, so the search must use capitals as
    // well.
    const GeneratedEntry* entry = out.Find(5, "BOX");
    ASSERT_NE(entry, nullptr);
    const auto dialog = ReadDialog(entry->data);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->style, 0x80880000u);  // WS_POPUP|WS_BORDER|WS_SYSMENU without a STYLE
    struct Case {
        uint16_t id;
        int classAtom;
        uint32_t style;
    };
    // 0x50000000 is WS_CHILD | WS_VISIBLE, present in each row. The texts add WS_GROUP (0x20000)
    // and the push buttons and check box WS_TABSTOP (0x10000), while the group box and scroll bar
    // get neither. The list box adds a border and LBS_NOTIFY, giving 0x50800001. The last row
    // shows that a class written as "Static" is stored as the same code 0x82 and gains no group
    // bit.
    const Case cases[] = {
        {1, 0x82, 0x50020002}, {2, 0x82, 0x50020001}, {3, 0x80, 0x50010000},
        {4, 0x80, 0x50010001}, {5, 0x80, 0x50010002}, {6, 0x80, 0x50000007},
        {7, 0x84, 0x50000000}, {8, 0x83, 0x50800001}, {9, 0x82, 0x50000007},
    };
    for (const Case& c : cases) {
        const DialogItemView* item = dialog->Find(c.id);
        ASSERT_NE(item, nullptr) << c.id;
        EXPECT_EQ(item->classAtom, c.classAtom) << c.id;
        EXPECT_EQ(item->style, c.style) << c.id;
    }
}

TEST(ResourceCompiler, BitmapsLoseTheirFileHeaderAndIconsStayWhole) {
    RcRun rc;
    // 3 x 2 pixels: 118 bytes of headers and palette and two rows of 4 bytes, 126 in all. The odd
    // width leaves half a byte unused in each row.
    const std::vector<unsigned char> bmp = FourBitBitmapFile(3, 2, 12);
    rc.WriteBytes("pic.bmp", bmp);
    // A 6-byte icon header and one 16-byte directory entry. The entry gives an image size of 40
    // and an offset of 22, which is where the entry ends.
    std::vector<unsigned char> ico = {0, 0, 1, 0, 1, 0, 1, 1, 16, 0, 1, 0, 4, 0, 40, 0, 0, 0, 22, 0, 0, 0};
    // Appends the 40 bytes the entry promises, as zeros; the test cares that they are copied, not
    // what they mean.
    ico.resize(22 + 40, 0);
    rc.WriteBytes("app.ico", ico);
    // The file name may stand with or without quotes, and a memory option such as MOVEABLE may
    // come before it.
    rc.Write("script.rc",
             "Pic BITMAP pic.bmp\n"
             "300 BITMAP MOVEABLE \"pic.bmp\"\n"
             "1 ICON \"app.ico\"\n");
    ASSERT_EQ(rc.Run(), 0) << rc.Errors();
    const GeneratedSource out = rc.Output();
    const GeneratedEntry* named = out.Find(2, "PIC");
    ASSERT_NE(named, nullptr);
    // A bitmap resource begins at the info header, so the first 14 bytes of the file are gone and
    // the other 112 are unchanged.
    EXPECT_EQ(named->data, std::vector<unsigned char>(bmp.begin() + 14, bmp.end()));
    const auto view = ReadBitmap(named->data);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->width, 3);
    // Column 2 is in the high half of the second byte, so this also checks how the reader unpacks
    // an odd width.
    EXPECT_EQ(view->Index(2, 1), 12);
    ASSERT_NE(out.Find(2, 300), nullptr);
    EXPECT_EQ(out.Find(2, 300)->data, named->data);
    ASSERT_NE(out.Find(3, 1), nullptr);
    EXPECT_EQ(out.Find(3, 1)->data, ico);
}

TEST(ResourceCompiler, ModuleDefinitionGoesIntoTheTable) {
    RcRun rc;
    rc.Write("script.rc", "STRINGTABLE BEGIN 1 \"x\" END\n");
    // Covers comments on their own line and behind a statement, a word after the module name, and
    // exports and imports with and without an ordinal.
    rc.Write("module.def",
             "; a comment\n"
             "NAME        dw WINDOWAPI\n"
             "DESCRIPTION 'SCRNSAVE :Test'\n"
             "EXETYPE     WINDOWS\n"
             "HEAPSIZE    2048\n"
             "STACKSIZE   8192\n"
             "EXPORTS\n"
             "    FIRSTPROC   @1\n"
             "    SECONDPROC\n"
             "IMPORTS\n"
             "    Open = LIB.1002   ; by ordinal\n"
             "    LIB.Close\n");
    ASSERT_EQ(rc.Run(), 0) << rc.Errors();
    const GeneratedSource out = rc.Output();
    // The name is written as dw and stored in capitals.
    EXPECT_EQ(out.moduleName, "DW");
    EXPECT_EQ(out.description, "SCRNSAVE :Test");
    EXPECT_EQ(out.heapSize, 2048);
    EXPECT_EQ(out.stackSize, 8192);
    // An ordinal of 0 stands for none given, here for exports and below for imports.
    EXPECT_EQ(out.exports, (std::vector<std::pair<std::string, int>>{{"FIRSTPROC", 1}, {"SECONDPROC", 0}}));
    EXPECT_EQ(out.imports,
              (std::vector<std::tuple<std::string, std::string, int>>{{"Open", "LIB", 1002}, {"Close", "LIB", 0}}));
}

TEST(ResourceCompiler, ReportsFaultsWithFileAndLine) {
    // One faulty input and a part of the message it must produce. expected is searched for as a
    // substring, so it can stop before text that varies from run to run, such as a path.
    struct Case {
        const char* what;
        const char* header;  // ids.h
        const char* script;
        const char* def;  // empty: the default module definition
        const char* expected;
    };
    // A leading newline or an empty line in a script moves the fault down, which shows that the
    // reported line is counted and not fixed. A mark beginning with @ is replaced by a long text
    // before the script is written.
    const Case cases[] = {
        {"missing picture", "", "\n1 BITMAP \"missing.bmp\"\n", "", "script.rc:2: error: cannot open"},
        {"undefined symbol", "",
         "1 DIALOG 0, 0, 9, 9\nBEGIN\n  LTEXT \"a\", -1, 0, 0, 1, 1\n  LTEXT \"b\", IDC_NOPE, 0, 0, 1, 1\nEND\n", "",
         "script.rc:4: error: undefined symbol 'IDC_NOPE'"},
        {"unterminated string", "", "STRINGTABLE\nBEGIN 1, \"abc\nEND\n", "",
         "script.rc:2: error: unterminated string"},
        {"duplicate string", "", "STRINGTABLE BEGIN\n 5, \"a\"\n 5, \"b\"\nEND\n", "",
         "script.rc:3: error: string 5 is already defined at"},
        {"fault in a header", "#define A 1\n#frobnicate\n", "#include \"ids.h\"\n", "",
         "ids.h:2: error: unknown directive #frobnicate"},
        {"unknown control", "", "1 DIALOG 0, 0, 9, 9\nBEGIN\n\n  SLIDER 3, 0, 0, 1, 1\nEND\n", "",
         "script.rc:4: error: unknown control statement 'SLIDER'"},
        {"unknown resource type", "", "1 CURSOR \"a.cur\"\n", "",
         "script.rc:1: error: unsupported resource type 'CURSOR'"},
        {"missing END", "", "1 DIALOG 0, 0, 9, 9\nBEGIN\n  LTEXT \"a\", 1, 0, 0, 1, 1\n", "",
         "script.rc:3: error: expected END"},
        {"missing comma", "", "1 DIALOG 0, 0, 9, 9\nBEGIN\n  LTEXT \"a\" 1, 0, 0, 1, 1\nEND\n", "",
         "script.rc:3: error: expected ',' after the control's text, found '1'"},
        {"string too long", "", "STRINGTABLE BEGIN 9, \"@256\" END\n", "", "script.rc:1: error: string 9 is 256 bytes"},
        {"open #if", "", "#ifdef X\n1 BITMAP a.bmp\n", "", "script.rc:1: error: #if without #endif"},
        {"bitmap with a gap", "", "1 BITMAP gap.bmp\n", "", "script.rc:1: error: '"},
        {"heap too large", "", "", "NAME A\nDESCRIPTION 'x'\nHEAPSIZE 70000\n",
         "module.def:3: error: HEAPSIZE 70000 is larger than 65535"},
        {"import without ordinal name", "", "", "NAME A\nIMPORTS\n  LIB.1002\n",
         "module.def:3: error: an import by ordinal needs a name"},
        {"picture that is a directory", "", "\n\n1 BITMAP folder\n", "", "script.rc:3: error: "},
        {"include of a directory", "", "#include \"folder\"\n", "", "script.rc:1: error: "},
        {"include of a FIFO", "", "#include \"fifo\"\n", "", "is a FIFO, not a file"},
        {"division by zero", "", "#if 1 / (2 - 2)\n#endif\n", "", "script.rc:1: error: division by zero"},
        {"INT_MIN / -1", "", "#if 0x80000000/-1\n#endif\n", "", "script.rc:1: error: -2147483648 / -1 does not fit"},
        {"100,000 unary minus signs", "", "#if @UNARY\n#endif\n", "",
         "script.rc:1: error: expression nested more than 256 deep"},
        {"50,000 parentheses", "", "#if @PARENS\n#endif\n", "",
         "script.rc:1: error: expression nested more than 256 deep"},
        {"30 doubling macros", "", "@DOUBLING", "", "error: macro expansion gives more than 65536 tokens on one line"},
        {"a chain of 300 macros", "", "@CHAIN", "", "error: macros nested more than 256 deep"},
    };
    // Scripts too long to write out.
    std::string doubling = "#define A0 1\n";
    // Each macro names the one before it twice, so A1 gives 2 tokens, A2 gives 4 and A16 gives
    // 65536. A17 is the first beyond the limit; expanding A30 in full would take about a billion
    // tokens.
    for (int i = 1; i <= 30; ++i)
        doubling +=
            "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" + std::to_string(i - 1) + "\n";
    std::string chain = "#define B0 1\n";
    // Each macro yields a single token, so this chain trips the nesting limit and not the token
    // limit: B299 lies 299 steps above B0.
    for (int i = 1; i < 300; ++i) chain += "#define B" + std::to_string(i) + " B" + std::to_string(i - 1) + "\n";
    // 256 characters is one more than the 255 that a length byte can hold. The long runs of signs
    // and parentheses have to be stopped by a depth limit, since unchecked recursion that deep
    // could exhaust the stack.
    const std::vector<std::pair<std::string, std::string>> longTexts = {
        {"@256", std::string(256, 'x')},
        {"@UNARY", std::string(100000, '-') + "1"},
        {"@PARENS", std::string(50000, '(') + "1" + std::string(50000, ')')},
        {"@DOUBLING", doubling + "STRINGTABLE BEGIN 1, \"x\" END\n#if A30\n#endif\n"},
        {"@CHAIN", chain + "#if B299\n#endif\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so no file left by one case can influence the next.
        RcRun rc;
        rc.Write("ids.h", c.header);
        std::string script = c.script;
        for (const auto& [mark, text] : longTexts) {
            // Replaces the first occurrence of a mark; the scripts above contain at most one. A
            // script without a mark is written as it stands.
            if (auto at = script.find(mark); at != std::string::npos) script.replace(at, mark.size(), text);
        }
        rc.Write("script.rc", script);
        fs::create_directory(rc.Path("folder"));
        // Opening a FIFO for reading waits until something writes to it, and here nothing does.
        // dwrc has to look at the file type before it opens the file, or this run would hang.
        ASSERT_EQ(mkfifo(rc.Path("fifo").c_str(), 0600), 0);
        // An empty def keeps the module definition that the constructor wrote.
        if (*c.def) rc.Write("module.def", c.def);
        // Four stray bytes in front of the bits. The file is written for every case, but only the
        // script that names it reads it.
        rc.WriteBytes("gap.bmp", FourBitBitmapFile(2, 2, 1, 4));
        // Exactly 1 is the status for a reported fault, so a crash with another status fails here
        // even if some message was printed.
        EXPECT_EQ(rc.Run(), 1);
        const std::string errors = rc.Errors();
        EXPECT_NE(errors.find(c.expected), std::string::npos) << errors;
        // A failed run must leave no output behind, or a later build step could take it for a
        // finished table.
        EXPECT_FALSE(rc.HasOutput());
    }
}

// #if arithmetic is 32-bit: products wrap, quotients are signed.
TEST(ResourceCompiler, ConditionArithmeticWrapsAndDividesSigned) {
    RcRun rc;
    // Each condition works out to 0 if the arithmetic is right, and #error stops the run if it
    // does not. The product is 1 modulo 2^32, less 1. -7 / 2 rounds towards zero to -3, plus 3;
    // rounding down would leave -1. 0x7FFFFFFF + 1 wraps to 0x80000000, which is then subtracted.
    rc.Write("script.rc",
             "#if 0xFFFFFFFF * 0xFFFFFFFF - 1\n#error the product did not wrap to 1\n#endif\n"
             "#if -7 / 2 + 3\n#error -7 / 2 is not -3\n#endif\n"
             "#if 0x7FFFFFFF + 1 - 0x80000000\n#error the sum did not wrap\n#endif\n"
             "STRINGTABLE BEGIN 1, \"ok\" END\n");
    EXPECT_EQ(rc.Run(), 0) << rc.Errors();
}
