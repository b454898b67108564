/*
 * Remembers finished text drawings in a hash table so that a repeated DrawText can skip layout and
 * rendering. DrawText builds a key with MakeKey and asks find; on a miss it renders spans, has
 * finish turn them into bounds and a bit mask, and hands the result to insert under the same key.
 * insert evicts by recency stamp until both the entry and the byte limits hold.
 */
#include "platform/gdi/text_cache.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace dw::gdi {

namespace {

// The fixed part of a key, before the text.
struct KeyHead {
    const void* face;
    unsigned format;
    int width;
    int height;
    bool underline;
    bool strikeOut;
};

}  // namespace

void TextCache::MakeKey(std::string& key, const void* face, bool underline, bool strikeOut, unsigned format, int width,
                        int height, std::string_view text) {
    KeyHead head;
    std::memset(&head, 0, sizeof(head));  // padding too, since the bytes are compared
    head.face = face;
    head.format = format;
    head.width = width;
    head.height = height;
    head.underline = underline;
    head.strikeOut = strikeOut;
    key.resize(sizeof(head) + text.size());
    std::memcpy(key.data(), &head, sizeof(head));
    // The head has a fixed size, so the text needs no length or separator to keep keys distinct.
    if (!text.empty()) std::memcpy(key.data() + sizeof(head), text.data(), text.size());
}

std::string TextCache::Key(const void* face, bool underline, bool strikeOut, unsigned format, int width, int height,
                           std::string_view text) {
    std::string key;
    MakeKey(key, face, underline, strikeOut, format, width, height, text);
    return key;
}

void RenderedText::finish() {
    left = top = right = bottom = 0;
    for (const TextSpan& span : spans) {
        // right is exclusive, so it is at least 1 after the first span and 0 can mean that none
        // has been seen.
        if (right == 0) {
            left = span.left, top = span.y;
            right = span.right, bottom = span.y + 1;
        }
        left = std::min<int>(left, span.left);
        right = std::max<int>(right, span.right);
        top = std::min<int>(top, span.y);
        bottom = std::max<int>(bottom, span.y + 1);
    }
    const size_t rowBytes = maskRowBytes();
    mask.assign(rowBytes * static_cast<size_t>(bottom - top), 0);
    for (const TextSpan& span : spans) {
        uint8_t* row = mask.data() + static_cast<size_t>(span.y - top) * rowBytes;
        // Spans 3 to 7 on row 2 and 1 to 5 on row 3 give left 1 and one byte a row: 0x3C, then
        // 0x0F.
        for (int x = span.left - left; x < span.right - left; ++x) row[x >> 3] |= static_cast<uint8_t>(1u << (x & 7));
    }
}

TextCache::TextCache() : slots_(kSlots) {}

uint64_t TextCache::Hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

size_t TextCache::locate(std::string_view key, uint64_t hash) const {
    // Ends only because insert keeps at least half the slots free; the mask needs kSlots to be a
    // power of two.
    for (size_t at = hash & (kSlots - 1);; at = (at + 1) & (kSlots - 1)) {
        const Slot& slot = slots_[at];
        if (!slot.entry || (slot.hash == hash && slot.entry->key == key)) return at;
    }
}

// The result points into the heap entry, so it survives slot moves but not eviction or clear.
const RenderedText* TextCache::find(std::string_view key) {
    Slot& slot = slots_[locate(key, Hash(key))];
    if (!slot.entry) return nullptr;
    slot.lastUse = ++uses_;
    return &slot.entry->text;
}

void TextCache::erase(size_t at) {
    bytes_ -= slots_[at].entry->text.bytes() + slots_[at].entry->key.size();
    slots_[at] = Slot{};
    --entries_;
    // Backward-shift deletion: a later slot of the run moves into the gap unless the gap lies
    // before its home (between its home and itself, going round), so every entry stays
    // reachable from its home without markers of deleted slots.
    size_t gap = at;
    for (size_t next = (gap + 1) & (kSlots - 1); slots_[next].entry; next = (next + 1) & (kSlots - 1)) {
        const size_t home = slots_[next].hash & (kSlots - 1);
        // With the gap at 6 and an entry at 7, home 5 gives 2 < 1, so it moves; home 7 gives 0 <
        // 1, so it stays.
        const bool gapBeforeHome = ((next - home) & (kSlots - 1)) < ((next - gap) & (kSlots - 1));
        if (gapBeforeHome) continue;
        slots_[gap] = std::move(slots_[next]);
        slots_[next] = Slot{};
        gap = next;
    }
}

void TextCache::evictOne() {
    size_t oldest = kSlots;
    for (size_t at = 0; at < kSlots; ++at) {
        if (slots_[at].entry && (oldest == kSlots || slots_[at].lastUse < slots_[oldest].lastUse)) oldest = at;
    }
    if (oldest != kSlots) erase(oldest);
}

void TextCache::insert(const std::string& key, RenderedText text) {
    const size_t size = text.bytes() + key.size();
    const uint64_t hash = Hash(key);
    if (size > kMaxBytes || slots_[locate(key, hash)].entry) return;
    while (entries_ > 0 && (entries_ >= kMaxEntries || bytes_ + size > kMaxBytes)) evictOne();
    // Located again because evictions may have shifted slots.
    Slot& slot = slots_[locate(key, hash)];
    slot.hash = hash;
    slot.lastUse = ++uses_;
    slot.entry = std::make_unique<Entry>(Entry{key, std::move(text)});
    ++entries_;
    bytes_ += size;
}

// uses_ keeps counting, as only the order of stamps matters.
void TextCache::clear() {
    for (Slot& slot : slots_) slot = Slot{};
    entries_ = 0;
    bytes_ = 0;
}

TextCache& DrawTextCache() {
    // Never destroyed, like the fonts whose faces its keys name.
    static TextCache* cache = new TextCache;
    return *cache;
}

}  // namespace dw::gdi
