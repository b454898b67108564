// The Debian packages as a user gets them: made with cpack (nwserver, driftwhorl,
// driftwhorl-tools), checked with lintian, unpacked into an empty root with dpkg -x, and their
// programs run from there with the source and build trees out of reach (hidden under empty file
// systems in a mount namespace of their own, from / as working directory): a file server, a
// login, a headless saver, and a simulated desktop that sees it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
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
const char* const kPackages[] = {"nwserver", "driftwhorl", "driftwhorl-tools"};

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
        for (const auto& entry : fs::directory_iterator(work_->file("out"))) {
            if (entry.path().extension() != ".deb") continue;
            ProgramResult name =
                Program(*work_, {Which("dpkg-deb"), "-f", entry.path().string(), "Package"}, {}).wait(kBound);
            debs_[name.out.substr(0, name.out.find('\n'))] = entry.path().string();
        }
        for (const char* package : kPackages) {
            if (!debs_.count(package)) {
                problem_ = std::string("cpack made no package ") + package + ":\n" + made.out;
                return;
            }
        }
        // Every package into the root the programs run from, and each into a folder of its own,
        // for what it holds.
        root_ = work_->file("root");
        for (const auto& [package, deb] : debs_) {
            for (const std::string& into : {root_, work_->file("only-" + package)}) {
                ProgramResult unpacked = Program(*work_, {Which("dpkg-deb"), "-x", deb, into}, {}).wait(kBound);
                if (unpacked.exitCode != 0) problem_ = "dpkg-deb -x " + deb + " failed: " + unpacked.err;
            }
        }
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
    // A file of one package alone, relative to the prefix.
    static std::string InPackage(const std::string& package, const std::string& relative) {
        return work_->file("only-" + package) + DW_INSTALL_PREFIX + "/" + relative;
    }
    static std::string Field(const std::string& package, const std::string& field) {
        return Program(*work_, {Which("dpkg-deb"), "-f", debs_.at(package), field}, {}).wait(kBound).out;
    }
    // A control file of a package (conffiles, postinst, ...), empty when it has none.
    static std::string ControlFile(const std::string& package, const std::string& name) {
        return Program(*work_, {Which("dpkg-deb"), "-I", debs_.at(package), name}, {}).wait(kBound).out;
    }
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

    static inline std::string skip_, problem_, root_;
    static inline std::map<std::string, std::string> debs_;  // package name: its .deb
    static inline bool hide_ = false;
    static inline std::unique_ptr<testsupport::TempFolder> work_;
    testsupport::TempFolder dir_;
};

// Each package depends on the libraries its own programs load (found by dpkg-shlibdeps, with
// versions), and on nothing of another's: the file server pulls no SDL, X or fonts.
TEST_F(Package, EachPackageDependsOnWhatItsProgramsLoadAndNoMore) {
    struct Case {
        const char* package;
        std::vector<const char*> needed, foreign;
    };
    const Case cases[] = {
        {"nwserver",
         {"libc6 (>=", "libstdc++6 (>=", "libcrypt1 (>=", "libssl3 (>="},
         {"libsdl2", "libx11", "libxss", "libfreetype", "libpng", "fonts-"}},
        {"driftwhorl",
         {"libc6 (>=", "libstdc++6 (>=", "libsdl2-2.0-0 (>=", "libfreetype6 (>=", "libpng16-16 (>=", "libssl3 (>=",
          "fonts-liberation | fonts-dejavu-core"},
         {}},
        {"driftwhorl-tools", {"libc6 (>=", "libstdc++6 (>="}, {"libsdl2", "libx11", "fonts-"}},
    };
    for (const Case& c : cases) {
        const std::string depends = Field(c.package, "Depends");
        for (const char* library : c.needed)
            EXPECT_NE(depends.find(library), std::string::npos)
                << c.package << ": " << library << " missing from: " << depends;
        for (const char* library : c.foreign)
            EXPECT_EQ(depends.find(library), std::string::npos)
                << c.package << " needs no " << library << ": " << depends;
        EXPECT_EQ(Field(c.package, "Version"), std::string(DW_VERSION) + "\n") << c.package;
    }
}

