// Files that are replaced as a whole, so that a reader (or a writer killed half-way) never
// sees a partial file, and a lock that serialises the writers of one directory across
// processes.
#pragma once

#include <optional>
#include <string>

#include "kernel/unique_fd.h"

namespace dw::kernel {

// The contents of a file; empty when it cannot be read (missing, or not a file).
std::optional<std::string> ReadWholeFile(const std::string& path);

// Holds an exclusive flock on the lock file of a directory for as long as it lives.
class DirectoryWriteLock {
public:
    explicit DirectoryWriteLock(const std::string& directory);
    bool held() const { return fd_.valid(); }

private:
    UniqueFd fd_;
};

// Replaces `path` with `contents`: a temporary file in the same directory is written, synced
// and renamed over the path, then the directory is synced. A new file gets mode 0600, an
// existing one keeps its mode. Temporary files that an earlier, killed writer left behind are
// removed first, so the caller must hold the directory's DirectoryWriteLock.
bool ReplaceFileAtomically(const std::string& path, const std::string& contents);

}  // namespace dw::kernel
