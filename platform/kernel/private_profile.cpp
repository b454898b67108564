// The private-profile calls of KERNEL over ProfileDocument, the Windows directory and atomic
// file replacement.
//
// Reads take the file as it is on disk at that moment (no cache), so a write by another
// process shows at once. Writes run under the directory's write lock: read, edit, replace.
// A write that would put a line break into the file, or a section or key that would not read
// back as the same name (a ']' in a section, a '=' in a key, a key starting with '[' or ';'),
// is refused, so that no text written as a value can add sections or keys of its own.
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "kernel/atomic_file.h"
#include "kernel/profile_document.h"
#include "kernel/windows_directory.h"
#include "win16/kernel.h"

using namespace dw::kernel;

namespace {

std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

ProfileDocument ReadDocument(LPCSTR fileName) {
    const std::optional<std::string> text = ReadWholeFile(ResolveWindowsFile(fileName));
    return text ? ProfileDocument(*text) : ProfileDocument();
}

// Copies text cut to bufferSize - 1 characters; returns the number copied.
int CopyCut(LPSTR buffer, int bufferSize, std::string_view text) {
    const size_t n = text.size() < static_cast<size_t>(bufferSize - 1) ? text.size() : static_cast<size_t>(bufferSize - 1);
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
    const size_t room = static_cast<size_t>(bufferSize) - 1;   // the last zero always fits
    size_t used = 0;
    for (const std::string& name : names) {
        if (used + name.size() + 1 > room) {
            const size_t part = used + 2 < static_cast<size_t>(bufferSize) ? static_cast<size_t>(bufferSize) - 2 - used : 0;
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
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + static_cast<uint32_t>(text[i] - '0');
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
    const ProfileDocument document = ReadDocument(fileName);
    if (!section) return CopyList(buffer, bufferSize, document.Sections());
    if (!key) return CopyList(buffer, bufferSize, document.Keys(section));
    const std::optional<std::string> value = document.Value(section, key);
    return CopyCut(buffer, bufferSize, value ? std::string_view(*value) : fallback);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName) {
    if (!section || !key || !fileName || !*fileName) return static_cast<UINT>(defaultValue);
    const std::optional<std::string> value = ReadDocument(fileName).Value(section, key);
    return value ? ProfileNumber(*value) : static_cast<UINT>(defaultValue);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    if (!fileName || !*fileName) return FALSE;
    if (!section) return key == nullptr && value == nullptr;   // a flush request: nothing is cached
    if (!IsWritableSection(section) || (key && !IsWritableKey(key)) || (value && HasLineBreak(value))) return FALSE;

    const std::filesystem::path directory = std::filesystem::path(ResolveWindowsFile(fileName)).parent_path();
    DirectoryWriteLock lock(directory.empty() ? "." : directory.string());
    if (!lock.held()) return FALSE;
    const std::string path = ResolveWindowsFile(fileName);   // again, now that no writer can create it
    const std::optional<std::string> text = ReadWholeFile(path);
    std::error_code error;
    if (!text && std::filesystem::exists(path, error)) return FALSE;   // never replace what could not be read
    ProfileDocument document = text ? ProfileDocument(*text) : ProfileDocument();

    bool changed = false;
    if (!key) changed = document.DeleteSection(section);
    else if (!value) changed = document.DeleteKey(section, key);
    else changed = document.Set(section, key, value);
    if (!changed) return TRUE;
    return ReplaceFileAtomically(path, document.Text());
}
