// The text of a private profile (INI) file, read and edited line by line.
//
// "[name]" starts a section; "key=value" is an entry of the section above it; a line starting
// with ';' is a comment; other lines are kept as they are and otherwise ignored. Section
// names, keys and values are trimmed of blanks and tabs; names are compared ignoring case; a
// value in double quotes is read without them. The first section of a name and the first
// entry of a key count. Edits keep every other line, comments included, as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dw::kernel {

// The longest profile read or written: 64 KB, the size Windows 3.1 worked with.
inline constexpr size_t kMaxProfileSize = 65536;

// Reading a profile's text without building its line list: each call scans the text once and
// allocates only what it returns. The results are those of ProfileDocument.
struct ProfileText {
    static std::optional<std::string> Value(std::string_view text, std::string_view section, std::string_view key);
    static std::vector<std::string> Keys(std::string_view text, std::string_view section);
    static std::vector<std::string> Sections(std::string_view text);
};

class ProfileDocument {
public:
    ProfileDocument() = default;
    explicit ProfileDocument(std::string_view text);

    std::optional<std::string> Value(std::string_view section, std::string_view key) const;
    std::vector<std::string> Keys(std::string_view section) const;
    std::vector<std::string> Sections() const;

    // Each returns whether the text changed.
    bool Set(std::string_view section, std::string_view key, std::string_view value);
    bool DeleteKey(std::string_view section, std::string_view key);
    bool DeleteSection(std::string_view section);

    // The text, with the line ending the file had ("\r\n" or "\n"; "\n" for a new file).
    std::string Text() const;

private:
    enum class Kind { Section, Entry, Other };
    // One string a line: the name and value are places in the line's own text, so a file of
    // many short lines costs little more than its text.
    struct Line {
        std::string text;
        Kind kind = Kind::Other;
        uint32_t nameAt = 0, nameLength = 0;    // section name or key, trimmed
        uint32_t valueAt = 0, valueLength = 0;  // entry value, trimmed
        std::string_view name() const { return std::string_view(text).substr(nameAt, nameLength); }
        std::string_view value() const { return std::string_view(text).substr(valueAt, valueLength); }
    };
    static Line Parse(std::string text);
    // Index of the first section's header line, or npos; and the end of that section.
    size_t FindSection(std::string_view section) const;
    size_t SectionEnd(size_t header) const;

    std::vector<Line> lines_;
    std::string lineEnd_ = "\n";
};

}  // namespace dw::kernel
