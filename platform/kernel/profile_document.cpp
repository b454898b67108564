/*
 * Reads and edits INI text in two ways that share Classify, so both agree on what a line means.
 * ProfileText scans the text in place and stops as soon as the answer is known. ProfileDocument
 * splits the text into lines_, finds a section as a range of line indexes, edits whole lines and
 * joins them again in Text. Every changed or added line goes through Parse, which keeps the stored
 * name and value positions in step with the line's text.
 */
#include "platform/kernel/profile_document.h"

#include <algorithm>

#include "platform/kernel/ansi_chars.h"

namespace dw::kernel {

namespace {

constexpr size_t npos = std::string::npos;

std::string_view Trim(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Takes off one pair of quotes only, and needs two characters, so a value that is a single quote
// mark stays as it is.
std::string Unquote(std::string_view value) {
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return std::string(value);
}

}  // namespace

// A final line break does not produce an extra empty line: "a\r\nb\r\n" gives the two lines "a"
// and "b", and empty text gives none.
ProfileDocument::ProfileDocument(std::string_view text) {
    size_t start = 0;
    bool crlf = false;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        const bool lastLine = end == npos;
        if (lastLine) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
            // A '\r' at the very end of the text, with no '\n' after it, is dropped but does not
            // make the file a CRLF one.
            if (!lastLine) crlf = true;
        }
        lines_.push_back(Parse(std::string(line)));
        start = end + 1;
    }
    if (crlf) lineEnd_ = "\r\n";
}

namespace {

// The views point into the line given to Classify, so they are good only as long as that text is.
struct LineParts {
    int kind = 0;  // 0 other, 1 section, 2 entry
    std::string_view name;
    std::string_view value;
};

LineParts Classify(std::string_view whole) {
    LineParts parts;
    const std::string_view trimmed = Trim(whole);
    if (!trimmed.empty() && trimmed.front() == '[') {
        const size_t close = trimmed.find(']');
        parts.kind = 1;
        // "[ Boot ] x" is named "Boot"; without a ']' the rest of the line is the name.
        parts.name = Trim(trimmed.substr(1, close == npos ? npos : close - 1));
    } else if (!trimmed.empty() && trimmed.front() != ';') {
        const size_t equals = trimmed.find('=');
        // A line with nothing before its '=' is not an entry. The first '=' divides the line, so
        // "a=b=c" has the value "b=c".
        if (equals != npos && !Trim(trimmed.substr(0, equals)).empty()) {
            parts.kind = 2;
            parts.name = Trim(trimmed.substr(0, equals));
            parts.value = Trim(trimmed.substr(equals + 1));
        }
    }
    return parts;
}

// Calls `visit` with the parts of each line of `text`, in order, until it returns false.
template <typename Visit>
void ForEachLine(std::string_view text, Visit visit) {
    // Splits lines just as the ProfileDocument constructor does; a change to one has to be made in
    // the other, or reads and edits would disagree.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!visit(Classify(line))) return;
        start = end + 1;
    }
}

}  // namespace

// Stores offsets instead of views, because moving a Line when lines_ grows can move a short
// string's characters. For " key = v" the name is at 1 with length 3 and the value at 7 with
// length 1.
ProfileDocument::Line ProfileDocument::Parse(std::string text) {
    Line line;
    line.text = std::move(text);
    const std::string_view whole = line.text;
    const auto place = [&](std::string_view part, uint32_t& at, uint32_t& length) {
        // An empty part may have a null data pointer, from which no offset can be computed.
        at = part.empty() ? 0 : static_cast<uint32_t>(part.data() - whole.data());
        length = static_cast<uint32_t>(part.size());
    };
    const LineParts parts = Classify(whole);
    line.kind = parts.kind == 1 ? Kind::Section : parts.kind == 2 ? Kind::Entry : Kind::Other;
    place(parts.name, line.nameAt, line.nameLength);
    place(parts.value, line.valueAt, line.valueLength);
    return line;
}

std::optional<std::string> ProfileText::Value(std::string_view text, std::string_view section, std::string_view key) {
    const std::string_view wantedSection = Trim(section);
    const std::string_view wantedKey = Trim(key);
    bool inSection = false, seenSection = false;
    std::optional<std::string> value;
    ForEachLine(text, [&](const LineParts& parts) {
        if (parts.kind == 1) {
            // Reaching the next header means the wanted section is over, even if that header
            // repeats its name.
            if (inSection) return false;  // only the first section of the name counts
            inSection = !seenSection && EqualIgnoringCase(parts.name, wantedSection);
            seenSection = seenSection || inSection;
        } else if (parts.kind == 2 && inSection && EqualIgnoringCase(parts.name, wantedKey)) {
            value = Unquote(parts.value);
            return false;
        }
        return true;
    });
    return value;
}

// Keys come in file order as spelled there, and a repeated key is listed each time.
std::vector<std::string> ProfileText::Keys(std::string_view text, std::string_view section) {
    const std::string_view wanted = Trim(section);
    bool inSection = false;
    std::vector<std::string> keys;
    ForEachLine(text, [&](const LineParts& parts) {
        if (parts.kind == 1) {
            if (inSection) return false;
            inSection = EqualIgnoringCase(parts.name, wanted);
        } else if (parts.kind == 2 && inSection) {
            keys.emplace_back(parts.name);
        }
        return true;
    });
    return keys;
}

