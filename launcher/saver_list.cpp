/*
 * Finds saver programs by searching executable files for an embedded text marker; no program is
 * run and no module format is parsed. FindSavers walks the directories, hands regular, executable
 * files it has not met before to SaverDescription, and keeps those that yield a name.
 * SaverDescription maps the file and searches its raw bytes, so the marker counts wherever it lies
 * in the file.
 */
#include "launcher/saver_list.h"

#include <fcntl.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace dwdesk {

namespace {

constexpr char kMarker[] = "SCRNSAVE :";
constexpr size_t kMarkerLength = sizeof kMarker - 1;
constexpr size_t kLongestName = 128;
// Programs bigger than this are not looked into (nobody's saver is that big).
constexpr off_t kLargestProgram = 256L * 1024 * 1024;

bool Printable(unsigned char c) { return c >= 0x20 && c < 0x7F; }

}  // namespace

std::optional<std::string> SaverDescription(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    // The lower limit, the marker's 10 bytes, also keeps an empty file away from mmap, which
    // refuses a zero length.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < static_cast<off_t>(kMarkerLength) ||
        info.st_size > kLargestProgram) {
        ::close(fd);
        return std::nullopt;
    }
    const size_t size = static_cast<size_t>(info.st_size);
    // The mapping outlives the descriptor, which is why the file can be closed at once and only
    // munmap is left for the end.
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) return std::nullopt;
    const auto* bytes = static_cast<const unsigned char*>(map);
    std::optional<std::string> name;
    const unsigned char* at = bytes;
    const unsigned char* end = bytes + size;
    // The description is a zero-terminated text: the marker, then a printable name.
    while (!name && at < end) {
        const void* hit = ::memmem(at, static_cast<size_t>(end - at), kMarker, kMarkerLength);
        if (hit == nullptr) break;
        const auto* start = static_cast<const unsigned char*>(hit) + kMarkerLength;
        const unsigned char* stop = start;
        while (stop < end && stop - start <= static_cast<ptrdiff_t>(kLongestName) && Printable(*stop)) ++stop;
        // Only a zero byte ends a valid name. 128 characters pass; at 129 the loop stops and the
        // length test refuses. An empty name, or one cut off by the end of the file, is refused
        // too.
        if (stop < end && *stop == 0 && stop > start && stop - start <= static_cast<ptrdiff_t>(kLongestName)) {
            name = std::string(reinterpret_cast<const char*>(start), static_cast<size_t>(stop - start));
        }
        // After a refused hit the search goes on just behind that marker, so a later, well-formed
        // one is still found.
        at = start;
    }
    ::munmap(map, size);
    return name;
}

std::vector<SaverProgram> FindSavers(const std::vector<std::string>& directories) {
    std::vector<SaverProgram> found;
    std::set<std::string> seen;
    for (const std::string& directory : directories) {
        std::vector<SaverProgram> here;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
            std::error_code entryError;
            if (!entry.is_regular_file(entryError)) continue;
            const std::string path = entry.path().string();
            if (::access(path.c_str(), X_OK) != 0) continue;
            const std::string real = std::filesystem::weakly_canonical(entry.path(), entryError).string();
            // Links to one file share a real path, so the first one met wins, across directories
            // too. The path kept is the one found, not the resolved one.
            if (!seen.insert(real.empty() ? path : real).second) continue;
            if (auto name = SaverDescription(path)) here.push_back({*name, path});
        }
        std::sort(here.begin(), here.end(), [](const SaverProgram& a, const SaverProgram& b) {
            return a.name != b.name ? a.name < b.name : a.path < b.path;
        });
        found.insert(found.end(), here.begin(), here.end());
    }
    return found;
}

}  // namespace dwdesk
