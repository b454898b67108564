// The saver on a platform of its own for each test, and its files in the Windows directory.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/saver_platform_test.h"
#include "dwtest.h"
#include "host/host.h"
#include "win16.h"

class SaverTest : public testsupport::SaverPlatformTest {
protected:
    void WriteFile(const std::string& name, const std::string& text) {
        std::ofstream(windowsDirectory() + "/" + name) << text;
    }

    std::string ReadFile(const std::string& name) {
        std::ifstream in(windowsDirectory() + "/" + name);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};
