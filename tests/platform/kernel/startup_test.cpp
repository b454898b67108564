#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/kernel/resources.h"
#include "platform/kernel/startup.h"
#include "tests/support/temp_folder.h"
#include "win16/kernel.h"

namespace {

using testsupport::TempFolder;

// A second process started on the same Windows directory sees a previous instance for as long
// as the first one runs.
TEST(Startup, PreviousInstanceWhileAnotherProcessRuns) {
    TempFolder dir;
    int report[2];
    int release[2];
    ASSERT_EQ(::pipe(report), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        ::close(release[1]);
        const dw::kernel::KernelStart start = dw::kernel::Startup(dir.path());
        const char result = start.instance == 0 ? 'x' : (start.previous == 0 ? 'n' : 'p');
        (void)!::write(report[1], &result, 1);
        char ignored;
        (void)!::read(release[0], &ignored, 1);  // returns when the parent writes or closes
        ::_exit(0);
    }
    ::close(report[1]);
    ::close(release[0]);
    char childResult = 0;
    ASSERT_EQ(::read(report[0], &childResult, 1), 1);
    EXPECT_EQ(childResult, 'n') << "the first instance has no previous one";

    const dw::kernel::KernelStart second = dw::kernel::Startup(dir.path());
    EXPECT_NE(second.instance, 0);
    EXPECT_NE(second.previous, 0);
    EXPECT_NE(second.previous, second.instance);

    ::close(release[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(report[0]);

    // The lock died with its process: a new start finds no previous instance.
    const dw::kernel::KernelStart third = dw::kernel::Startup(dir.path());
    EXPECT_NE(third.instance, 0);
    EXPECT_EQ(third.previous, 0);
    EXPECT_EQ(dw::kernel::CurrentInstance(), third.instance);

    // Other Windows directories are other desktops.
    TempFolder elsewhere;
    EXPECT_EQ(dw::kernel::Startup(elsewhere.path()).previous, 0);
    dw::kernel::Shutdown();
    EXPECT_EQ(dw::kernel::CurrentInstance(), 0);
}

// The module is named by the program's resources, or by the executable when it has none.
TEST(Startup, TheProgramModuleIsKnownByName) {
    const dw::kernel::DwModuleResources* resources = dw::kernel::ModuleResources();
    const std::string name = resources ? resources->moduleName : program_invocation_short_name;
    TempFolder dir;
    dw::kernel::Startup(dir.path());
    char windows[256];
    GetWindowsDirectory(windows, sizeof windows);
    EXPECT_EQ(std::string(windows), dir.path());
    EXPECT_NE(GetModuleHandle(name.c_str()), 0);
    dw::kernel::Shutdown();
    EXPECT_EQ(GetModuleHandle(name.c_str()), 0);
}

}  // namespace
