// The private-profile calls of KERNEL over ProfileDocument, the Windows directory and atomic
// file replacement.
//
// Reads take the file as it is on disk at that moment (no cache), so a write by another
// process shows at once; each call reads the file once, at most kMaxProfileSize bytes, and
// scans it once. A longer file is read up to the bound (reported once on standard error) and
// never written, so nothing past the bound is lost. A FIFO, device or directory is refused at
// once, and a link is followed only to a file of the link's owner. Writes run under the
// directory's write lock: read, edit, replace; a link is written through to its target.
// A write that would put a line break into the file, or a section or key that would not read
// back as the same name (a ']' in a section, a '=' in a key, a key starting with '[' or ';'),
// is refused, so that no text written as a value can add sections or keys of its own.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/kernel/atomic_file.h"
#include "platform/kernel/profile_document.h"
#include "platform/kernel/regular_file.h"
#include "platform/kernel/windows_directory.h"
#include "port_additions.h"
#include "win16/kernel.h"

using namespace dw::kernel;

namespace {

std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The last write failure of this thread, for GetProfileErrorText.
thread_local std::string lastWriteProblem;

BOOL RefuseWrite(std::string problem) {
    ReportProblemOnce(problem);
    lastWriteProblem = std::move(problem);
    return FALSE;
}

// The text of a read profile: a file longer than the bound loses its last, cut line too, so
// that no key reads with half a value.
std::string_view WithinBound(const FileRead& read) {
    std::string_view text = read.contents;
    if (read.status == FileReadStatus::TooLarge) {
        const size_t lastBreak = text.rfind('\n');
        text = lastBreak == std::string_view::npos ? std::string_view() : text.substr(0, lastBreak + 1);
    }
    return text;
}

std::string TooLargeProblem(const std::string& path) {
    return path + " is longer than " + std::to_string(kMaxProfileSize) + " bytes: only its first " +
           std::to_string(kMaxProfileSize) + " are read and it is not written";
}

// The text a read sees: the file within the bound; empty when it is missing or refused.
std::string ReadProfileText(LPCSTR fileName) {
    const std::string path = ResolveWindowsFile(fileName);
    FileRead read = ReadRegularFile(path, kMaxProfileSize);
    if (read.status == FileReadStatus::Missing) return {};
    if (read.status == FileReadStatus::TooLarge) {
        ReportProblemOnce(TooLargeProblem(path));
        return std::string(WithinBound(read));
    }
    if (!read.ok()) {
        ReportProblemOnce(read.problem);
        return {};
    }
    return std::move(read.contents);
}

// Copies text cut to bufferSize - 1 characters; returns the number copied.
int CopyCut(LPSTR buffer, int bufferSize, std::string_view text) {
    const size_t n =
        text.size() < static_cast<size_t>(bufferSize - 1) ? text.size() : static_cast<size_t>(bufferSize - 1);
    text.copy(buffer, n);
    buffer[n] = '\0';
    return static_cast<int>(n);
}

// Copies names as a list, each followed by a zero, the list ended by another zero. When the
// list does not fit it is cut, still ends with two zeros, and the result is bufferSize - 2.
int CopyList(LPSTR buffer, int bufferSize, const std::vector<std::string>& names) {
    if (bufferSize < 2) {
        buffer[0] = '\0';
        return 0;
    }
    const size_t room = static_cast<size_t>(bufferSize) - 1;  // the last zero always fits
    size_t used = 0;
    for (const std::string& name : names) {
        if (used + name.size() + 1 > room) {
            const size_t part =
                used + 2 < static_cast<size_t>(bufferSize) ? static_cast<size_t>(bufferSize) - 2 - used : 0;
            name.copy(buffer + used, part);
            buffer[bufferSize - 2] = '\0';
            buffer[bufferSize - 1] = '\0';
            return bufferSize - 2;
        }
        name.copy(buffer + used, name.size());
        used += name.size();
        buffer[used++] = '\0';
    }
    buffer[used] = '\0';
    return static_cast<int>(used);
}

// A number as Windows reads one from a profile: blanks skipped, an optional minus, then
// decimal digits up to the first other character; no digits read as 0.
UINT ProfileNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative) ++i;
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value * 10 + static_cast<uint32_t>(text[i] - '0');
    return static_cast<UINT>(negative ? 0u - value : value);
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

