#include "platform/gdi/text_cache.h"

#include <algorithm>
#include <cstring>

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
        if (right == 0) {
            left = span.left, top = span.y;
            right = span.right, bottom = span.y + 1;
        }
        left = std::min<int>(left, span.left);
        right = std::max<int>(right, span.right);
        top = std::min<int>(top, span.y);
        bottom = std::max<int>(bottom, span.y + 1);
    }
    const size_t width = static_cast<size_t>(right - left);
    mask.assign(width * static_cast<size_t>(bottom - top), 0);
    for (const TextSpan& span : spans) {
        uint8_t* row = mask.data() + static_cast<size_t>(span.y - top) * width - left;
        std::fill(row + span.left, row + span.right, uint8_t{0xFF});
    }
}

const RenderedText* TextCache::find(std::string_view key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    it->second->lastUse = ++uses_;
    return &it->second->text;
}

void TextCache::evictOne() {
    auto oldest = index_.begin();
    for (auto it = index_.begin(); it != index_.end(); ++it) {
        if (it->second->lastUse < oldest->second->lastUse) oldest = it;
    }
    bytes_ -= oldest->second->text.bytes() + oldest->second->key.size();
    index_.erase(oldest);
}

void TextCache::insert(const std::string& key, RenderedText text) {
    const size_t size = text.bytes() + key.size();
    if (size > kMaxBytes || index_.count(key) != 0) return;
    while (!index_.empty() && (index_.size() >= kMaxEntries || bytes_ + size > kMaxBytes)) evictOne();
    auto entry = std::make_unique<Entry>(Entry{key, std::move(text), ++uses_});
    const std::string_view view = entry->key;
    index_.emplace(view, std::move(entry));
    bytes_ += size;
}

void TextCache::clear() {
    index_.clear();
    bytes_ = 0;
}

TextCache& DrawTextCache() {
    // Never destroyed, like the fonts whose faces its keys name.
    static TextCache* cache = new TextCache;
    return *cache;
}

}  // namespace dw::gdi
