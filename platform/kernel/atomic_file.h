// Files that are replaced as a whole, so that a reader (or a writer killed half-way) never
// sees a partial file, and a lock that serialises the writers of one directory across
// processes.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/kernel/unique_fd.h"

namespace dw::kernel {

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
// existing one keeps its mode (and, when root writes it, its owner). Temporary files that an
// earlier, killed writer left behind are removed first, so the caller must hold the
// directory's DirectoryWriteLock. On failure the old file is left as it was and `problem`,
// when given, says why.
bool ReplaceFileAtomically(const std::string& path, const std::string& contents, std::string* problem = nullptr);

// Writes `contents` to `path` the same way (temporary file, sync, rename, directory sync),
// giving the file `mode` whatever it had before. On failure the old file is left as it was
// and `problem`, when given, says why.
bool WriteFileAtomically(const std::string& path, const std::string& contents, mode_t mode,
                         std::string* problem = nullptr);

}  // namespace dw::kernel
