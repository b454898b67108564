// The help files this platform's help reads: plain text, one topic per context number (the
// format is described in docs/help-files.md).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dw::help {

struct HelpTopic {
    uint32_t context = 0;
    std::string title;
    std::vector<std::string> paragraphs;
};

struct HelpFile {
    std::string title;  // from a "title=" line before the first topic; may be empty
    std::vector<HelpTopic> topics;

    const HelpTopic* topic(uint32_t context) const;
    const HelpTopic* firstTopic() const { return topics.empty() ? nullptr : &topics.front(); }
};

// Reads the text of a help file. Lines before the first topic other than "title=" and
// comments are ignored, as are topics whose header does not hold a number.
HelpFile ParseHelpFile(std::string_view text);
// The longest help file read.
inline constexpr size_t kMaxHelpFileSize = 4 << 20;

// Reads the file at `path`; nothing when it is missing or cannot be read (not a regular file,
// a link to a file of another owner, longer than kMaxHelpFileSize: reported on standard error).
std::optional<HelpFile> LoadHelpFile(const std::string& path);

}  // namespace dw::help