// lintian, as an archive runs it, pedantic: no error and no warning in any package (its lines
// name the package: "E: nwserver: tag ...").
TEST_F(Package, EveryPackageIsLintianClean) {
    if (Which("lintian").empty()) GTEST_SKIP() << "lintian is not installed (scripts/setup installs it)";
    std::vector<std::string> command = {Which("lintian"), "--pedantic", "--tag-display-limit", "0"};
    for (const auto& [package, deb] : debs_) command.push_back(deb);
    ProgramResult checked = Program(dir_, command, {}).wait(600000);
    ASSERT_NE(checked.exitCode, -1) << "lintian did not end";
    std::istringstream lines(checked.out + checked.err);
    std::string faults;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) faults += line + "\n";
    EXPECT_EQ(faults, "") << checked.out << checked.err;
}

TEST_F(Package, EachPackageHoldsItsPartOfTheLayout) {
    std::map<std::string, std::set<std::string>> files = {
        {"nwserver",
         {"bin/nwserver", "share/man/man8/nwserver.8.gz", "lib/systemd/system/nwserver.service",
          "share/doc/nwserver/copyright", "share/doc/nwserver/changelog.gz"}},
        {"driftwhorl",
         {"bin/driftwhorl", "bin/nwlogin", "bin/nwlogout", "share/driftwhorl/control.hlp",
          "share/man/man6/driftwhorl.6.gz", "share/man/man1/nwlogin.1.gz", "share/man/man1/nwlogout.1.gz",
          "share/doc/driftwhorl/copyright", "share/doc/driftwhorl/changelog.gz"}},
        {"driftwhorl-tools",
         {"bin/dwpeersim", "share/man/man1/dwpeersim.1.gz", "share/doc/driftwhorl-tools/copyright",
          "share/doc/driftwhorl-tools/changelog.gz"}},
    };
    if (fs::exists(std::string(DW_BUILD_DIR) + "/dwdesk")) {
        files["driftwhorl"].insert({"bin/dwdesk", "share/man/man1/dwdesk.1.gz"});
    }
    if (fs::exists(std::string(DW_SOURCE_DIR) + "/dist/driftwhorl.xml"))
        files["driftwhorl"].insert("share/xscreensaver/config/driftwhorl.xml");
    // Every manual page of the source is in one of the packages, compressed.
    for (const auto& page : fs::directory_iterator(std::string(DW_SOURCE_DIR) + "/man")) {
        const std::string name = page.path().filename().string();
        const std::string installed = "share/man/man" + name.substr(name.size() - 1) + "/" + name + ".gz";
        EXPECT_TRUE(fs::is_regular_file(Installed(installed))) << installed;
        EXPECT_FALSE(fs::exists(Installed(installed.substr(0, installed.size() - 3)))) << "uncompressed " << name;
    }
    for (const auto& [package, held] : files) {
        for (const std::string& file : held) {
            EXPECT_TRUE(fs::is_regular_file(InPackage(package, file))) << package << ": " << file;
            for (const auto& other : files) {
                if (other.first == package) continue;
                EXPECT_FALSE(fs::exists(InPackage(other.first, file))) << other.first << " also holds " << file;
            }
        }
    }
    // The licence, as the copyright file of every package; the changelog's newest entry is this version.
    const std::string licence = ReadFile(std::string(DW_SOURCE_DIR) + "/LICENSE");
    EXPECT_NE(licence.find("Copyright (c) 2026 The Driftwhorl developers"), std::string::npos);
    for (const char* package : kPackages) {
        const std::string copyright = ReadFile(InPackage(package, std::string("share/doc/") + package + "/copyright"));
        EXPECT_EQ(copyright.rfind("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/", 0), 0u);
        EXPECT_NE(copyright.find("License: Expat"), std::string::npos);
    }
    ProgramResult changelog = Program(dir_,
                                      {"/bin/sh", "-c", "gzip -dc \"$0\" | head -1",
                                       InPackage("nwserver", "share/doc/nwserver/changelog.gz")},
                                      {})
                                  .wait(kBound);
    EXPECT_EQ(changelog.out.rfind(std::string("driftwhorl (") + DW_VERSION + ") ", 0), 0u) << changelog.out;

    // The manual pages format without a warning.
    for (const auto& [package, held] : files) {
        for (const std::string& page : held) {
            if (page.rfind("share/man/", 0) != 0) continue;
            ProgramResult formatted =
                Program(dir_,
                        {Which("man"), "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", InPackage(package, page)},
                        {{"LC_ALL", "C.UTF-8"}, {"MANROFFSEQ", ""}, {"MANWIDTH", "80"}})
                    .wait(kBound);
            EXPECT_EQ(formatted.exitCode, 0) << page;
            EXPECT_EQ(formatted.err, "") << page;
        }
    }
}

