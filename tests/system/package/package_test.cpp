// The Debian package as a user gets it: made with cpack, unpacked into an empty root with
// dpkg -x, and its programs run from there with the source and build trees out of reach
// (hidden under empty file systems in a mount namespace of their own, from / as working
// directory): a file server, a login, a headless saver, and a simulated desktop that sees it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/desk_login.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_for.h"
#include "tests/support/programs.h"
#include "tests/support/nwtest.h"

namespace {

namespace fs = std::filesystem;
using nwtest::Program;
using nwtest::ProgramResult;

constexpr int kBound = 30000;
const char* const kPrograms[] = {"driftwhorl", "nwserver", "nwlogin", "nwlogout", "dwpeersim"};

using testsupport::ReadFile;
using testsupport::Which;

class Package : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (const char* tool : {"dpkg-deb", "dpkg-shlibdeps", "unshare", "man"})
            if (Which(tool).empty()) skip_ = std::string(tool) + " is not installed";
        if (!skip_.empty()) return;
        work_ = std::make_unique<testsupport::TempFolder>();
        // The package of the build this test belongs to; cpack installs it into a staging folder.
        ProgramResult made = Program(*work_,
                                     {DW_CPACK, "--config", std::string(DW_BUILD_DIR) + "/CPackConfig.cmake", "-G",
                                      "DEB", "-B", work_->file("out")},
                                     {})
                                 .wait(600000);
        if (made.exitCode != 0) {
            problem_ = "cpack failed:\n" + made.out + made.err;
            return;
        }
        for (const auto& entry : fs::directory_iterator(work_->file("out")))
            if (entry.path().extension() == ".deb") deb_ = entry.path().string();
        if (deb_.empty()) {
            problem_ = "cpack made no .deb:\n" + made.out;
            return;
        }
        root_ = work_->file("root");
        ProgramResult unpacked = Program(*work_, {Which("dpkg-deb"), "-x", deb_, root_}, {}).wait(kBound);
        if (unpacked.exitCode != 0) problem_ = "dpkg-deb -x failed: " + unpacked.err;
        // Whether this process may make a mount namespace (root, as in CI).
        hide_ = Program(*work_, {Which("unshare"), "--mount", "--propagation", "private", "true"}, {})
                    .wait(kBound)
                    .exitCode == 0;
    }
    static void TearDownTestSuite() { work_.reset(); }

    void SetUp() override {
        if (!skip_.empty()) GTEST_SKIP() << skip_ << "; the package test needs it";
        ASSERT_TRUE(problem_.empty()) << problem_;
    }

    static std::string Installed(const std::string& relative) { return root_ + DW_INSTALL_PREFIX + "/" + relative; }
    static std::string InstalledProgram(const std::string& name) {
        return Installed(std::string(DW_INSTALL_BINDIR) + "/" + name);
    }

    // The command line that runs `argv` from / with the build and source trees hidden under
    // empty read-only file systems (or, where no mount namespace can be made, from / only).
    static std::vector<std::string> Unreachable(std::vector<std::string> argv) {
        if (!hide_) {
            argv.insert(argv.begin(), {"/bin/sh", "-c", "cd / && exec \"$@\"", "sh"});
            return argv;
        }
        argv.insert(
            argv.begin(),
            {Which("unshare"), "--mount", "--propagation", "private", "/bin/sh", "-c",
             "for d in \"$1\" \"$2\"; do if [ -d \"$d\" ]; then mount -t tmpfs -o ro,size=4k none \"$d\" || exit 99; fi; done; "
             "shift 2; cd / && exec \"$@\"",
             "sh", DW_BUILD_DIR, DW_SOURCE_DIR});
        return argv;
    }
    // Runs an installed program that way, with the environment of a desktop that has no display.
    std::unique_ptr<Program> Start(const std::string& name, std::vector<std::string> args,
                                   std::map<std::string, std::string> env = {}, const std::string& input = "") {
        args.insert(args.begin(), InstalledProgram(name));
        env.insert({{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"DW_VIDEO", "headless"}});
        return std::make_unique<Program>(dir_, Unreachable(std::move(args)), env, input);
    }
    ProgramResult Run(const std::string& name, std::vector<std::string> args,
                      std::map<std::string, std::string> env = {}, const std::string& input = "") {
        return Start(name, std::move(args), std::move(env), input)->wait(kBound);
    }

    static inline std::string skip_, problem_, deb_, root_;
    static inline bool hide_ = false;
    static inline std::unique_ptr<testsupport::TempFolder> work_;
    testsupport::TempFolder dir_;
};

