#include "platform/video/frame_share.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

namespace dw::video {

// The file: this header, then width x height pixels. The sequence is odd while a frame is
// being written and even once it is whole (a reader that sees it change copies again).
struct FrameShare::Header {
    uint32_t magic;
    uint32_t width;
    uint32_t height;
    std::atomic<uint32_t> sequence;
};

namespace {

constexpr uint32_t kMagic = 0x53465744;  // "DWFS"
constexpr uint32_t kLargestSide = 16384;

// Copies the rows of a frame of `into`'s size that differ from what `into` holds, and returns
// them as bands of whole rows, top first; `into` logs nothing itself.
std::vector<PixelRect> CopyChangedRows(const uint32_t* pixels, Surface& into) {
    std::vector<PixelRect> bands;
    const int width = into.width();
    const size_t rowBytes = static_cast<size_t>(width) * sizeof(uint32_t);
    const Surface& known = into;
    for (int y = 0; y < into.height(); ++y) {
        const uint32_t* from = pixels + static_cast<size_t>(y) * width;
        if (std::memcmp(known.row(y), from, rowBytes) == 0) continue;
        std::memcpy(into.drawRow(y), from, rowBytes);
        if (!bands.empty() && bands.back().bottom == y) {
            bands.back().bottom = y + 1;
        } else {
            bands.push_back(PixelRect{0, y, width, y + 1});
        }
    }
    return bands;
}

}  // namespace

FrameShare::~FrameShare() { unmap(); }

bool FrameShare::map(int fd, size_t bytes, bool writable) {
    void* at = ::mmap(nullptr, bytes, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
    if (at == MAP_FAILED) return false;
    map_ = at;
    bytes_ = bytes;
    return true;
}

void FrameShare::unmap() {
    if (map_) ::munmap(map_, bytes_);
    map_ = nullptr;
    bytes_ = 0;
    wholeWritten_ = false;
    mappedInode_ = 0;
}

bool FrameShare::publishTo(const std::string& name, int width, int height) {
    unmap();
    const size_t bytes = sizeof(Header) + static_cast<size_t>(width) * height * sizeof(uint32_t);
    const int fd = ::shm_open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    struct stat info {};
    // Never shrunk: a reader copying from the end of a larger frame would fault.
    const bool large = ::fstat(fd, &info) == 0 && static_cast<size_t>(info.st_size) >= bytes;
    const bool ok = (large || ::ftruncate(fd, static_cast<off_t>(bytes)) == 0) && map(fd, bytes, true);
    ::close(fd);
    if (!ok) return false;
    auto* header = static_cast<Header*>(map_);
    header->sequence.fetch_add(1);  // odd: not whole while the size changes
    header->magic = kMagic;
    header->width = static_cast<uint32_t>(width);
    header->height = static_cast<uint32_t>(height);
    return true;
}

void FrameShare::publish(const Surface& frame, const std::vector<PixelRect>* changed) {
    if (!map_) return;
    auto* header = static_cast<Header*>(map_);
    if (header->width != static_cast<uint32_t>(frame.width()) ||
        header->height != static_cast<uint32_t>(frame.height()))
        return;
    if (header->sequence.load() % 2 == 0) header->sequence.fetch_add(1);
    auto* pixels = reinterpret_cast<uint32_t*>(header + 1);
    if (!wholeWritten_ || changed == nullptr) {
        std::memcpy(pixels, frame.pixels(), static_cast<size_t>(frame.width()) * frame.height() * sizeof(uint32_t));
        wholeWritten_ = true;
    } else {
        // The rest of the object already holds the frame: only what changed is copied.
        for (const PixelRect& r : *changed) {
            const PixelRect c{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, frame.width()),
                              std::min(r.bottom, frame.height())};
            if (c.right <= c.left) continue;
            for (int y = c.top; y < c.bottom; ++y)
                std::memcpy(pixels + static_cast<size_t>(y) * frame.width() + c.left, frame.row(y) + c.left,
                            static_cast<size_t>(c.right - c.left) * sizeof(uint32_t));
        }
    }
    header->sequence.fetch_add(1);
}

void FrameShare::Remove(const std::string& name) { ::shm_unlink(name.c_str()); }

bool FrameShare::readNewer(const std::string& name, Surface& into) {
    const int fd = ::shm_open(name.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd < 0) return false;
    struct stat info {};
    const bool ok = ::fstat(fd, &info) == 0 && static_cast<size_t>(info.st_size) > sizeof(Header);
    // The same object at the same size stays mapped; a new owner's, or a grown one, is mapped anew.
    if (!ok || static_cast<uint64_t>(info.st_ino) != mappedInode_ || static_cast<size_t>(info.st_size) != bytes_) {
        unmap();
        if (ok && map(fd, static_cast<size_t>(info.st_size), false)) mappedInode_ = static_cast<uint64_t>(info.st_ino);
    }
    ::close(fd);
    if (!map_) return false;
    const auto* header = static_cast<const Header*>(map_);
    const uint32_t before = header->sequence.load();
    const uint32_t width = header->width;
    const uint32_t height = header->height;
    if (header->magic != kMagic || before % 2 != 0 || before == lastSequence_ || width == 0 || height == 0 ||
        width > kLargestSide || height > kLargestSide ||
        sizeof(Header) + static_cast<size_t>(width) * height * sizeof(uint32_t) > bytes_) {
        return false;
    }
    const auto* pixels = reinterpret_cast<const uint32_t*>(header + 1);
    if (width == static_cast<uint32_t>(into.width()) && height == static_cast<uint32_t>(into.height())) {
        // Only the rows that differ are written, and logged as drawn in bands, so that the
        // screen sends the X server the bands that changed rather than the whole frame.
        const std::vector<PixelRect> bands = CopyChangedRows(pixels, into);
        for (const PixelRect& band : bands) into.drawn(band);
        if (header->sequence.load() != before) return false;
        lastSequence_ = before;
        return true;
    }
    // Nearest pixel, straight from the shared frame into `into`.
    for (int y = 0; y < into.height(); ++y) {
        const uint32_t* from = pixels + static_cast<size_t>(static_cast<uint64_t>(y) * height / into.height()) * width;
        uint32_t* to = into.row(y);
        for (int x = 0; x < into.width(); ++x) to[x] = from[static_cast<uint64_t>(x) * width / into.width()];
    }
    if (header->sequence.load() != before) return false;  // written meanwhile: next time
    lastSequence_ = before;
    return true;
}

}  // namespace dw::video
