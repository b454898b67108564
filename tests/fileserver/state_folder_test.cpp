// nwserver's state folder as another user may have left it: a folder of theirs with a planted
// key, a folder or file others may write, a FIFO in place of the key, a connections file linked
// to a device. The server refuses to start, naming what is wrong, and reads nothing of it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "tests/support/files.h"
#include "tests/support/programs.h"

namespace {

using nwtest::ProgramPath;
using testsupport::WriteFile;

constexpr uid_t kNobody = 65534;
const char* const kKey = "0101010101010101010101010101010101010101010101010101010101010101\n";

struct Case {
    const char* name;
    std::function<void(const std::string& state)> make;
    const char* said;  // on standard error, after the state folder's path
    bool asRoot;       // needs root to make (a file of another user)
};

void Chown(const std::string& path, uid_t user) { ASSERT_EQ(::lchown(path.c_str(), user, user), 0) << path; }

TEST(StateFolder, AFolderOrFileNotTheServersOwnIsRefusedNamingIt) {
    const auto folder = [](const std::string& state, mode_t mode) {
        ASSERT_EQ(::mkdir(state.c_str(), 0700), 0);
        ASSERT_EQ(::chmod(state.c_str(), mode), 0);
    };
    const std::vector<Case> cases = {
        {"another user's folder with a planted key",
         [&](const std::string& state) {
             folder(state, 0700);
             WriteFile(state + "/server.key", kKey);
             Chown(state + "/server.key", kNobody);
             Chown(state, kNobody);
         },
         " belongs to user 65534, not to the server's user", true},
        {"a folder others may write", [&](const std::string& state) { folder(state, 0777); },
         " is writable by others (mode 0777)", false},
        {"a folder that is a file", [&](const std::string& state) { WriteFile(state, "x"); },
         " is a file, not a folder", false},
        {"a planted key of another user",
         [&](const std::string& state) {
             folder(state, 0700);
             WriteFile(state + "/server.key", kKey);
             Chown(state + "/server.key", kNobody);
         },
         "/server.key belongs to user 65534", true},
        {"a key others may read",
         [&](const std::string& state) {
             folder(state, 0700);
             WriteFile(state + "/server.key", kKey);
             ASSERT_EQ(::chmod((state + "/server.key").c_str(), 0644), 0);
         },
         "/server.key is open to others (mode 0644)", false},
        {"a FIFO as the key",
         [&](const std::string& state) {
             folder(state, 0700);
             ASSERT_EQ(::mkfifo((state + "/server.key").c_str(), 0600), 0);
         },
         "/server.key is a FIFO, not a file", false},
        {"the connections linked to /dev/zero",
         [&](const std::string& state) {
             folder(state, 0700);
             std::filesystem::create_symlink("/dev/zero", state + "/connections");
         },
         "/connections is a symbolic link; it is not followed", false},
        {"a connections file others may write",
         [&](const std::string& state) {
             folder(state, 0700);
             WriteFile(state + "/connections", "");
             ASSERT_EQ(::chmod((state + "/connections").c_str(), 0666), 0);
         },
         "/connections is writable by others (mode 0666)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.asRoot && ::geteuid() != 0) continue;  // files of another user need root to make
        testsupport::TempFolder dir;
        const std::string state = dir.file("state");
        c.make(state);
        const auto run =
            nwtest::RunProgram(dir, {ProgramPath("nwserver"), "--name", "FS7", "--address", "127.0.0.17", "--port",
                                     "21397", "--accounts", dir.file("accounts"), "--state", state});
        EXPECT_EQ(run.exitCode, 1) << "-1: the server did not end\n" << run.err;
        EXPECT_NE(run.err.find(state + c.said), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("started"), std::string::npos) << run.err;
    }
}

}  // namespace
