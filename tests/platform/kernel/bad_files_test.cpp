// Local files that a careless or hostile user put in place of a configuration, state or account
// file: FIFOs, directories, devices, links, files far too long. Every reader must refuse them at
// once and name the file; a profile write must never lose or leak anything.
#include <sys/stat.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "platform/help/help_file.h"
#include "platform/ipx/net_config.h"
#include "platform/kernel/profile_document.h"
#include "platform/kernel/regular_file.h"
#include "platform/kernel/windows_directory.h"
#include "fileserver/server/accounts.h"
#include "platform/netware/login_state.h"
#include "tests/support/files.h"
#include "tests/support/temp_folder.h"
#include "port_additions.h"
#include "win16/kernel.h"

namespace {

using testsupport::ModeOf;
using testsupport::ReadFile;
using testsupport::TempFolder;
using testsupport::WriteFile;
using dw::kernel::FileReadStatus;

constexpr uid_t kOtherOwner = 4242;

bool IsLink(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Runs `call` with a generous bound. A reader that blocks on a FIFO is released by opening the
// FIFO for writing, so a fault fails the test instead of hanging it.
template <typename Result>
Result Bounded(const std::string& fifo, std::function<Result()> call) {
    auto future = std::async(std::launch::async, std::move(call));
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
        ADD_FAILURE() << "the call blocked on " << fifo;
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    return future.get();
}

// The bad files, each made at `path`; `problem` is what the message must say.
struct BadFile {
    const char* name;
    std::function<void(const TempFolder& dir, const std::string& path)> make;
    FileReadStatus status;
    const char* problem;
    bool needsRoot = false;  // giving a file another owner needs root
};

const std::vector<BadFile>& BadFiles() {
    static const std::vector<BadFile> files = {
        {"FIFO", [](const TempFolder&, const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         FileReadStatus::NotAFile, "is a FIFO, not a file"},
        {"directory", [](const TempFolder&, const std::string& path) { std::filesystem::create_directory(path); },
         FileReadStatus::NotAFile, "is a directory, not a file"},
        {"link to /dev/zero",
         [](const TempFolder&, const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
         FileReadStatus::NotAFile, "/dev/zero", true},
        {"link to a file of another owner",
         [](const TempFolder& dir, const std::string& path) {
             WriteFile(dir.file("shadow"), "root:$y$hash:1:0:99999:7:::\n");
             ::chmod(dir.file("shadow").c_str(), 0640);
             ASSERT_EQ(::chown(dir.file("shadow").c_str(), kOtherOwner, kOtherOwner), 0);
             std::filesystem::create_symlink(dir.file("shadow"), path);
         },
         FileReadStatus::LinkRefused, "a file of another owner", true},
    };
    return files;
}

TEST(RegularFile, ReadsOnlyARegularFileUpToTheBound) {
    TempFolder dir;
    WriteFile(dir.file("plain"), "0123456789");
    const auto whole = dw::kernel::ReadRegularFile(dir.file("plain"), 10);
    EXPECT_TRUE(whole.ok());
    EXPECT_EQ(whole.contents, "0123456789");
    const auto cut = dw::kernel::ReadRegularFile(dir.file("plain"), 4);
    EXPECT_EQ(cut.status, FileReadStatus::TooLarge);
    EXPECT_EQ(cut.contents, "0123");
    EXPECT_NE(cut.problem.find(dir.file("plain")), std::string::npos);
    EXPECT_EQ(dw::kernel::ReadRegularFile(dir.file("none"), 10).status, FileReadStatus::Missing);

    std::filesystem::create_symlink(dir.file("plain"), dir.file("link"));
    EXPECT_TRUE(dw::kernel::ReadRegularFile(dir.file("link"), 10).ok()) << "a link of the file's owner is followed";
    EXPECT_EQ(dw::kernel::ReadRegularFile(dir.file("link"), 10, dw::kernel::LinkRule::Refuse).status,
              FileReadStatus::LinkRefused);
    EXPECT_EQ(dw::kernel::ReadRegularFile("/dev/null", 10).status, FileReadStatus::NotAFile);

    for (const BadFile& bad : BadFiles()) {
        SCOPED_TRACE(bad.name);
        if (bad.needsRoot && ::geteuid() != 0) continue;
        const std::string path = dir.file("bad");
        std::filesystem::remove_all(path);
        bad.make(dir, path);
        const auto read =
            Bounded<dw::kernel::FileRead>(path, [&] { return dw::kernel::ReadRegularFile(path, 1 << 20); });
        EXPECT_EQ(read.status, bad.status);
        EXPECT_TRUE(read.contents.empty());
        EXPECT_NE(read.problem.find(path), std::string::npos) << read.problem;
        EXPECT_NE(read.problem.find(bad.problem), std::string::npos) << read.problem;
    }
}

class BadProfile : public ::testing::Test {
protected:
    void SetUp() override { dw::kernel::SetWindowsDirectory(dir.path()); }
    void TearDown() override { dw::kernel::SetWindowsDirectory(""); }

    std::string Get(const char* section, const char* key, const char* file = "CONTROL.INI") {
        char buffer[64] = {};
        GetPrivateProfileString(section, key, "DEF", buffer, sizeof buffer, file);
        return buffer;
    }
    static std::string LastError() {
        char text[512] = {};
        GetProfileErrorText(text, sizeof text);
        return text;
    }

    TempFolder dir;
};

// Every bad file: reads give the default at once, writes are refused with the file named, and
// the bad file (and whatever a link reaches) is left exactly as it was.
TEST_F(BadProfile, ReadsGiveTheDefaultAndWritesAreRefusedNamingTheFile) {
    for (const BadFile& bad : BadFiles()) {
        SCOPED_TRACE(bad.name);
        if (bad.needsRoot && ::geteuid() != 0) continue;
        const std::string path = dir.file("CONTROL.INI");
        std::filesystem::remove_all(path);
        std::filesystem::remove(dir.file("shadow"));
        bad.make(dir, path);
        const std::string shadowBefore = ReadFile(dir.file("shadow"));

        EXPECT_EQ(Bounded<std::string>(path, [&] { return Get("s", "k"); }), "DEF");
        EXPECT_EQ(Bounded<UINT>(path, [&] { return GetPrivateProfileInt("s", "k", 7, "CONTROL.INI"); }), 7u);
        // The reason is kept per thread: it is asked for on the thread that wrote.
        const auto [written, reason] = Bounded<std::pair<BOOL, std::string>>(path, [&] {
            const BOOL result = WritePrivateProfileString("s", "k", "v", "CONTROL.INI");
            return std::make_pair(result, LastError());
        });
        EXPECT_FALSE(written);
        EXPECT_NE(reason.find(path), std::string::npos) << reason;
        EXPECT_NE(reason.find(bad.problem), std::string::npos) << reason;

        EXPECT_EQ(ReadFile(dir.file("shadow")), shadowBefore) << "a link's target is never written";
        EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)))
            << "nothing replaced the bad file";
    }
}

TEST_F(BadProfile, ALinkOfTheSameOwnerIsWrittenThroughKeepingTheTargetsMode) {
    std::filesystem::create_directory(dir.file("shared"));
    WriteFile(dir.file("shared/real.ini"), "; kept\n[Other]\nA=1\n[s]\nk=old\n");
    ::chmod(dir.file("shared/real.ini").c_str(), 0640);
    std::filesystem::create_symlink(dir.file("shared/real.ini"), dir.file("CONTROL.INI"));

    EXPECT_EQ(Get("s", "k"), "old");
    ASSERT_TRUE(WritePrivateProfileString("s", "k", "new", "CONTROL.INI")) << LastError();
    EXPECT_TRUE(IsLink(dir.file("CONTROL.INI"))) << "the link stays a link";
    EXPECT_EQ(ReadFile(dir.file("shared/real.ini")), "; kept\n[Other]\nA=1\n[s]\nk=new\n");
    EXPECT_EQ(ModeOf(dir.file("shared/real.ini")), 0640u);
    EXPECT_EQ(Get("s", "k"), "new");

    // Both another user's: root writes through and the file stays that user's.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(dir.file("shared/real.ini").c_str(), kOtherOwner, kOtherOwner), 0);
        ASSERT_EQ(::lchown(dir.file("CONTROL.INI").c_str(), kOtherOwner, kOtherOwner), 0);
        ASSERT_TRUE(WritePrivateProfileString("s", "k", "third", "CONTROL.INI")) << LastError();
        struct stat info {};
        ASSERT_EQ(::stat(dir.file("shared/real.ini").c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, kOtherOwner);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
        EXPECT_EQ(Get("s", "k"), "third");
    }

    // A link to nothing is not a way to make a file elsewhere.
    std::filesystem::remove(dir.file("CONTROL.INI"));
    std::filesystem::create_symlink(dir.file("shared/none.ini"), dir.file("CONTROL.INI"));
    EXPECT_FALSE(WritePrivateProfileString("s", "k", "v", "CONTROL.INI"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("shared/none.ini")));
    EXPECT_NE(LastError().find("does not exist"), std::string::npos) << LastError();
}

// A file past the 64 KB bound: its first part reads, the cut last line does not, it is reported
// once, and no write ever changes it (so nothing past the bound is lost).
TEST_F(BadProfile, AFileLongerThanTheBoundIsReadUpToItAndNeverWritten) {
    const std::string path = dir.file("CONTROL.INI");
    std::string text = "[s]\nfirst=1\n";
    // Appended piece by piece: GCC 12 at -O3 takes "literal" + std::string for an overlapping copy
    // (a false -Werror=restrict).
    while (text.size() < dw::kernel::kMaxProfileSize - 8) {
        const std::string number = std::to_string(text.size());
        text.append("k").append(number).append("=v\n");
    }
    text += "cut=123456789\nlast=2\n";  // "cut" straddles the bound
    WriteFile(path, text);

    testing::internal::CaptureStderr();
    EXPECT_EQ(Get("s", "first"), "1");
    EXPECT_EQ(Get("s", "cut"), "DEF") << "half a line is not read as a value";
    EXPECT_EQ(Get("s", "last"), "DEF");
    EXPECT_FALSE(WritePrivateProfileString("s", "first", "2", "CONTROL.INI"));
    EXPECT_FALSE(WritePrivateProfileString("new", "k", "v", "CONTROL.INI"));
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_NE(LastError().find("longer than 65536"), std::string::npos) << LastError();
    EXPECT_EQ(ReadFile(path), text);
    const size_t first = reported.find(path);
    ASSERT_NE(first, std::string::npos) << reported;
    EXPECT_EQ(reported.find(path, first + 1), std::string::npos) << "reported once:\n" << reported;

    // A write that would carry a file past the bound is refused the same way.
    WriteFile(path, "[s]\nk=1\n");
    EXPECT_FALSE(WritePrivateProfileString("s", "big", std::string(70000, 'x').c_str(), "CONTROL.INI"));
    EXPECT_EQ(ReadFile(path), "[s]\nk=1\n");
}

// Many millions of short lines once cost gigabytes per call; now every call reads at most the
// bound, whatever the file's length.
TEST_F(BadProfile, AHugeFileOfShortLinesIsReadWithoutAborting) {
    std::string text = "[Screen Saver.Driftwhorl]\nSound=1\n";
    text.reserve(16 << 20);
    while (text.size() < (16u << 20)) text += "k=v\n";
    WriteFile(dir.file("CONTROL.INI"), text);
    WriteFile(dir.file("NET.CFG"), "[IPX]\nAddress=127.0.0.1\n" + text);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(GetPrivateProfileInt("Screen Saver.Driftwhorl", "Sound", 0, "CONTROL.INI"), 1u);
    }
    std::string problem;
    EXPECT_TRUE(dw::ipx::LoadIpxConfig(&problem).has_value()) << problem;
}

