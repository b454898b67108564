#include "platform/gdi/text_cache.h"

#include <cstring>

namespace dw::gdi {

std::string TextCache::Key(const void* face, bool underline, bool strikeOut, unsigned format, int width,
                           int height, std::string_view text) {
    struct Head {
        const void* face;
        unsigned format;
        int width;
        int height;
        bool underline;
        bool strikeOut;
    } head{};
    std::memset(&head, 0, sizeof(head));   // padding too, since the bytes are compared
    head.face = face;
    head.format = format;
    head.width = width;
    head.height = height;
    head.underline = underline;
    head.strikeOut = strikeOut;
    std::string key(reinterpret_cast<const char*>(&head), sizeof(head));
    key.append(text);
    return key;
}

const RenderedText* TextCache::find(const std::string& key) {
    auto it = index_.find(key);
    if (it == index_.end()) return nullptr;
    order_.splice(order_.begin(), order_, it->second);
    return &it->second->text;
}

void TextCache::insert(const std::string& key, RenderedText text) {
    const size_t size = text.bytes() + key.size();
    if (size > kMaxBytes || index_.count(key) != 0) return;
    while (!order_.empty() && (index_.size() >= kMaxEntries || bytes_ + size > kMaxBytes)) {
        const Entry& last = order_.back();
        bytes_ -= last.text.bytes() + last.key.size();
        index_.erase(last.key);
        order_.pop_back();
    }
    order_.push_front(Entry{key, std::move(text)});
    index_.emplace(order_.front().key, order_.begin());
    bytes_ += size;
}

void TextCache::clear() {
    index_.clear();
    order_.clear();
    bytes_ = 0;
}

TextCache& DrawTextCache() {
    // Never destroyed, like the fonts whose faces its keys name.
    static TextCache* cache = new TextCache;
    return *cache;
}

}  // namespace dw::gdi
