// A platform of its own for each test: a fresh Windows directory and a headless screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "dwtest.h"
#include "host/host.h"
#include "win16.h"

// Base for tests that need the platform. A derived fixture calls this SetUp first and this
// TearDown last, because its windows and device contexts need a running platform.
class SaverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/dwsaver-XXXXXX";
        // mkdtemp fills in the local array and returns a pointer to it, so the name is copied into
        // the string before the array goes away.
        windowsDirectory = mkdtemp(pattern);
        hMainInstance = dwtest::StartPlatform(windowsDirectory, 640, 480);
        dwtest::AnswerMessageBoxes(IDOK);
        dwtest::ClearMessageBoxCalls();
    }

    void TearDown() override
    {
        dwtest::StopPlatform();
        dwtest::UseRealClock();
        std::filesystem::remove_all(windowsDirectory);
    }

    void WriteFile(const std::string& name, const std::string& text)
    {
        std::ofstream(windowsDirectory + "/" + name) << text;
    }

    std::string ReadFile(const std::string& name)
    {
        // A missing file reads as an empty string.
        std::ifstream in(windowsDirectory + "/" + name);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string windowsDirectory;
};
