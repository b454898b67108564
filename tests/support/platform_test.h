// A platform of its own for each test: a fresh Windows directory in a temporary folder and a
// headless screen, started before the test and stopped after it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_folder.h"
#include "win16.h"

namespace testsupport {

class PlatformTest : public ::testing::Test {
protected:
    // The Windows directory is the temporary folder, or `subfolder` of it when one is named.
    explicit PlatformTest(int width = 640, int height = 480, const std::string& subfolder = "");

    void SetUp() override { StartPlatform(); }
    // Stops the platform; no dialog is driven and the clock is the real one again.
    void TearDown() override;

    // What a new run of a program finds, and its end (the test clock is left as it is).
    virtual void StartPlatform();
    void StopPlatform();

    const std::string& windowsDirectory() const { return windows_; }
    HINSTANCE instance() const { return instance_; }

    TempFolder folder_;

private:
    int width_;
    int height_;
    std::string windows_;
    HINSTANCE instance_ = 0;
};

}  // namespace testsupport
