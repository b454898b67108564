/*
 * Both public writers end in WriteThroughTemporary, which fills a temporary file beside the target
 * and renames it into place once its data is synced. ReplaceFileAtomically first sweeps leftover
 * temporaries and reads the existing file's mode and owner, while WriteFileAtomically takes the
 * mode from its caller and does no sweep. The sweep goes by name alone and cannot tell a leftover
 * from a temporary in use, so it relies on the caller holding DirectoryWriteLock.
 */
#include "platform/kernel/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

namespace dw::kernel {

namespace {

constexpr const char* kLockFileName = ".profile.lock";
constexpr mode_t kNewFileMode = 0600;
constexpr const char* kTempMarker = ".tmp-";
constexpr size_t kTempSuffixLength = 6;  // the XXXXXX of mkstemp

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // For "/a" the slash is at 0 and substr would give an empty name, so the root is returned
    // explicitly; "a/b" gives "a".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LeafOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "<dir>/.<leaf>.tmp-": the prefix of the temporary files of one target.
std::string TempPrefix(const std::string& leaf) { return "." + leaf + kTempMarker; }

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        // A write may take fewer bytes than asked for, so each round continues at `done`; an
        // interrupted call is simply repeated.
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void RemoveStaleTemporaries(const std::string& directory, const std::string& leaf) {
    const std::string prefix = TempPrefix(leaf);
    DIR* dir = ::opendir(directory.c_str());
    if (!dir) return;
    std::vector<std::string> stale;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // The exact length keeps longer names that merely share the prefix: for leaf "a" the
        // prefix ".a.tmp-" has 7 characters, so only names of 13 match.
        if (name.size() == prefix.size() + kTempSuffixLength && name.compare(0, prefix.size(), prefix) == 0) {
            stale.push_back(name);
        }
    }
    ::closedir(dir);
    // Unlinking waits until the scan is over, so the directory does not change under readdir.
    for (const std::string& name : stale) ::unlink((directory + "/" + name).c_str());
}

void SyncDirectory(const std::string& directory) {
    UniqueFd fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.valid()) ::fsync(fd.get());
}

}  // namespace

DirectoryWriteLock::DirectoryWriteLock(const std::string& directory) {
    UniqueFd fd(::open((directory + "/" + kLockFileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, kNewFileMode));
    if (!fd.valid()) return;
    // Blocks until another holder lets go. fd_ is set only after success, so held() is false when
    // the open or the lock failed.
    while (::flock(fd.get(), LOCK_EX) != 0) {
        if (errno != EINTR) return;
    }
    fd_ = std::move(fd);
}

namespace {

struct Owner {
    uid_t uid;
    gid_t gid;
};

bool WriteThroughTemporary(const std::string& path, const std::string& contents, mode_t mode,
                           const std::optional<Owner>& owner, std::string* problem) {
    const std::string directory = DirectoryOf(path);
    std::string tempPath = directory + "/" + TempPrefix(LeafOf(path)) + "XXXXXX";
    UniqueFd fd(::mkostemp(tempPath.data(), O_CLOEXEC));  // created with mode 0600
    if (!fd.valid()) {
        if (problem) *problem = "cannot create a file in " + directory + ": " + std::strerror(errno);
        return false;
    }
    // The first failing step stops the chain. The owner is set before the mode because changing
    // the owner can clear set-id bits, and fsync comes before the rename so that the path never
    // names data that has not reached the disk.
    bool written = (!owner || ::fchown(fd.get(), owner->uid, owner->gid) == 0) && ::fchmod(fd.get(), mode) == 0 &&
                   WriteAll(fd.get(), contents) && ::fsync(fd.get()) == 0;
    // Saved before close can overwrite the errno of the step that failed.
    int error = errno;
    // close stands left of && so that it runs even after a failed step.
    written = ::close(fd.Release()) == 0 && written;
    if (!written || ::rename(tempPath.c_str(), path.c_str()) != 0) {
        if (written) error = errno;
        ::unlink(tempPath.c_str());
        if (problem) *problem = "cannot write " + path + ": " + std::strerror(error);
        return false;
    }
    SyncDirectory(directory);
    return true;
}

}  // namespace

bool ReplaceFileAtomically(const std::string& path, const std::string& contents, std::string* problem) {
    RemoveStaleTemporaries(DirectoryOf(path), LeafOf(path));
    mode_t mode = kNewFileMode;
    std::optional<Owner> owner;
    struct stat existing {};
    if (::stat(path.c_str(), &existing) == 0) {
        // Drops the file-type bits: 0100644 becomes 0644. When stat fails, the defaults above
        // stand: mode 0600 and no change of owner.
        mode = existing.st_mode & 07777;
        // Root replacing someone's file gives the new file that someone, as an edit in place would.
        if (::geteuid() == 0 && (existing.st_uid != 0 || existing.st_gid != 0))
            owner = Owner{existing.st_uid, existing.st_gid};
    }
    return WriteThroughTemporary(path, contents, mode, owner, problem);
}

bool WriteFileAtomically(const std::string& path, const std::string& contents, mode_t mode, std::string* problem) {
    return WriteThroughTemporary(path, contents, mode, std::nullopt, problem);
}

}  // namespace dw::kernel