TEST_F(Package, DependsOnTheLibrariesItsProgramsLoadAndHoldsTheWholeLayout) {
    ProgramResult depends = Program(dir_, {Which("dpkg-deb"), "-f", deb_, "Depends"}, {}).wait(kBound);
    ASSERT_EQ(depends.exitCode, 0) << depends.err;
    // Found by dpkg-shlibdeps from the programs' shared libraries, with versions; the fonts are
    // data, named by hand.
    for (const char* library :
         {"libc6 (>=", "libstdc++6 (>=", "libsdl2-2.0-0 (>=", "libfreetype6 (>=", "libpng16-16 (>=", "libcrypt1 (>=",
          "libssl3 (>=", "fonts-liberation | fonts-dejavu-core"})
        EXPECT_NE(depends.out.find(library), std::string::npos) << library << " missing from: " << depends.out;

    std::set<std::string> files = {"share/driftwhorl/control.hlp",
                                   "share/man/man6/driftwhorl.6",
                                   "share/man/man8/nwserver.8",
                                   "share/man/man1/nwlogin.1",
                                   "share/man/man1/nwlogout.1",
                                   "lib/systemd/system/nwserver.service",
                                   "share/doc/driftwhorl/examples/nwserver.default"};
    for (const char* program : kPrograms) files.insert(std::string(DW_INSTALL_BINDIR) + "/" + program);
    // Every manual page of the source, in its section; the framework's entry where there is one.
    for (const auto& page : fs::directory_iterator(std::string(DW_SOURCE_DIR) + "/man")) {
        const std::string name = page.path().filename().string();
        files.insert("share/man/man" + name.substr(name.size() - 1) + "/" + name);
    }
    if (fs::exists(std::string(DW_SOURCE_DIR) + "/dist/driftwhorl.xml"))
        files.insert("share/xscreensaver/config/driftwhorl.xml");
    for (const std::string& file : files) EXPECT_TRUE(fs::is_regular_file(Installed(file))) << file;

    // The manual pages format without a warning.
    for (const std::string& page : files) {
        if (page.rfind("share/man/", 0) != 0) continue;
        ProgramResult formatted =
            Program(dir_, {Which("man"), "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", Installed(page)},
                    {{"LC_ALL", "C.UTF-8"}, {"MANROFFSEQ", ""}, {"MANWIDTH", "80"}})
                .wait(kBound);
        EXPECT_EQ(formatted.exitCode, 0) << page;
        EXPECT_EQ(formatted.err, "") << page;
    }

    const std::string unit = ReadFile(Installed("lib/systemd/system/nwserver.service"));
    EXPECT_NE(unit.find(std::string("ExecStart=") + DW_INSTALL_PREFIX + "/" + DW_INSTALL_BINDIR + "/nwserver "),
              std::string::npos)
        << "the unit runs the installed server:\n"
        << unit;
    for (const char* line : {"DynamicUser=yes", "StateDirectory=nwserver", "ProtectSystem=strict", "EnvironmentFile="})
        EXPECT_NE(unit.find(line), std::string::npos) << line;
}

