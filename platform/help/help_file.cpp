/*
 * Reads help text into a HelpFile in one pass over its lines. ParseHelpFile trims each line; a
 * bracketed one closes the topic being built and may open the next, and the lines between go to a
 * TopicBuilder, which makes a title and paragraphs of them. LoadHelpFile puts the file reading in
 * front and gives nothing when that fails.
 */
#include "platform/help/help_file.h"

#include <cctype>
#include <charconv>
#include <sstream>

#include "platform/kernel/regular_file.h"

namespace dw::help {
namespace {

// The result points into the caller's text, which must outlive it.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

bool StartsWithIgnoringCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    }
    return true;
}

// "[context 9000]" gives 9000; anything else gives nothing.
std::optional<uint32_t> TopicHeader(std::string_view line) {
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') return std::nullopt;
    std::string_view inner = Trim(line.substr(1, line.size() - 2));
    if (!StartsWithIgnoringCase(inner, "context")) return std::nullopt;
    inner = Trim(inner.substr(7));
    uint32_t number = 0;
    const auto [end, error] = std::from_chars(inner.data(), inner.data() + inner.size(), number);
    // The number must fill the rest of the brackets: "90x", an empty rest and values above
    // 4294967295 are refused.
    if (error != std::errc() || end != inner.data() + inner.size()) return std::nullopt;
    return number;
}

// Collects the lines of one topic: the first non-blank line is the title, then paragraphs
// of lines joined by blanks, separated by blank lines.
class TopicBuilder {
public:
    explicit TopicBuilder(uint32_t context) { topic_.context = context; }

    // Expects trimmed text, as a line of blanks would not count as empty here. Blank lines before
    // the title or in a row add nothing, since endParagraph skips an empty paragraph.
    void line(std::string_view text) {
        if (text.empty()) {
            endParagraph();
            return;
        }
        if (!titled_) {
            topic_.title = std::string(text);
            titled_ = true;
            return;
        }
        if (!paragraph_.empty()) paragraph_ += ' ';
        paragraph_ += text;
    }

    // Moves the topic out, so the builder must not be used afterwards.
    HelpTopic finish() {
        endParagraph();
        return std::move(topic_);
    }

private:
    void endParagraph() {
        if (!paragraph_.empty()) topic_.paragraphs.push_back(std::move(paragraph_));
        paragraph_.clear();
    }

    HelpTopic topic_;
    bool titled_ = false;
    std::string paragraph_;
};

}  // namespace

const HelpTopic* HelpFile::topic(uint32_t context) const {
    // The first of several topics with the same number wins. The pointer goes stale when topics
    // changes or the HelpFile is destroyed.
    for (const HelpTopic& t : topics) {
        if (t.context == context) return &t;
    }
    return nullptr;
}

HelpFile ParseHelpFile(std::string_view text) {
    HelpFile file;
    std::optional<TopicBuilder> current;
    bool skipping = false;  // inside a section whose header is not a topic
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        const std::string_view line = Trim(raw);
        // Skipped before the builder sees it, so a comment inside a paragraph does not split it,
        // as a blank line would.
        if (!line.empty() && line.front() == ';') continue;
        if (!line.empty() && line.front() == '[' && line.back() == ']') {
            if (current) file.topics.push_back(current->finish());
            current.reset();
            const auto context = TopicHeader(line);
            // Lines under such a header are dropped up to the next numbered one, "title=" lines
            // included.
            skipping = !context;
            if (context) current.emplace(*context);
            continue;
        }
        if (current) {
            current->line(line);
        } else if (!skipping && StartsWithIgnoringCase(line, "title=")) {
            file.title = std::string(Trim(line.substr(6)));
        }
    }
    // The last topic has no header after it to close it.
    if (current) file.topics.push_back(current->finish());
    return file;
}

std::optional<HelpFile> LoadHelpFile(const std::string& path) {
    const kernel::FileRead read = kernel::ReadRegularFile(path, kMaxHelpFileSize);
    if (read.status == kernel::FileReadStatus::Missing) return std::nullopt;
    if (!read.ok()) {
        kernel::ReportProblemOnce(read.problem);
        return std::nullopt;
    }
    return ParseHelpFile(read.contents);
}

}  // namespace dw::help
