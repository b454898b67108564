// Text as DrawText rendered it, kept for the next DrawText of the same text in the same font
// and format into a rectangle of the same size: the label of an icon drawn every frame is laid
// out and rendered glyph by glyph once, and then only its pixels are set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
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
    // The spans' bounds as an image, row by row and one bit per pixel (the lowest bit of a
    // byte first), each row starting on a byte: set where a span covers the pixel. Setting
    // text wholly inside the clip goes row by row through this, eight pixels at once; a label's
    // mask is a few cache lines, where one byte a pixel took ten.
    std::vector<uint8_t> mask;
    size_t maskRowBytes() const { return (static_cast<size_t>(right - left) + 7) / 8; }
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

    TextCache();

    // The entry for `key`, made the most recently used; null when there is none.
    const RenderedText* find(std::string_view key);
    void insert(const std::string& key, RenderedText text);
    size_t entries() const { return entries_; }
    size_t bytes() const { return bytes_; }
    void clear();

private:
    struct Entry {
        std::string key;
        RenderedText text;
    };
    // One place of an open-addressed table (linear probing). The hash and the recency stamp
    // sit in the table itself: a look-up reads the entry only when the hash matches, a hit
    // stamps its slot, and the (rarer) eviction looks for the smallest stamp without reading
    // any entry. Each label drawn every frame is a hit, and the frame's pixels push the
    // entries out of the processor's caches between frames: every entry read is a miss.
    struct Slot {
        uint64_t hash = 0;
        uint64_t lastUse = 0;
        std::unique_ptr<Entry> entry;  // null: free
    };
    // Twice the entries, so that probe runs stay short.
    static constexpr size_t kSlots = 2 * kMaxEntries;

    static uint64_t Hash(std::string_view key);
    // The slot holding `key`, or the free slot where it would go.
    size_t locate(std::string_view key, uint64_t hash) const;
    // Empties slot `at` and moves later slots of its probe run back into the gap.
    void erase(size_t at);
    // Drops the least recently used entry.
    void evictOne();

    std::vector<Slot> slots_;
    size_t entries_ = 0;
    uint64_t uses_ = 0;
    size_t bytes_ = 0;
};

// The cache DrawText uses.
TextCache& DrawTextCache();

}  // namespace dw::gdi
