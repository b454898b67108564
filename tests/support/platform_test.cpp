/*
 * The fixture makes its folders once, on construction, while the platform can be stopped and
 * started again on the same Windows directory within one test.
 */
#include "tests/support/platform_test.h"

#include <filesystem>

#include "dwtest.h"

namespace testsupport {

// windows_ is computed from folder_, which must therefore stay declared before it.
PlatformTest::PlatformTest(int width, int height, const std::string& subfolder)
    : folder_("dwplatform"),
      width_(width),
      height_(height),
      windows_(subfolder.empty() ? folder_.path() : folder_.file(subfolder)) {
    std::filesystem::create_directories(windows_);
}

void PlatformTest::StartPlatform() { instance_ = dwtest::StartPlatform(windows_, width_, height_); }

void PlatformTest::StopPlatform() { dwtest::StopPlatform(); }

void PlatformTest::TearDown() {
    dwtest::SetDialogIdleAction(nullptr);
    StopPlatform();
    dwtest::UseRealClock();
}

}  // namespace testsupport
