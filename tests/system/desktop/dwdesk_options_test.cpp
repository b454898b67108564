// dwdesk's command line: the profiles it writes, the savers it lists, and its refusals.
#include <sys/stat.h>

#include "desktop_fixture.h"

namespace desktop {
namespace {

class DwdeskOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access(Program("dwdesk").c_str(), X_OK) != 0) GTEST_SKIP() << "dwdesk is not built";
        windows_ = dir_.file("desk");
        bin_ = dir_.file("bin");
        std::filesystem::create_directory(windows_);
        std::filesystem::create_directory(bin_);
    }
    // Runs dwdesk with `args` (no display, PATH = the test's bin folder, and `env`); exit value
    // and output.
    int Run(std::vector<std::string> args, std::string* out = nullptr, std::map<std::string, std::string> env = {}) {
        args.insert(args.begin(), Program("dwdesk"));
        const std::string path = dir_.file("run" + std::to_string(++runs_) + ".out");
        env.emplace("DW_WINDIR", windows_);
        env.emplace("PATH", bin_);
        Child child(std::move(args), env, path, testsupport::WithoutTestDisplay());
        const int exit = child.waitExit(kBound).value_or(-1);
        if (out) *out = child.output();
        return exit;
    }
    std::string Profile(const std::string& name) { return ReadFile(windows_ + "/" + name); }

    testsupport::TempFolder dir_;
    std::string windows_;
    std::string bin_;
    int runs_ = 0;
};

TEST_F(DwdeskOptionsTest, VersionHelpAndRefusals) {
    std::string out;
    EXPECT_EQ(Run({"--version"}, &out), 0);
    EXPECT_EQ(out, std::string("dwdesk ") + DW_VERSION + "\n");
    EXPECT_EQ(Run({"--help"}, &out), 0);
    EXPECT_NE(out.find("--select PROGRAM"), std::string::npos);
    struct Refusal {
        std::vector<std::string> args;
        const char* says;
    };
    for (const Refusal& r : std::vector<Refusal>{{{"--timeout", "0"}, "from 1 to 32767"},
                                                 {{"--timeout", "32768"}, "from 1 to 32767"},
                                                 {{"--timeout", "10s"}, "from 1 to 32767"},
                                                 {{"--timeout"}, "needs a value"},
                                                 {{"--active", "2"}, "0 or 1"},
                                                 {{"--select", "/nowhere/saver"}, "not a program"},
                                                 {{"--bogus"}, "unknown option"},
                                                 {{"--test", "extra"}, "too many"}}) {
        EXPECT_EQ(Run(r.args, &out), 2) << r.args[0];
        EXPECT_NE(out.find(r.says), std::string::npos) << r.args[0] << ": " << out;
    }
    EXPECT_EQ(Profile("WIN.INI"), "") << "a refused option wrote WIN.INI";
}

TEST_F(DwdeskOptionsTest, TimeoutSelectAndListWriteAndReadTheProfiles) {
    EXPECT_EQ(Run({"--timeout", "300"}), 0);
    EXPECT_NE(Profile("WIN.INI").find("ScreenSaveTimeOut=300"), std::string::npos) << Profile("WIN.INI");

    // The saver in the Windows directory, a copy of it on PATH, and a program that is no saver.
    std::filesystem::copy_file(Program("driftwhorl"), windows_ + "/driftwhorl.scr");
    std::filesystem::copy_file(Program("driftwhorl"), bin_ + "/driftwhorl");
    std::filesystem::copy_file(Program("dwxwitness"), bin_ + "/dwxwitness");
    std::string out;
    EXPECT_EQ(Run({"--list"}, &out), 0);
    EXPECT_EQ(out, "Driftwhorl\t" + windows_ + "/driftwhorl.scr\nDriftwhorl\t" + bin_ + "/driftwhorl\n");

    EXPECT_EQ(Run({"--select", "driftwhorl"}, &out), 0) << out;
    EXPECT_NE(Profile("SYSTEM.INI").find("SCRNSAVE.EXE=" + bin_ + "/driftwhorl"), std::string::npos)
        << Profile("SYSTEM.INI");
    EXPECT_NE(Profile("WIN.INI").find("ScreenSaveActive=1"), std::string::npos) << Profile("WIN.INI");
    EXPECT_EQ(Run({"--active", "0"}), 0);
    EXPECT_NE(Profile("WIN.INI").find("ScreenSaveActive=0"), std::string::npos) << Profile("WIN.INI");
}

TEST_F(DwdeskOptionsTest, TestAndSetupRunTheSelectedSaverWithItsArgument) {
    // A stand-in saver that records its argument and ends with the value it is given.
    const std::string saver = bin_ + "/recorder";
    std::ofstream(saver) << "#!/bin/sh\necho \"$1\" >> " << dir_.file("args") << "\nexit $RECORDER_EXIT\n";
    ::chmod(saver.c_str(), 0755);
    // dwdesk only looks whether a display is named; the stand-in saver needs none.
    const std::map<std::string, std::string> display{{"DISPLAY", ":97"}};
    std::string out;
    EXPECT_EQ(Run({"--test"}, &out, display), 1) << "nothing selected yet";
    EXPECT_NE(out.find("no saver is selected"), std::string::npos) << out;
    EXPECT_EQ(Run({"--setup"}, &out, display), 1) << "nothing selected yet: the setup did not run";
    ASSERT_EQ(Run({"--select", saver}), 0);

    // Without a display neither runs a saver nobody could see.
    for (const char* option : {"--test", "--setup"}) {
        EXPECT_EQ(Run({option}, &out), 2) << option;
        EXPECT_NE(out.find(std::string(option) + " needs a display"), std::string::npos) << out;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_.file("args")));

    // --test passes the saver's exit value on; --setup says whether the setup ran: a saver's
    // setup ends with 1 when its dialog ran and 0 when it could not open it.
    struct Case {
        const char* option;
        const char* saverExit;
        int exit;
    };
    for (const Case& c : {Case{"--test", "7", 7}, Case{"--test", "0", 0}, Case{"--setup", "1", 0},
                          Case{"--setup", "0", 1}, Case{"--setup", "7", 7}}) {
        auto env = display;
        env["RECORDER_EXIT"] = c.saverExit;
        EXPECT_EQ(Run({c.option}, &out, env), c.exit) << c.option << " with the saver's " << c.saverExit << ": " << out;
    }
    EXPECT_EQ(ReadFile(dir_.file("args")), "/s\n/s\n/c\n/c\n/c\n");
}

TEST_F(DwdeskOptionsTest, ActivateWithoutAWatchingDwdeskSaysSo) {
    std::string out;
    EXPECT_EQ(Run({"--activate"}, &out), 1);
    EXPECT_NE(out.find("no dwdesk is watching"), std::string::npos) << out;
}

}  // namespace
}  // namespace desktop