// The other readers of configuration, state and account files, over the same bad files.
TEST_F(BadProfile, TheLoginStateAccountsHelpAndNetCfgReadersRefuseThemToo) {
    for (const BadFile& bad : BadFiles()) {
        SCOPED_TRACE(bad.name);
        if (bad.needsRoot && ::geteuid() != 0) continue;
        for (const char* name : {"NWSHELL.DAT", "accounts", "HELP.HLP", "NET.CFG"}) {
            SCOPED_TRACE(name);
            const std::string path = dir.file(name);
            std::filesystem::remove_all(path);
            std::filesystem::remove(dir.file("shadow"));
            bad.make(dir, path);
            const std::string which = name;
            if (which == "NWSHELL.DAT") {
                EXPECT_FALSE(Bounded<bool>(path, [&] { return dw::netware::ReadLoginState(path).has_value(); }));
            } else if (which == "accounts") {
                std::string problem;
                EXPECT_FALSE(Bounded<bool>(path, [&] {
                    return dw::fileserver::AccountFile::Load(path, &problem).has_value();
                })) << "a bad file is not an empty account list";
                EXPECT_NE(problem.find(path), std::string::npos) << problem;
            } else if (which == "HELP.HLP") {
                EXPECT_FALSE(Bounded<bool>(path, [&] { return dw::help::LoadHelpFile(path).has_value(); }));
            } else {
                std::string problem;
                EXPECT_FALSE(Bounded<bool>(path, [&] { return dw::ipx::LoadIpxConfig(&problem).has_value(); }));
                EXPECT_NE(problem.find(path), std::string::npos) << problem;
                EXPECT_NE(problem.find(bad.problem), std::string::npos) << problem;
            }
            std::filesystem::remove_all(path);
        }
    }
}