bool IsWritableSection(std::string_view section) {
    return !Trimmed(section).empty() && !HasLineBreak(section) && section.find(']') == std::string_view::npos;
}

bool IsWritableKey(std::string_view key) {
    const std::string_view name = Trimmed(key);
    return !name.empty() && !HasLineBreak(key) && key.find('=') == std::string_view::npos && name.front() != '[' &&
           name.front() != ';';
}

}  // namespace

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int bufferSize,
                            LPCSTR fileName) {
    if (!buffer || bufferSize <= 0) return 0;
    const std::string_view fallback = defaultValue ? defaultValue : "";
    if (!fileName || !*fileName) return CopyCut(buffer, bufferSize, fallback);
    const std::string text = ReadProfileText(fileName);
    if (!section) return CopyList(buffer, bufferSize, ProfileText::Sections(text));
    if (!key) return CopyList(buffer, bufferSize, ProfileText::Keys(text, section));
    const std::optional<std::string> value = ProfileText::Value(text, section, key);
    return CopyCut(buffer, bufferSize, value ? std::string_view(*value) : fallback);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName) {
    if (!section || !key || !fileName || !*fileName) return static_cast<UINT>(defaultValue);
    const std::optional<std::string> value = ProfileText::Value(ReadProfileText(fileName), section, key);
    return value ? ProfileNumber(*value) : static_cast<UINT>(defaultValue);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    if (!fileName || !*fileName) return FALSE;
    lastWriteProblem.clear();
    if (!section) return key == nullptr && value == nullptr;  // a flush request: nothing is cached
    if (!IsWritableSection(section) || (key && !IsWritableKey(key)) || (value && HasLineBreak(value))) {
        lastWriteProblem = "a section, key or value that would not read back as written";
        return FALSE;
    }

    // A link of the same owner is written through to its target; the target's directory is
    // the one whose writers take turns.
    WriteTarget target = ResolveWriteTarget(ResolveWindowsFile(fileName));
    if (!target.allowed) return RefuseWrite(target.problem);
    const std::filesystem::path directory = std::filesystem::path(target.path).parent_path();
    DirectoryWriteLock lock(directory.empty() ? "." : directory.string());
    if (!lock.held()) return RefuseWrite("cannot lock " + directory.string() + " for writing");
    target = ResolveWriteTarget(ResolveWindowsFile(fileName));  // again, now that no writer can create it
    if (!target.allowed) return RefuseWrite(target.problem);
    // Never replace what could not be read whole.
    const FileRead read = ReadRegularFile(target.path, kMaxProfileSize, LinkRule::Refuse);
    if (read.status == FileReadStatus::TooLarge) return RefuseWrite(TooLargeProblem(target.path));
    if (!read.ok() && read.status != FileReadStatus::Missing) return RefuseWrite(read.problem);
    ProfileDocument document = read.ok() ? ProfileDocument(read.contents) : ProfileDocument();

    bool changed = false;
    if (!key) changed = document.DeleteSection(section);
    else if (!value) changed = document.DeleteKey(section, key);
    else changed = document.Set(section, key, value);
    if (!changed) return TRUE;
    const std::string text = document.Text();
    if (text.size() > kMaxProfileSize) {
        return RefuseWrite(target.path + " would grow past " + std::to_string(kMaxProfileSize) +
                           " bytes; it is not written");
    }
    std::string problem;
    if (!ReplaceFileAtomically(target.path, text, &problem)) return RefuseWrite(problem);
    return TRUE;
}

int GetProfileErrorText(LPSTR buffer, int bufferSize) {
    if (!buffer || bufferSize <= 0) return 0;
    return CopyCut(buffer, bufferSize, lastWriteProblem);
}
