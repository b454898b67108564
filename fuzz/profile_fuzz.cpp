// The private-profile calls over an arbitrary CONTROL.INI, then one write and what it must keep.
//
// Input: byte 0 chooses whether the file is padded past the 64 KB bound; the rest is split at
// the first three 0x01 bytes into section, key and value to write, and the file's text.
// Invariants: no read overruns its buffer; the scanning reader and the line list agree; a refused write leaves the file byte for byte; an
// accepted write reads back, and every other key of every section reads as before.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/kernel/ansi_chars.h"
#include "platform/kernel/profile_document.h"
#include "platform/kernel/windows_directory.h"
#include "scratch_dir.h"
#include "win16/kernel.h"

namespace {

using dw::kernel::ProfileDocument;

constexpr char kFile[] = "CONTROL.INI";

// Reads through the API into a buffer with guard bytes after it, which must stay untouched.
void ReadWithGuards(const char* section, const char* key, int size) {
    std::vector<char> buffer(static_cast<size_t>(size) + 16, '\x5a');
    const int length = GetPrivateProfileString(section, key, "default", buffer.data(), size, kFile);
    if (length < 0 || length >= size) __builtin_trap();
    for (size_t i = static_cast<size_t>(size); i < buffer.size(); ++i) {
        if (buffer[i] != '\x5a') __builtin_trap();
    }
}

using Entries = std::vector<std::pair<std::string, std::string>>;

// Every (section, key) that reads, with the value it reads as.
std::vector<std::pair<Entries::value_type, std::string>> AllValues(const ProfileDocument& document) {
    std::vector<std::pair<Entries::value_type, std::string>> values;
    for (const std::string& section : document.Sections()) {
        for (const std::string& key : document.Keys(section)) {
            values.push_back({{section, key}, document.Value(section, key).value_or("")});
        }
    }
    return values;
}

std::string_view Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string_view Cut(std::string_view& rest) {
    const size_t at = rest.find('\x01');
    const std::string_view part = rest.substr(0, at);
    rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 1);
    return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        dw::kernel::SetWindowsDirectory(dwfuzz::ScratchDir());
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    const bool pad = data[0] & 1;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    // The calls take C strings: each name ends at its first zero.
    const std::string section = std::string(Cut(rest)).c_str();
    const std::string key = std::string(Cut(rest)).c_str();
    const std::string value = std::string(Cut(rest)).c_str();
    std::string text(rest);
    if (pad) text += "\n;" + std::string(dw::kernel::kMaxProfileSize, 'p') + "\n";
    const std::string path = dwfuzz::ScratchDir() + "/" + kFile;
    dwfuzz::WriteScratchFile(path, text);

    for (int bufferSize : {1, 2, 3, 8, 64}) {
        ReadWithGuards(section.c_str(), key.c_str(), bufferSize);
        ReadWithGuards(section.c_str(), nullptr, bufferSize);
        ReadWithGuards(nullptr, nullptr, bufferSize);
    }
    (void)GetPrivateProfileInt(section.c_str(), key.c_str(), -1, kFile);

    const ProfileDocument before(text.size() > dw::kernel::kMaxProfileSize ? std::string_view()
                                                                           : std::string_view(text));
    // The scanning reader and the line list agree.
    const std::string_view within =
        text.size() > dw::kernel::kMaxProfileSize ? std::string_view() : std::string_view(text);
    if (dw::kernel::ProfileText::Value(within, section, key) != before.Value(section, key) ||
        dw::kernel::ProfileText::Keys(within, section) != before.Keys(section) ||
        dw::kernel::ProfileText::Sections(within) != before.Sections()) {
        __builtin_trap();
    }

    const BOOL written = WritePrivateProfileString(section.c_str(), key.c_str(), value.c_str(), kFile);
    const std::string after = dwfuzz::ReadScratchFile(path);
    if (!written) {
        if (after != text) __builtin_trap();  // a refused write changes nothing
        return 0;
    }
    if (text.size() > dw::kernel::kMaxProfileSize) __builtin_trap();  // past the bound: never written
    if (after.size() > dw::kernel::kMaxProfileSize) __builtin_trap();
    const ProfileDocument document(after);
    const std::optional<std::string> readBack = document.Value(section, key);
    std::string_view expected = Trim(value);
    if (expected.size() >= 2 && expected.front() == '"' && expected.back() == '"')
        expected = expected.substr(1, expected.size() - 2);
    if (!readBack || *readBack != expected) __builtin_trap();
    for (const auto& [where, old] : AllValues(before)) {
        if (dw::kernel::EqualIgnoringCase(where.first, Trim(section)) &&
            dw::kernel::EqualIgnoringCase(where.second, Trim(key))) {
            continue;
        }
        if (document.Value(where.first, where.second) != old) __builtin_trap();
    }
    return 0;
}
