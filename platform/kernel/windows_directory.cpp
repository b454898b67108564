/*
 * Chooses the Windows directory and turns a program's file names into paths. A path set by
 * SetWindowsDirectory wins over the environment, which is read again on each call while none is
 * set. Names without a slash and GetWindowsDirectory go through WindowsDirectory, which creates
 * the directory whenever it is missing.
 */
#include "platform/kernel/windows_directory.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "platform/kernel/ansi_chars.h"
#include "win16/kernel.h"

namespace dw::kernel {

namespace {

namespace fs = std::filesystem;

std::mutex directoryMutex;
std::string chosenDirectory;  // guarded by directoryMutex; empty until set

std::string HomeDirectory() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return ".";
}

void EnsureDirectory(const std::string& path) {
    std::error_code error;
    if (fs::is_directory(path, error)) return;
    fs::create_directories(path, error);
    // Only a directory made here has its mode set; an existing one keeps its own. Errors are
    // dropped, so the caller gets the path even when creation failed.
    if (!error) fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace, error);
}

}  // namespace

std::string WindowsDirectoryFromEnvironment() {
    if (const char* dir = std::getenv("DW_WINDIR"); dir && *dir) return dir;
    return HomeDirectory() + "/.config/driftwhorl";
}

std::string WindowsDirectory() {
    std::string path;
    {
        std::lock_guard lock(directoryMutex);
        path = chosenDirectory;
    }
    if (path.empty()) path = WindowsDirectoryFromEnvironment();
    EnsureDirectory(path);
    return path;
}

void SetWindowsDirectory(const std::string& path) {
    std::lock_guard lock(directoryMutex);
    chosenDirectory = path;
}

std::string ResolveWindowsFile(const std::string& name) {
    const size_t slash = name.rfind('/');
    // For "/a.ini" the slash is at 0 and the directory stays "/"; "d/a.ini" gives "d".
    const std::string directory =
        slash == std::string::npos ? WindowsDirectory() : name.substr(0, slash == 0 ? 1 : slash);
    const std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
    const std::string joined = directory == "/" ? "/" + leaf : directory + "/" + leaf;

    std::error_code error;
    if (leaf.empty() || fs::exists(joined, error)) return joined;
    std::string best;
    for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
        const std::string candidate = it->path().filename().string();
        // Directory iteration has no fixed order, so of several matches the smallest name is
        // taken: WIN.INI before Win.ini.
        if (EqualIgnoringCase(candidate, leaf) && (best.empty() || candidate < best)) best = candidate;
    }
    if (best.empty()) return joined;
    return directory == "/" ? "/" + best : directory + "/" + best;
}

}  // namespace dw::kernel

UINT GetWindowsDirectory(LPSTR buffer, UINT size) {
    const std::string path = dw::kernel::WindowsDirectory();
    // A path of 10 characters needs 11 bytes: size 10 returns 11 and writes nothing, size 11
    // returns 10.
    if (!buffer || size <= path.size()) return static_cast<UINT>(path.size() + 1);  // the size needed
    path.copy(buffer, path.size());
    buffer[path.size()] = '\0';
    return static_cast<UINT>(path.size());
}