// The server's service: the unit runs the installed program with the settings file the package
// holds as a conffile; the package's scripts reload systemd, stop the service on removal and
// remove its state on purge.
TEST_F(Package, TheServerPackageCarriesItsServiceSettingsAndScripts) {
    const std::string settings = std::string(DW_INSTALL_FULL_SYSCONFDIR) + "/default/nwserver";
    const std::string unit = ReadFile(InPackage("nwserver", "lib/systemd/system/nwserver.service"));
    EXPECT_NE(unit.find(std::string("ExecStart=") + DW_INSTALL_PREFIX + "/" + DW_INSTALL_BINDIR + "/nwserver "),
              std::string::npos)
        << "the unit runs the installed server:\n"
        << unit;
    for (const std::string& line : {std::string("EnvironmentFile=") + settings, std::string("DynamicUser=yes"),
                                    std::string("StateDirectory=nwserver"), std::string("ProtectSystem=strict"),
                                    std::string("RestartPreventExitStatus=2")})
        EXPECT_NE(unit.find(line), std::string::npos) << line;
    EXPECT_TRUE(fs::is_regular_file(work_->file("only-nwserver") + settings)) << settings;
    EXPECT_EQ(ControlFile("nwserver", "conffiles"), settings + "\n");

    const std::string postinst = ControlFile("nwserver", "postinst"), prerm = ControlFile("nwserver", "prerm"),
                      postrm = ControlFile("nwserver", "postrm");
    EXPECT_NE(postinst.find("daemon-reload"), std::string::npos) << postinst;
    EXPECT_NE(prerm.find("deb-systemd-invoke stop nwserver.service"), std::string::npos) << prerm;
    EXPECT_NE(postrm.find("daemon-reload"), std::string::npos) << postrm;
    EXPECT_NE(postrm.find("rm -rf /var/lib/nwserver /var/lib/private/nwserver"), std::string::npos) << postrm;
    for (const std::string& script : {postinst, prerm, postrm}) {
        ProgramResult parsed = Program(dir_, {"/bin/sh", "-n"}, {}, script).wait(kBound);
        EXPECT_EQ(parsed.exitCode, 0) << parsed.err << script;
    }
    // The desktop's and the tools' packages have no service and no scripts.
    for (const char* package : {"driftwhorl", "driftwhorl-tools"}) {
        EXPECT_FALSE(fs::exists(InPackage(package, "lib/systemd/system/nwserver.service"))) << package;
        EXPECT_EQ(ControlFile(package, "postinst"), "") << package;
    }
}

