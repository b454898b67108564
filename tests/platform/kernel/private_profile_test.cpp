/*
 * Checks reading and writing of profile files, both through the calls' results and through the
 * exact bytes on disk. The fixture makes a fresh folder the Windows directory, so plain file names
 * such as CONTROL.INI land there. Early tests cover parsing, numbers, lists and edits that keep
 * the rest of the file. The last two fork real processes, to show that a killed writer leaves a
 * whole file and that writers running at once lose nothing.
 */
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/kernel/windows_directory.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "win16/kernel.h"

namespace {

using testsupport::ModeOf;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;

// Gives each test an empty Windows directory of its own. The directory setting belongs to the
// process, so TearDown resets it while the folder still exists; the folder member is destroyed
// afterwards.
class PrivateProfile : public ::testing::Test {
protected:
    void SetUp() override { dw::kernel::SetWindowsDirectory(dir.path()); }
    void TearDown() override { dw::kernel::SetWindowsDirectory(""); }

    // Reads one value and checks that the returned length matches the text. The buffer starts out
    // full of 0x7f, so a missing closing zero makes the two lengths differ. Not for key or section
    // lists, as the text ends at the first zero.
    std::string Get(const char* section, const char* key, const char* fallback = "DEF", int size = 64,
                    const char* file = "CONTROL.INI") {
        std::string buffer(static_cast<size_t>(size), '\x7f');
        const int length = GetPrivateProfileString(section, key, fallback, buffer.data(), size, file);
        EXPECT_EQ(length, static_cast<int>(std::strlen(buffer.c_str())));
        return buffer.c_str();
    }

