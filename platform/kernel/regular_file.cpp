/*
 * Opens files for reading with a size bound, decides which path a write may replace, and reports
 * problems on standard error. Both path functions accept regular files only, and follow a symbolic
 * link only when the link and its target have the same owner. Reading checks the opened
 * descriptor, while ResolveWriteTarget checks the path and opens nothing. Refusals come back as a
 * status or flag with a text, which callers can hand to ReportProblemOnce.
 */
#include "platform/kernel/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/kernel/unique_fd.h"

namespace dw::kernel {

namespace {

// O_NONBLOCK keeps the open of a FIFO without a writer from hanging before its kind can be
// checked; O_NOCTTY keeps a terminal from becoming the controlling one.
constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

FileRead Failure(FileReadStatus status, std::string problem) {
    FileRead result;
    result.status = status;
    result.problem = std::move(problem);
    return result;
}

std::string ErrorText(const std::string& path, int error) {
    return "cannot read " + path + ": " + std::strerror(error);
}

// Falls back to the path as given when it cannot be resolved. The buffer comes from realpath's own
// malloc, hence the free.
std::string RealPath(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string text = real;
    std::free(real);
    return text;
}

}  // namespace

const char* FileKindName(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "not a regular file";
}

FileRead ReadRegularFile(const std::string& path, size_t limit, LinkRule links) {
    // Tried without following links first, so that a link is noticed and its owner can be compared
    // before anything is read.
    UniqueFd fd(::open(path.c_str(), kOpenFlags | O_NOFOLLOW));
    struct stat linkInfo {};
    bool viaLink = false;
    if (!fd.valid() && errno == ELOOP) {
        // The path is a symbolic link (O_NOFOLLOW refuses it with ELOOP).
        if (links == LinkRule::Refuse)
            return Failure(FileReadStatus::LinkRefused, path + " is a symbolic link; it is not followed");
        if (::lstat(path.c_str(), &linkInfo) != 0) return Failure(FileReadStatus::Unreadable, ErrorText(path, errno));
        fd.Reset(::open(path.c_str(), kOpenFlags));
        viaLink = true;
    }
    if (!fd.valid()) {
        const int error = errno;
        // A link whose target is gone also ends here as Missing when links are followed, whereas
        // ResolveWriteTarget refuses it.
        if (error == ENOENT || error == ENOTDIR) return Failure(FileReadStatus::Missing, path + " does not exist");
        return Failure(FileReadStatus::Unreadable, ErrorText(path, error));
    }
    struct stat info {};
    // Asks the descriptor and not the path, so the owner and kind checked below are those of the
    // very file being read, even if the path is replaced meanwhile.
    if (::fstat(fd.get(), &info) != 0) return Failure(FileReadStatus::Unreadable, ErrorText(path, errno));
    if (viaLink && info.st_uid != linkInfo.st_uid) {
        return Failure(FileReadStatus::LinkRefused,
                       path + " is a link to " + RealPath(path) + ", a file of another owner; it is not followed");
    }
    if (!S_ISREG(info.st_mode)) {
        const std::string what = viaLink ? " is a link to " + RealPath(path) + ", which is " : " is ";
        return Failure(FileReadStatus::NotAFile, path + what + FileKindName(info.st_mode) + ", not a file");
    }

    FileRead result;
    // The size is only a hint for the reservation; the loop reads to the end of the file, which
    // may have grown or shrunk.
    const size_t expected = static_cast<size_t>(info.st_size) < limit ? static_cast<size_t>(info.st_size) : limit;
    result.contents.reserve(expected + 1);
    char chunk[16384];
    for (;;) {
        // With a limit of 10 at most 11 bytes are read: an eleventh proves the file longer, and
        // the contents are cut back to 10. The room never falls to 0 here, so a read of 0 bytes
        // does mean the end.
        const size_t room = limit + 1 - result.contents.size();  // one byte more tells a longer file
        const ssize_t n = ::read(fd.get(), chunk, room < sizeof chunk ? room : sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Failure(FileReadStatus::Unreadable, ErrorText(path, errno));
        }
        if (n == 0) break;
        result.contents.append(chunk, static_cast<size_t>(n));
        if (result.contents.size() > limit) {
            result.contents.resize(limit);
            result.status = FileReadStatus::TooLarge;
            result.problem = path + " is longer than " + std::to_string(limit) + " bytes; only its first " +
                             std::to_string(limit) + " are read";
            return result;
        }
    }
    result.status = FileReadStatus::Ok;
    return result;
}

// On success the path is the one to replace; otherwise allowed keeps its initial value and problem
// says why.
WriteTarget ResolveWriteTarget(const std::string& path) {
    WriteTarget target;
    struct stat linkInfo {};
    if (::lstat(path.c_str(), &linkInfo) != 0) {
        // A path that does not exist is allowed, since the write will create it.
        if (errno == ENOENT) {
            target.allowed = true;
            target.path = path;
        } else {
            target.problem = "cannot write " + path + ": " + std::strerror(errno);
        }
        return target;
    }
    if (!S_ISLNK(linkInfo.st_mode)) {
        if (!S_ISREG(linkInfo.st_mode)) {
            target.problem = path + " is " + std::string(FileKindName(linkInfo.st_mode)) + ", not a file";
            return target;
        }
        target.allowed = true;
        target.path = path;
        return target;
    }
    struct stat info {};
    // stat follows the link where lstat did not, so info describes the target and linkInfo the
    // link itself.
    if (::stat(path.c_str(), &info) != 0) {
        target.problem = path + " is a link to a file that does not exist; it is not followed";
        return target;
    }
    const std::string real = RealPath(path);
    if (info.st_uid != linkInfo.st_uid) {
        target.problem = path + " is a link to " + real + ", a file of another owner; it is not followed";
        return target;
    }
    if (!S_ISREG(info.st_mode)) {
        target.problem = path + " is a link to " + real + ", which is " + FileKindName(info.st_mode) + ", not a file";
        return target;
    }
    target.allowed = true;
    // The resolved path makes a replacement land on the target and leaves the link in place.
    target.path = real;
    return target;
}

void ReportProblemOnce(const std::string& problem) {
    static std::mutex mutex;
    static std::set<std::string> reported;
    std::lock_guard lock(mutex);
    // Compares the whole text, for the life of the process, so a different problem with the same
    // file is still printed.
    if (!reported.insert(problem).second) return;
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, problem.c_str());
}

}  // namespace dw::kernel