// The server's scripts as dpkg runs them, in a mount namespace of their own with empty /var/lib
// and /run (a running systemd's /run/systemd/system made there) and systemd's helpers replaced by
// recorders: installing enables and starts the service, an upgrade restarts it, removing stops,
// masks and keeps the state, purging removes the enabling and the state.
TEST_F(Package, TheServerScriptsStartStopAndPurgeTheService) {
    if (!hide_) GTEST_SKIP() << "no mount namespace can be made here";
    const std::string bin = dir_.file("bin"), calls = dir_.file("calls");
    fs::create_directory(bin);
    for (const char* helper : {"deb-systemd-helper", "deb-systemd-invoke", "systemctl"}) {
        const std::string path = bin + "/" + helper;
        std::ofstream(path) << "#!/bin/sh\necho \"" << helper << " $*\" >> \"" << calls << "\"\n";
        fs::permissions(path, fs::perms::owner_all);
    }
    for (const char* script : {"postinst", "prerm", "postrm"})
        std::ofstream(dir_.file(script)) << ControlFile("nwserver", script);
    // Each step, then what is left of the state: "state" while it is there.
    const std::string steps =
        "mount -t tmpfs none /var/lib && mount -t tmpfs none /run && mkdir -p /run/systemd/system "
        "/var/lib/private/nwserver && ln -s private/nwserver /var/lib/nwserver && touch /var/lib/nwserver/accounts "
        "&& cd \"$0\" && for step in 'postinst configure' 'postinst configure 1.0.0' 'prerm remove' "
        "'postrm remove' 'postrm purge'; do set -- $step; sh \"$@\" || exit 1; echo \"== $step\" >> calls; "
        "if [ -e /var/lib/nwserver/accounts ] && [ -d /var/lib/private/nwserver ]; then echo state >> calls; fi; done";
    ProgramResult ran =
        Program(dir_, {Which("unshare"), "--mount", "--propagation", "private", "/bin/sh", "-c", steps, dir_.path()},
                {{"PATH", bin + ":/usr/bin:/bin"}})
            .wait(kBound);
    ASSERT_EQ(ran.exitCode, 0) << ran.err;
    EXPECT_EQ(ReadFile(calls),
              "deb-systemd-helper unmask nwserver.service\n"
              "deb-systemd-helper --quiet was-enabled nwserver.service\n"
              "deb-systemd-helper enable nwserver.service\n"
              "systemctl --system daemon-reload\n"
              "deb-systemd-invoke start nwserver.service\n"
              "== postinst configure\nstate\n"
              "deb-systemd-helper unmask nwserver.service\n"
              "deb-systemd-helper --quiet was-enabled nwserver.service\n"
              "deb-systemd-helper enable nwserver.service\n"
              "systemctl --system daemon-reload\n"
              "deb-systemd-invoke restart nwserver.service\n"
              "== postinst configure 1.0.0\nstate\n"
              "deb-systemd-invoke stop nwserver.service\n"
              "== prerm remove\nstate\n"
              "systemctl --system daemon-reload\n"
              "deb-systemd-helper mask nwserver.service\n"
              "== postrm remove\nstate\n"
              "systemctl --system daemon-reload\n"
              "deb-systemd-helper purge nwserver.service\n"
              "deb-systemd-helper unmask nwserver.service\n"
              "== postrm purge\n");
}

