// Text as DrawText rendered it, kept for the next DrawText of the same text in the same font
// and format into a rectangle of the same size: the label of an icon drawn every frame is laid
// out and rendered glyph by glyph once, and then only its pixels are set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace dw::gdi {

// A run of text-coloured pixels on one row, relative to the text rectangle's top left.
struct TextSpan {
    int16_t y;
    int16_t left;
    int16_t right;  // exclusive
};

struct RenderedText {
    std::vector<TextSpan> spans;
    int left = 0, top = 0, right = 0, bottom = 0;  // the spans' bounds
    int height = 0;                                // what DrawText returns
    // The spans' bounds as an image, row by row: 0xFF where a span covers the pixel, else 0.
    // Setting text wholly inside the clip goes row by row through this, a few pixels at once.
    std::vector<uint8_t> mask;
    size_t bytes() const { return sizeof(RenderedText) + spans.capacity() * sizeof(TextSpan) + mask.capacity(); }
    // Makes the bounds and the mask from the spans.
    void finish();
};

// A least-recently-used cache bounded in entries and in bytes.
class TextCache {
public:
    static constexpr size_t kMaxEntries = 1024;
    static constexpr size_t kMaxBytes = 4u * 1024u * 1024u;

    // The key of a drawing: everything its pixels depend on but the colour and the position.
    static std::string Key(const void* face, bool underline, bool strikeOut, unsigned format, int width, int height,
                           std::string_view text);
    // The same key written into `key`, reusing its memory (no allocation once it is large
    // enough): for the look-up of every DrawText.
    static void MakeKey(std::string& key, const void* face, bool underline, bool strikeOut, unsigned format, int width,
                        int height, std::string_view text);

    // The entry for `key`, made the most recently used; null when there is none.
    const RenderedText* find(std::string_view key);
    void insert(const std::string& key, RenderedText text);
    size_t entries() const { return index_.size(); }
    size_t bytes() const { return bytes_; }
    void clear();

private:
    struct Entry {
        std::string key;
        RenderedText text;
        uint64_t lastUse = 0;
    };
    // Drops the least recently used entry.
    void evictOne();

    // Recency is a use counter in each entry rather than a list kept in order: a hit only
    // stamps its entry, and the (rarer) eviction looks for the smallest stamp.
    std::unordered_map<std::string_view, std::unique_ptr<Entry>> index_;
    uint64_t uses_ = 0;
    size_t bytes_ = 0;
};

// The cache DrawText uses.
TextCache& DrawTextCache();

}  // namespace dw::gdi