    TempFolder dir;
};

TEST_F(PrivateProfile, ReadsWithWindowsRules) {
    // The mixed case, the blanks around key and value, the quotes and the CRLF endings each serve
    // a check below.
    WriteFile(dir.file("control.ini"),
              "; settings\r\n"
              "[Screen Saver.Driftwhorl]\r\n"
              "  Message = Hello there  \r\n"
              "Empty=\r\n"
              "Quoted=\"  padded  \"\r\n"
              "NCRSBPos=12\r\n"
              "\r\n"
              "[screensaver]\r\n"
              "Password=XYZ\r\n");
    // The file, the section and the key are all found ignoring case.
    EXPECT_EQ(Get("screen saver.driftwhorl", "MESSAGE"), "Hello there");
    EXPECT_EQ(Get("ScreenSaver", "password", "", 64, "CONTROL.INI"), "XYZ");
    EXPECT_EQ(Get("ScreenSaver", "Password", "", 64, "Control.Ini"), "XYZ");
    EXPECT_EQ(Get("Screen Saver.Driftwhorl", "Empty"), "") << "a present empty value is not the default";
    // One pair of quotes is removed, and the blanks inside it survive, unlike those around
    // Message.
    EXPECT_EQ(Get("Screen Saver.Driftwhorl", "Quoted"), "  padded  ");
    EXPECT_EQ(Get("Screen Saver.Driftwhorl", "Missing"), "DEF");
    EXPECT_EQ(Get("No Section", "Message"), "DEF");
    EXPECT_EQ(Get("Screen Saver.Driftwhorl", "Message", "DEF", 64, "missing.ini"), "DEF");
    // A null default reads as an empty text.
    EXPECT_EQ(Get("Screen Saver.Driftwhorl", "Message", nullptr, 64, "missing.ini"), "");
    // Six bytes hold five characters and the closing zero. The default in the next check is cut
    // the same way.
    EXPECT_EQ(Get("Screen Saver.Driftwhorl", "Message", "DEF", 6), "Hello");
    EXPECT_EQ(Get("No Section", "x", "a long default", 7), "a long");
    EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Driftwhorl", "ncrsbpos", 3, "CONTROL.INI"), 12u);
}

TEST_F(PrivateProfile, AFortyCharacterValueReadIntoThirtyThreeBytesGivesThirtyTwo) {
    const std::string forty(40, 'm');
    ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Driftwhorl", "Message", forty.c_str(), "CONTROL.INI"));
    // Holds 32 characters and the closing zero, so the last 8 of the 40 are dropped.
    char message[33];
    EXPECT_EQ(GetPrivateProfileString("Screen Saver.Driftwhorl", "Message", "", message, sizeof message, "CONTROL.INI"),
              32);
    EXPECT_EQ(std::string(message), std::string(32, 'm'));
}

TEST_F(PrivateProfile, NumbersAsWindowsReadsThem) {
    WriteFile(dir.file("numbers.ini"),
              "[N]\nplain=7\nblank= 7\ntrailing=12abc\nletters=abc\nminus=-1\nempty=\n"
              "big=70000\nplus=+5\nminusletters=-x\nquoted=\"9\"\n");
    struct Case {
        const char* key;
        UINT expected;
    };
    // A key that is present but has no leading number gives 0; only the absent key gives the
    // default of 3. Results are cut to 16 bits: -1 becomes 65535 and 70000 becomes 4464. A plus
    // sign is not read as part of a number, so +5 gives 0.
    for (const Case& k : {Case{"plain", 7}, Case{"blank", 7}, Case{"trailing", 12}, Case{"letters", 0},
                          Case{"minus", 65535}, Case{"empty", 0}, Case{"big", 70000 & 0xFFFF}, Case{"plus", 0},
                          Case{"minusletters", 0}, Case{"quoted", 9}, Case{"absent", 3}}) {
        EXPECT_EQ(GetPrivateProfileInt("N", k.key, 3, "numbers.ini"), k.expected) << k.key;
    }
    // Callers that want a signed number get it back by narrowing to 16 bits.
    EXPECT_EQ(static_cast<int16_t>(GetPrivateProfileInt("N", "minus", 0, "numbers.ini")), -1);
    // The default is cut to 16 bits just as a stored number is.
    EXPECT_EQ(GetPrivateProfileInt("N", "absent", -1, "numbers.ini"), 65535u);
    EXPECT_EQ(GetPrivateProfileInt("N", "plain", 3, "nofile.ini"), 3u);
}

TEST_F(PrivateProfile, ListsKeysAndSections) {
    WriteFile(dir.file("list.ini"), "[A]\nfirst=1\n;note=x\nsecond=2\n[B]\nthird=3\n");
    char buffer[32];
    // Each name counts with its zero, 6 for first and 7 for second, and the extra zero that ends
    // the list is not counted. The line starting with a semicolon is a comment, so note is not
    // listed.
    EXPECT_EQ(GetPrivateProfileString("a", nullptr, "", buffer, sizeof buffer, "list.ini"), 13);
    EXPECT_EQ(std::string(buffer, 14), std::string("first\0second\0\0", 14));
    EXPECT_EQ(GetPrivateProfileString(nullptr, nullptr, "", buffer, sizeof buffer, "list.ini"), 4);
    EXPECT_EQ(std::string(buffer, 5), std::string("A\0B\0\0", 5));
    // A list that does not fit is cut and still ends with two zeros.
    EXPECT_EQ(GetPrivateProfileString("A", nullptr, "", buffer, 9, "list.ini"), 7);
    EXPECT_EQ(std::string(buffer, 9), std::string("first\0s\0\0", 9));
}

TEST_F(PrivateProfile, WritesKeepOrderCommentsAndOtherLines) {
    WriteFile(dir.file("CONTROL.INI"),
              "; top comment\n[Screen Saver.Driftwhorl]\nMessage=old\n; keep me\nSound=0\n\n[Other]\nx=1\n");
    // Section, key and file name are matched ignoring case, and the file keeps its own spelling:
    // the line stays Message, not message.
    ASSERT_TRUE(WritePrivateProfileString("screen saver.driftwhorl", "message", "new text", "control.ini"));
    // A new key goes after the last line of its section but before the blank line that closes it,
    // so the gap before [Other] stays.
    ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Driftwhorl", "NCRSBPos", "5", "CONTROL.INI"));
    ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Driftwhorl", "MSRSBPos", "2", "CONTROL.INI"));
    // A new section goes to the end of the file, with a blank line put before it.
    ASSERT_TRUE(WritePrivateProfileString("Fresh", "Key", "v", "CONTROL.INI"));
    EXPECT_EQ(
        ReadFile(dir.file("CONTROL.INI")),
        "; top comment\n[Screen Saver.Driftwhorl]\nMessage=new text\n; keep me\nSound=0\nNCRSBPos=5\nMSRSBPos=2\n\n"
        "[Other]\nx=1\n\n[Fresh]\nKey=v\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("control.ini"))) << "one file, whatever the case of its name";

    // A null value deletes the key's line, and a null key, as in the next call, deletes the whole
    // section with its trailing blank line.
    ASSERT_TRUE(WritePrivateProfileString("Screen Saver.Driftwhorl", "Sound", nullptr, "CONTROL.INI"));
    ASSERT_TRUE(WritePrivateProfileString("other", nullptr, nullptr, "CONTROL.INI"));
    ASSERT_TRUE(WritePrivateProfileString("Nowhere", "Nothing", nullptr, "CONTROL.INI")) << "deleting nothing is fine";
    EXPECT_EQ(ReadFile(dir.file("CONTROL.INI")),
              "; top comment\n[Screen Saver.Driftwhorl]\nMessage=new text\n; keep me\nNCRSBPos=5\nMSRSBPos=2\n\n"
              "[Fresh]\nKey=v\n");
    EXPECT_EQ(Get("Screen Saver.Driftwhorl", "Sound"), "DEF");
}

TEST_F(PrivateProfile, KeepsTheLineEndingsOfTheFile) {
    WriteFile(dir.file("crlf.ini"), "[S]\r\na=1\r\n");
    // The new line takes CRLF from the lines already there; a bare line feed would leave the file
    // with mixed endings.
    ASSERT_TRUE(WritePrivateProfileString("S", "b", "2", "crlf.ini"));
    EXPECT_EQ(ReadFile(dir.file("crlf.ini")), "[S]\r\na=1\r\nb=2\r\n");
}

TEST_F(PrivateProfile, RefusesTextThatWouldAddLinesOrNames) {
    // Written as it is, this value would start a [ScreenSaver] section with an empty password. The
    // next three would break the section header or the split between key and value.
    EXPECT_FALSE(WritePrivateProfileString("S", "Message", "hi\n[ScreenSaver]\nPassword=", "CONTROL.INI"));
    EXPECT_FALSE(WritePrivateProfileString("S]", "k", "v", "CONTROL.INI"));
    EXPECT_FALSE(WritePrivateProfileString("S", "k=v", "v", "CONTROL.INI"));
    EXPECT_FALSE(WritePrivateProfileString("S", "[k", "v", "CONTROL.INI"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("CONTROL.INI")));
    // Within a value, the equals sign, semicolon and brackets are plain text, since the line is
    // split at its first equals sign.
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "a = b ; [c]", "CONTROL.INI"));
    EXPECT_EQ(Get("S", "k"), "a = b ; [c]");
}

