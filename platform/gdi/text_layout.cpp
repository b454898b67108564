/*
 * Turns a string into measured lines ready to draw. LayoutText strips the '&' prefixes first, so
 * widths, breaks and underline positions all refer to the characters shown, then cuts the result
 * at line breaks and hands each piece to WrapParagraph or straight to MakeLine. Wrapping and the
 * final widths both go through LineMeasure::advance, starting at 0 for each line, so tab stops
 * fall alike in both.
 */
#include "platform/gdi/text_layout.h"

#include <algorithm>

#include "win16/user.h"

namespace dw::gdi {
namespace {

struct Char {
    char c;
    bool underlined;
};

std::vector<Char> StripPrefixes(std::string_view text, bool prefixes) {
    std::vector<Char> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (prefixes && text[i] == '&') {
            if (i + 1 >= text.size()) break;  // a lone '&' at the end shows nothing
            ++i;
            out.push_back({text[i], text[i] != '&'});  // "&&" is a plain '&'
            continue;
        }
        out.push_back({text[i], false});
    }
    return out;
}

bool IsLineBreak(char c) { return c == '\n' || c == '\r'; }

LaidLine MakeLine(const LineMeasure& measure, const std::vector<Char>& chars, size_t from, size_t to) {
    LaidLine line;
    for (size_t i = from; i < to; ++i) {
        if (chars[i].underlined) line.underlined.push_back(line.text.size());
        line.text.push_back(chars[i].c);
    }
    line.width = measure.width(line.text);
    return line;
}

// Appends the lines of one paragraph (no line breaks inside), wrapped to maxWidth.
void WrapParagraph(const LineMeasure& measure, const std::vector<Char>& chars, size_t begin, size_t end, int maxWidth,
                   std::vector<LaidLine>& lines) {
    // The do-while gives an empty paragraph one empty line, so blank lines in the text survive
    // wrapping.
    size_t start = begin;
    do {
        int x = 0;
        size_t breakAt = 0;  // end of the last word that fitted, 0 when none yet
        size_t i = start;
        size_t lineEnd = end, next = end;
        for (; i < end; ++i) {
            // Only the first blank after a word is a break. With 10-pixel characters and maxWidth
            // 30, "ab cd" sets breakAt to 2, 'c' brings x to 40, and the line is "ab" with next at
            // 3.
            if (chars[i].c == ' ' && i > start && chars[i - 1].c != ' ') breakAt = i;
            x = measure.advance(x, chars[i].c);
            if (x > maxWidth && chars[i].c != ' ' && i > start) {
                if (breakAt > start) {
                    lineEnd = breakAt;
                } else {
                    // One word wider than the line: it stays whole and is cut by the clip.
                    lineEnd = i;
                    while (lineEnd < end && chars[lineEnd].c != ' ') ++lineEnd;
                }
                // The blanks at a break belong to neither line; when they run to the paragraph's
                // end, no empty line follows.
                next = lineEnd;
                while (next < end && chars[next].c == ' ') ++next;
                break;
            }
        }
        while (lineEnd > start && chars[lineEnd - 1].c == ' ' && next != end) --lineEnd;
        lines.push_back(MakeLine(measure, chars, start, lineEnd));
        start = next;
    } while (start < end);
}

}  // namespace

int LineMeasure::advance(int x, char c) const {
    // A tab moves on even from a stop: with tabWidth_ 32, x 20 goes to 32 and x 32 to 64.
    if (c == '\t' && tabWidth_ > 0) return (x / tabWidth_ + 1) * tabWidth_;
    return x + face_.advance(static_cast<unsigned char>(c));
}

int LineMeasure::width(std::string_view text) const {
    int x = 0;
    for (char c : text) x = advance(x, c);
    return x;
}

std::vector<LaidLine> LayoutText(const LineMeasure& measure, std::string_view text, UINT format, int maxWidth) {
    const std::vector<Char> chars = StripPrefixes(text, (format & DT_NOPREFIX) == 0);
    std::vector<LaidLine> lines;
    // CR and LF stay in the line as ordinary characters here, and DT_WORDBREAK has no effect.
    if (format & DT_SINGLELINE) {
        lines.push_back(MakeLine(measure, chars, 0, chars.size()));
        return lines;
    }
    const bool wrap = (format & DT_WORDBREAK) != 0;
    size_t begin = 0;
    while (true) {
        size_t end = begin;
        while (end < chars.size() && !IsLineBreak(chars[end].c)) ++end;
        if (wrap) {
            WrapParagraph(measure, chars, begin, end, maxWidth, lines);
        } else {
            lines.push_back(MakeLine(measure, chars, begin, end));
        }
        // Tested after the line is added, so "a\n" gives "a" and an empty line, and empty text
        // gives one empty line.
        if (end >= chars.size()) break;
        // CR LF is one break.
        begin = end + ((chars[end].c == '\r' && end + 1 < chars.size() && chars[end + 1].c == '\n') ? 2 : 1);
    }
    return lines;
}

}  // namespace dw::gdi