// The settings file as installed leaves the name and the address to be set: the unit's start
// condition then says what to set and the start is skipped (no failure, so no restart loop);
// once they are set, it lets the server start.
TEST_F(Package, AnUnconfiguredServiceSaysWhatToSetAndDoesNotStart) {
    const std::string unit = ReadFile(InPackage("nwserver", "lib/systemd/system/nwserver.service"));
    const size_t line = unit.find("\nExecCondition=/bin/sh -c '");
    ASSERT_NE(line, std::string::npos) << unit;
    const size_t open = unit.find('\'', line), close = unit.find("'\n", open + 1);
    ASSERT_NE(close, std::string::npos);
    std::string condition = unit.substr(open + 1, close - open - 1);
    for (size_t at; (at = condition.find("$$")) != std::string::npos;) condition.erase(at, 1);  // systemd's $$ is $

    // The variables as systemd reads them from the installed settings file.
    std::map<std::string, std::string> env;
    std::istringstream settings(
        ReadFile(work_->file("only-nwserver") + std::string(DW_INSTALL_FULL_SYSCONFDIR) + "/default/nwserver"));
    for (std::string text; std::getline(settings, text);)
        if (!text.empty() && text[0] != '#' && text.find('=') != std::string::npos)
            env[text.substr(0, text.find('='))] = text.substr(text.find('=') + 1);
    ASSERT_EQ(env.count("NWSERVER_NAME"), 1u);
    ProgramResult unconfigured = Program(dir_, {"/bin/sh", "-c", condition}, env).wait(kBound);
    EXPECT_GE(unconfigured.exitCode, 1);
    EXPECT_LE(unconfigured.exitCode, 254) << "1 to 254 skips the start without failing it";
    EXPECT_NE(unconfigured.err.find("set NWSERVER_NAME and NWSERVER_ADDRESS in"), std::string::npos)
        << unconfigured.err;

    env["NWSERVER_NAME"] = "PKGFS";
    env["NWSERVER_ADDRESS"] = "127.0.42.1";
    ProgramResult configured = Program(dir_, {"/bin/sh", "-c", condition}, env).wait(kBound);
    EXPECT_EQ(configured.exitCode, 0) << configured.err;
    // The port and network as installed are values the server takes; an emptied one it refuses.
    ProgramResult empty = Run("nwserver", {"--name", "PKGFS", "--address", "127.0.42.1", "--port", env["NWSERVER_PORT"],
                                           "--network", "", "--accounts", dir_.file("accounts")});
    EXPECT_EQ(empty.exitCode, 2);
    EXPECT_NE(empty.err.find("--network has an empty value"), std::string::npos) << empty.err;
}

// `cmake --install --prefix P` writes the unit for P: it runs P's nwserver and reads P's settings.
TEST_F(Package, AnInstallUnderAnotherPrefixGetsAUnitForThatPrefix) {
    const std::string prefix = dir_.file("elsewhere");
    ProgramResult installed =
        Program(dir_, {DW_CMAKE, "--install", DW_BUILD_DIR, "--prefix", prefix, "--component", "nwserver"}, {})
            .wait(120000);
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
    const std::string unit = ReadFile(prefix + "/lib/systemd/system/nwserver.service");
    EXPECT_NE(unit.find("ExecStart=" + prefix + "/" + DW_INSTALL_BINDIR + "/nwserver "), std::string::npos) << unit;
    EXPECT_NE(unit.find("EnvironmentFile=" + prefix + "/etc/default/nwserver\n"), std::string::npos) << unit;
    EXPECT_TRUE(fs::is_regular_file(prefix + "/etc/default/nwserver"));
    EXPECT_TRUE(fs::is_regular_file(prefix + "/" + DW_INSTALL_BINDIR + "/nwserver"));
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

// In a terminal with no display and no DW_VIDEO, the saver's modes and --help say that there is
// no display and how to run without one, and end at once rather than run a window no one sees.
TEST_F(Package, TheSaverWithoutADisplaySaysSoAndEnds) {
    for (const char* argument : {"/s", "/c", "--help"}) {
        ProgramResult run = Run("driftwhorl", {argument}, {{"DW_VIDEO", ""}, {"DW_WINDIR", dir_.file("desk")}});
        EXPECT_EQ(run.exitCode, 2) << argument;
        EXPECT_NE(run.err.find("driftwhorl: no display"), std::string::npos) << argument << ": " << run.err;
        EXPECT_NE(run.err.find("DW_VIDEO=headless"), std::string::npos) << argument << ": " << run.err;
        EXPECT_EQ(run.out, "") << argument;
    }
    EXPECT_FALSE(fs::exists(dir_.file("desk"))) << "nothing is made before it ends";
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