TEST_F(PrivateProfile, NewFilesAreOwnerOnlyAndExistingFilesKeepTheirMode) {
    // A file made by the write is readable by its owner alone, which matters for values such as
    // this password.
    ASSERT_TRUE(WritePrivateProfileString("ScreenSaver", "Password", "SECRET", "control.ini"));
    EXPECT_EQ(ModeOf(dir.file("control.ini")), 0600u);

    WriteFile(dir.file("shared.ini"), "[S]\n");
    // The mode is set explicitly, so the later check does not depend on the umask.
    ASSERT_EQ(::chmod(dir.file("shared.ini").c_str(), 0644), 0);
    ASSERT_TRUE(WritePrivateProfileString("S", "k", "v", "SHARED.INI"));
    EXPECT_EQ(ModeOf(dir.file("shared.ini")), 0644u);
    EXPECT_EQ(ReadFile(dir.file("shared.ini")), "[S]\nk=v\n");
}

TEST_F(PrivateProfile, FileNamesWithADirectoryAndTheWindowsDirectory) {
    TempFolder other;
    const std::string path = other.file("NET.CFG");
    ASSERT_TRUE(WritePrivateProfileString("IPX", "Port", "2130", path.c_str()));
    // A name with a directory is not looked up in the Windows directory, but its last part is
    // still matched ignoring case.
    EXPECT_EQ(GetPrivateProfileInt("ipx", "port", 213, other.file("net.cfg").c_str()), 2130u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("NET.CFG")));

    char buffer[512];
    // On success the result leaves out the closing zero; when the buffer is too small, as below,
    // the result is the size needed with it, one more.
    const UINT length = GetWindowsDirectory(buffer, sizeof buffer);
    EXPECT_EQ(std::string(buffer, length), dir.path());
    EXPECT_EQ(GetWindowsDirectory(buffer, 3), length + 1) << "too small: the size needed";
}

TEST(WindowsDirectory, CreatedWhenMissing) {
    TempFolder dir;
    // None of the three levels exists yet, so the write has to create the whole chain.
    const std::string nested = dir.file("a/b/windows");
    dw::kernel::SetWindowsDirectory(nested);
    EXPECT_TRUE(WritePrivateProfileString("S", "k", "v", "CONTROL.INI"));
    EXPECT_TRUE(std::filesystem::is_regular_file(nested + "/CONTROL.INI"));
    EXPECT_EQ(ModeOf(nested) & 0777, 0700u);
    dw::kernel::SetWindowsDirectory("");
}