std::vector<std::string> ProfileText::Sections(std::string_view text) {
    std::vector<std::string> sections;
    ForEachLine(text, [&](const LineParts& parts) {
        // A section name that occurs twice is listed twice, though only its first section is ever
        // read by Value.
        if (parts.kind == 1) sections.emplace_back(parts.name);
        return true;
    });
    return sections;
}

size_t ProfileDocument::FindSection(std::string_view section) const {
    const std::string_view name = Trim(section);
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind == Kind::Section && EqualIgnoringCase(lines_[i].name(), name)) return i;
    }
    return npos;
}

// The end is one past the section's last line: the next header's index, or lines_.size() for the
// last section.
size_t ProfileDocument::SectionEnd(size_t header) const {
    size_t i = header + 1;
    while (i < lines_.size() && lines_[i].kind != Kind::Section) ++i;
    return i;
}

std::optional<std::string> ProfileDocument::Value(std::string_view section, std::string_view key) const {
    const size_t header = FindSection(section);
    if (header == npos) return std::nullopt;
    const std::string_view wanted = Trim(key);
    for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
        if (lines_[i].kind == Kind::Entry && EqualIgnoringCase(lines_[i].name(), wanted))
            return Unquote(lines_[i].value());
    }
    return std::nullopt;
}

std::vector<std::string> ProfileDocument::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    const size_t header = FindSection(section);
    if (header == npos) return keys;
    for (size_t i = header + 1, end = SectionEnd(header); i < end; ++i) {
        if (lines_[i].kind == Kind::Entry) keys.emplace_back(lines_[i].name());
    }
    return keys;
}

std::vector<std::string> ProfileDocument::Sections() const {
    std::vector<std::string> sections;
    for (const Line& line : lines_) {
        if (line.kind == Kind::Section) sections.emplace_back(line.name());
    }
    return sections;
}

// Changes the first matching entry, else adds one to the section, else adds the section at the end
// of the document.
bool ProfileDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    const std::string_view wantedKey = Trim(key);
    const std::string_view wantedValue = Trim(value);
    size_t header = FindSection(section);
    if (header == npos) {
        // An empty line sets the new section off from what is above, unless the document is empty
        // or already ends in a blank line.
        if (!lines_.empty() && !Trim(lines_.back().text).empty()) lines_.push_back(Parse(""));
        // Appended: "[" + std::string makes GCC 12 at -O3 warn of an overlap its inlined copy
        // cannot have.
        std::string sectionLine = "[";
        sectionLine += Trim(section);
        sectionLine += ']';
        lines_.push_back(Parse(sectionLine));
        lines_.push_back(Parse(std::string(wantedKey) + "=" + std::string(wantedValue)));
        return true;
    }
    const size_t end = SectionEnd(header);
    // Follows the last line that is not blank, so a new key joins the others and the blank lines
    // before the next header stay there. With the header at 0, an entry at 1, a blank at 2 and the
    // next header at 3, it ends as 2.
    size_t insertAt = header + 1;
    for (size_t i = header + 1; i < end; ++i) {
        Line& line = lines_[i];
        if (line.kind == Kind::Entry && EqualIgnoringCase(line.name(), wantedKey)) {
            // The key keeps the file's spelling, but blanks around it and the '=' go: setting 1
            // over "Key = 1" writes "Key=1" and counts as a change.
            std::string text = std::string(line.name()) + "=" + std::string(wantedValue);
            // Reporting no change lets WritePrivateProfileString leave the file alone.
            if (text == line.text) return false;
            line = Parse(std::move(text));
            return true;
        }
        if (!Trim(line.text).empty()) insertAt = i + 1;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt),
                  Parse(std::string(wantedKey) + "=" + std::string(wantedValue)));
    return true;
}

// Removes every entry of that key in the section, where Set touches only the first; a duplicate
// left behind would otherwise become the value that is read.
bool ProfileDocument::DeleteKey(std::string_view section, std::string_view key) {
    const size_t header = FindSection(section);
    if (header == npos) return false;
    const std::string_view wanted = Trim(key);
    const auto first = lines_.begin() + static_cast<std::ptrdiff_t>(header + 1);
    const auto last = lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header));
    const auto kept = std::remove_if(first, last, [&](const Line& line) {
        return line.kind == Kind::Entry && EqualIgnoringCase(line.name(), wanted);
    });
    if (kept == last) return false;
    lines_.erase(kept, last);
    return true;
}

// Takes the header and all lines up to the next header, comments included. A later section of the
// same name is kept and from then on is the one found.
bool ProfileDocument::DeleteSection(std::string_view section) {
    const size_t header = FindSection(section);
    if (header == npos) return false;
    lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(header),
                 lines_.begin() + static_cast<std::ptrdiff_t>(SectionEnd(header)));
    return true;
}

std::string ProfileDocument::Text() const {
    std::string text;
    for (const Line& line : lines_) {
        // Each line gets the same ending, the last one too, so text without a final line break
        // gains one and mixed endings become uniform.
        text += line.text;
        text += lineEnd_;
    }
    return text;
}

}  // namespace dw::kernel
