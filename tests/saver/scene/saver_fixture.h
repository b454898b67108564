// The saver on a platform of its own for each test, and its files in the Windows directory.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/files.h"
#include "tests/support/saver_platform_test.h"
#include "dwtest.h"
#include "host/host.h"
#include "win16.h"

class SaverTest : public testsupport::SaverPlatformTest {
protected:
    // A file of the Windows directory, by name.
    void WriteFile(const std::string& name, const std::string& text) {
        testsupport::WriteFile(windowsDirectory() + "/" + name, text);
    }
    std::string ReadFile(const std::string& name) { return testsupport::ReadFile(windowsDirectory() + "/" + name); }
};
