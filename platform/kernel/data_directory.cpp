/*
 * Answers with the path set for the process or, when that is empty, with one worked out from the
 * executable's location on first need and kept. The path is only computed as text; nothing here
 * checks that it exists.
 */
#include "platform/kernel/data_directory.h"

#include <filesystem>
#include <mutex>
#include <system_error>

#ifndef DW_DATA_FROM_BIN
#define DW_DATA_FROM_BIN "../share/driftwhorl"
#endif

namespace dw::kernel {
namespace {

std::mutex dataMutex;
std::string chosenData;  // guarded by dataMutex; empty for the default

// A program at /usr/bin/x gives /usr/share/driftwhorl with the default macro; an unreadable link
// gives an empty string.
std::string BesideProgram() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return (self.parent_path() / DW_DATA_FROM_BIN).lexically_normal().string();
}

}  // namespace

std::string DataDirectory() {
    {
        std::lock_guard lock(dataMutex);
        if (!chosenData.empty()) return chosenData;
    }
    static const std::string beside = BesideProgram();
    return beside;
}

void SetDataDirectory(const std::string& path) {
    std::lock_guard lock(dataMutex);
    chosenData = path;
}

}  // namespace dw::kernel