TEST_F(Package, EveryProgramAnswersVersionAndHelpFromTheUnpackedRoot) {
    if (hide_) {
        ProgramResult hidden =
            Program(dir_,
                    Unreachable({"/bin/sh", "-c", "test ! -e \"$0\"", std::string(DW_SOURCE_DIR) + "/CMakeLists.txt"}),
                    {})
                .wait(kBound);
        ASSERT_EQ(hidden.exitCode, 0) << "the source tree is still reachable: " << hidden.err;
    }
    if (fs::exists(InstalledProgram("dwdesk"))) {
        ProgramResult version = Run("dwdesk", {"--version"});
        EXPECT_EQ(version.out, std::string("dwdesk ") + DW_VERSION + "\n") << version.err;
    }
    for (const char* program : kPrograms) {
        ProgramResult version = Run(program, {"--version"});
        EXPECT_EQ(version.exitCode, 0) << program << ": " << version.err;
        EXPECT_EQ(version.out, std::string(program) + " " + DW_VERSION + "\n");
        EXPECT_EQ(version.err, "") << program;
        if (std::string(program) == "driftwhorl") continue;  // any other text opens its setup dialog
        ProgramResult help = Run(program, {"--help"});
        EXPECT_EQ(help.exitCode, 0) << program;
        EXPECT_EQ(help.out.rfind("Usage: " + std::string(program), 0), 0u) << program << ": " << help.out;
        ProgramResult wrong = Run(program, {"--no-such-option"});
        EXPECT_EQ(wrong.exitCode, 2) << program;
        EXPECT_NE(wrong.err.find("Usage: "), std::string::npos) << program << ": " << wrong.err;
        EXPECT_EQ(wrong.out, "") << program;
    }
}

TEST_F(Package, AServerALoginAndAHeadlessSaverRunFromTheUnpackedRootAlone) {
    const std::string accounts = dir_.file("accounts");
    for (const char* name : {"Robin", "Wren"})
        ASSERT_EQ(
            Run("nwserver", {"--accounts", accounts, "--add-user", name}, {}, std::string(name) + "-passwd\n").exitCode,
            0);
    const std::string port = std::to_string(nwtest::TestPort(3));
    auto server = Start("nwserver", {"--name", "PKGFS", "--address", "127.0.42.1", "--port", port, "--network",
                                     "0000BEEF", "--accounts", accounts, "--state", dir_.file("server-state")});

    const std::string windows = dir_.file("desk");
    fs::create_directory(windows);
    testsupport::WriteNetCfg(windows, "127.0.42.2", static_cast<uint16_t>(std::stoi(port)), "0000BEEF",
                             "PreferredServer=PKGFS\nServerAddress=127.0.42.1\n");
    ProgramResult login;
    ASSERT_TRUE(testsupport::WaitFor(
        [&] {
            return (login = Run("nwlogin", {"PKGFS/robin"}, {{"DW_WINDIR", windows}}, "Robin-passwd\n")).exitCode == 0;
        },
        kBound))
        << login.out << login.err;

    const std::string snapshot = dir_.file("saver.png");
    auto saver =
        Start("driftwhorl", {"/s"}, {{"DW_WINDIR", windows}, {"DW_SCREEN", "320x240"}, {"DW_SNAPSHOT", snapshot}});
    const std::string credentials = dir_.file("credentials");
    std::ofstream(credentials) << "Wren Wren-passwd\n";
    ::chmod(credentials.c_str(), 0600);
    // A simulated desktop's network check is answered by the saver, by its login name.
    ProgramResult query;
    EXPECT_TRUE(testsupport::WaitFor(
        [&] {
            query = Run("dwpeersim", {"--server", "PKGFS", "--server-address", "127.0.42.1", "--port", port,
                                      "--network", "0000BEEF", "--base", "127.0.42.3", "--credentials", credentials,
                                      "--query", "--expect", "2", "--wait", "2000"});
            return query.out.find("label=\"Robin") != std::string::npos;
        },
        kBound))
        << query.out << query.err;
    EXPECT_TRUE(testsupport::WaitFor([&] { return fs::exists(snapshot) && fs::file_size(snapshot) > 0; }, kBound));

    saver->signal(SIGTERM);
    EXPECT_EQ(saver->wait(kBound).exitCode, 0);
    ProgramResult logout = Run("nwlogout", {}, {{"DW_WINDIR", windows}});
    EXPECT_EQ(logout.exitCode, 0) << logout.err;
    server->signal(SIGTERM);
    ProgramResult stopped = server->wait(kBound);
    EXPECT_EQ(stopped.exitCode, 0) << stopped.err;
}

}  // namespace