// What nwlogin tells the user about NET.CFG: the real problem, not "no IPX address".
TEST_F(BadProfile, NetCfgProblemsAreNamedForWhatTheyAre) {
    const std::string path = dir.file("NET.CFG");
    struct Case {
        const char* name;
        const char* text;  // nullptr: no file
        const char* problem;
    };
    const Case cases[] = {
        {"missing", nullptr, "does not exist"},
        {"garbage",
         "\x7f"
         "ELF\x01\x02 binary junk\n",
         "has no [IPX] section"},
        {"no address", "[IPX]\nPort=213\n", "no IPX address is set ([IPX] Address)"},
        {"bad address", "[IPX]\nAddress=10.0.0.300\n", "[IPX] Address \"10.0.0.300\""},
        {"bad port", "[IPX]\nAddress=127.0.0.1\nPort=70000\n", "[IPX] Port \"70000\""},
        {"bad broadcast", "[IPX]\nAddress=127.0.0.1\nBroadcast=x\n", "[IPX] Broadcast \"x\""},
        {"bad network", "[IPX]\nAddress=127.0.0.1\nNetwork=zz\n", "[IPX] Network \"zz\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(path);
        if (c.text) WriteFile(path, c.text);
        std::string problem;
        EXPECT_FALSE(dw::ipx::LoadIpxConfig(&problem).has_value());
        EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
    }
}

}  // namespace
