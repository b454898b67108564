// Reading a local file that a careless or hostile user may have replaced with anything: a FIFO,
// a device, a directory, a link to someone else's file or a file of gigabytes.
//
// The file is opened without blocking (a FIFO with no writer does not hang the reader), its
// type is checked on the open descriptor (so what was checked is what is read), and at most
// `limit` bytes are read. A symbolic link is followed only when the file it reaches has the
// link's owner, or not at all (LinkRule::Refuse).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace dw::kernel {

enum class FileReadStatus {
    Ok,           // contents holds the whole file
    Missing,      // no file of that name (a dangling link is Missing too)
    NotAFile,     // a directory, FIFO, device or socket
    LinkRefused,  // a link the rule does not let us follow
    Unreadable,   // open or read failed (permission, I/O error)
    TooLarge,     // longer than the limit: contents holds its first `limit` bytes
};

enum class LinkRule { Refuse, SameOwner };

struct FileRead {
    FileReadStatus status = FileReadStatus::Missing;
    std::string contents;
    std::string problem;  // says what is wrong and names the file; empty when Ok
    bool ok() const { return status == FileReadStatus::Ok; }
};

FileRead ReadRegularFile(const std::string& path, size_t limit, LinkRule links = LinkRule::SameOwner);

// Where a write to `path` must go. A path that is not a link is its own target; a link whose
// final target exists, is a regular file and has the link's owner gives that target's real
// path; any other link is refused with `problem` set. `problem` is also set when the path or
// its target is not a regular file (a missing path is fine: it will be created).
struct WriteTarget {
    bool allowed = false;
    std::string path;
    std::string problem;
};
WriteTarget ResolveWriteTarget(const std::string& path);

// What kind of file `mode` describes, for messages: "a directory", "a FIFO", ...
const char* FileKindName(mode_t mode);

// Prints "<program>: <problem>" on standard error the first time this process meets that
// problem; later calls with the same text print nothing.
void ReportProblemOnce(const std::string& problem);

}  // namespace dw::kernel
