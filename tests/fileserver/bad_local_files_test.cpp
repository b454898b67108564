// The workstation tools and the server over bad local files: a FIFO, a directory or garbage in
// place of NET.CFG, the login state or the accounts file ends the program at once with a message
// that names the file and what is wrong with it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/programs.h"

namespace {

using nwtest::ProgramPath;
using testsupport::WriteFile;
using nwtest::RunProgram;

struct Case {
    const char* name;
    const char* file;  // in the Windows directory, or the accounts file
    std::function<void(const std::string& path)> make;
    std::vector<std::string> arguments;  // {program, ...}; "@" is the file's path
    const char* said;                    // on standard error
};

TEST(BadLocalFiles, EndTheProgramAtOnceNamingTheFile) {
    const auto fifo = [](const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); };
    const auto directory = [](const std::string& path) { std::filesystem::create_directory(path); };
    const std::vector<Case> cases = {
        {"NET.CFG is a FIFO", "NET.CFG", fifo, {"nwlogin", "FS/JSMITH"}, "NET.CFG is a FIFO, not a file"},
        {"NET.CFG is a directory",
         "NET.CFG",
         directory,
         {"nwlogin", "FS/JSMITH"},
         "NET.CFG is a directory, not a file"},
        {"NET.CFG is missing",
         "NET.CFG",
         [](const std::string&) {},
         {"nwlogin", "FS/JSMITH"},
         "NET.CFG does not exist"},
        {"NET.CFG is garbage",
         "NET.CFG",
         [](const std::string& path) {
             WriteFile(path,
                       "\x7f"
                       "ELF\x02\x01\x01 junk\n");
         },
         {"nwlogin", "FS/JSMITH"},
         "has no [IPX] section"},
        {"NET.CFG has a bad port",
         "NET.CFG",
         [](const std::string& path) { WriteFile(path, "[IPX]\nAddress=127.0.0.1\nPort=x\n"); },
         {"nwlogin", "FS/JSMITH"},
         "[IPX] Port \"x\" is not a number"},
        {"the login state is a FIFO", "NWSHELL.DAT", fifo, {"nwlogout"}, "NWSHELL.DAT is a FIFO, not a file"},
        {"the accounts file is a FIFO",
         "accounts",
         fifo,
         {"nwserver", "--accounts", "@", "--add-user", "JSmith"},
         "accounts is a FIFO, not a file"},
        {"the accounts file is a directory",
         "accounts",
         directory,
         {"nwserver", "--accounts", "@", "--add-user", "JSmith"},
         "accounts is a directory, not a file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempFolder dir;
        const std::string path = dir.path() + "/" + c.file;
        c.make(path);
        std::vector<std::string> arguments;
        for (const std::string& argument : c.arguments) arguments.push_back(argument == "@" ? path : argument);
        arguments[0] = ProgramPath(arguments[0]);
        const auto result = RunProgram(dir, arguments, {{"DW_WINDIR", dir.path()}}, "secret\nsecret\n");
        EXPECT_EQ(result.exitCode, 1) << "-1: the program did not end\n" << result.err;
        EXPECT_NE(result.err.find(c.said), std::string::npos) << result.err;
    }
}

}  // namespace