// A writer killed at any moment leaves the old file or the new one, never a torn one.
TEST_F(PrivateProfile, AKilledWriterNeverLeavesATornFile) {
    constexpr int kKeys = 16;
    // Sixteen values of 3000 bytes make each write long enough to be interrupted, yet the file of
    // about 48 KB stays below the 64 KB limit on profiles.
    constexpr size_t kValueLength = 3000;
    auto valueOf = [](char c) { return std::string(kValueLength, c); };
    for (int k = 0; k < kKeys; ++k) {
        ASSERT_TRUE(
            WritePrivateProfileString("S", ("Key" + std::to_string(k)).c_str(), valueOf('a').c_str(), "CONTROL.INI"));
    }
    // Every complete file holds all keys with full values of a and b.
    auto checkComplete = [&] {
        const std::string text = ReadFile(dir.file("CONTROL.INI"));
        // The expected file is rebuilt from the values just read and compared with the raw bytes,
        // so lost, repeated or reordered lines and stray text show up too.
        std::string expectedShape = "[S]\n";
        for (int k = 0; k < kKeys; ++k) {
            const std::string key = "Key" + std::to_string(k);
            // Has room for one character more than a full value, so a value that is too long is
            // noticed and not cut to the right length.
            char buffer[kValueLength + 2];
            GetPrivateProfileString("S", key.c_str(), "", buffer, sizeof buffer, "CONTROL.INI");
            const std::string value = buffer;
            EXPECT_TRUE(value == valueOf('a') || value == valueOf('b')) << key << " has " << value.size() << " bytes";
            expectedShape += key + "=" + value + "\n";
        }
        EXPECT_EQ(text, expectedShape);
    };

    // The counter lies in shared memory because a fork copies ordinary memory, and the parent
    // would never see the child's count change.
    auto* written = static_cast<std::atomic<long>*>(
        ::mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(written, MAP_FAILED);
    new (written) std::atomic<long>(0);

    for (int round = 0; round < 20; ++round) {
        const long start = written->load();
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The child never leaves this loop; only the kill ends it, so it cannot run on into
            // the parent's checks.
            for (long i = 0;; ++i) {
                const std::string key = "Key" + std::to_string(i % kKeys);
                // The first 16 writes put b over the starting a, the next 16 put a back, and so
                // on, so the content keeps changing.
                WritePrivateProfileString("S", key.c_str(), valueOf((i / kKeys) % 2 ? 'a' : 'b').c_str(),
                                          "CONTROL.INI");
                written->fetch_add(1);
            }
        }
        // Let it get a different number of writes done each round, then kill it a different
        // time after its last completed write, so that the kill falls at all stages of a write.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Round 0 waits for 1 completed write and round 19 for 20. The deadline keeps a child that
        // makes no progress from hanging the test.
        while (written->load() < start + 1 + round && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::yield();
        }
        // The extra delay grows by 250 microseconds a round, up to 4750 in the last.
        const auto killAt = std::chrono::steady_clock::now() + std::chrono::microseconds(round * 250);
        while (std::chrono::steady_clock::now() < killAt) std::this_thread::yield();
        ::kill(child, SIGKILL);
        int status = 0;
        // The child must be gone before the file is checked, or a running write could change it
        // between two reads.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        // Without this, a child that never wrote would pass, as the untouched file is complete as
        // well.
        EXPECT_GT(written->load(), start) << "the child wrote before it was killed";
        checkComplete();
    }
    ::munmap(written, sizeof(std::atomic<long>));

    // The next write clears away what killed writers left behind.
    ASSERT_TRUE(WritePrivateProfileString("S", "After", "1", "CONTROL.INI"));
    // Only the profile and its lock file may remain; any other name is a leftover of an
    // interrupted write.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "CONTROL.INI" || name == ".profile.lock") << name;
    }
}

// Writers in several processes at once lose no update.
TEST_F(PrivateProfile, WritersOfSeveralProcessesAreSerialised) {
    constexpr int kChildren = 4;
    constexpr int kKeysEach = 25;
    pid_t children[kChildren];
    for (int c = 0; c < kChildren; ++c) {
        // Each child writes keys of its own, such as P2K7, into the same section, so no two
        // processes ever write the same key.
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        // The child leaves through _exit, which skips destructors; a normal return would remove
        // the folder that the others still use.
        if (children[c] == 0) {
            bool ok = true;
            for (int k = 0; k < kKeysEach; ++k) {
                // Not "P" + std::to_string(c): GCC 12 at -O3 warns falsely of an overlapping copy.
                const std::string key =
                    std::string("P").append(std::to_string(c)).append("K").append(std::to_string(k));
                // The write stands before the && so that it still runs after an earlier failure.
                ok = WritePrivateProfileString("S", key.c_str(), "x", "CONTROL.INI") && ok;
            }
            ::_exit(ok ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // The 100 names take at most 6 bytes each with their zeros, so the list fits whole and the
    // count is not cut short.
    char keys[4096];
    GetPrivateProfileString("S", nullptr, "", keys, sizeof keys, "CONTROL.INI");
    int count = 0;
    // Steps over each name and its zero; the extra zero at the end of the list stops the loop.
    for (const char* p = keys; *p; p += std::strlen(p) + 1) ++count;
    // If two writers started from the same old file, the later one would drop the other's key and
    // the count would fall below 100.
    EXPECT_EQ(count, kChildren * kKeysEach);
}

}  // namespace
