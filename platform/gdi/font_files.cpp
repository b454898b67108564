/*
 * Finds the TrueType file for a font family with bold and italic flags, and reports which of those
 * styles the file itself provides. FindFontFile steps through fallback styles, FirstInstalled
 * tries two file names for each, and Locate searches the directory trees for one name. Locate
 * remembers its answers, misses included, for the life of the process, so a file installed after
 * its name was looked up stays unseen. When nothing is found the path is empty.
 */
#include "platform/gdi/internal/font_files.h"

#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <vector>

#ifndef DW_FONT_DIRS
#define DW_FONT_DIRS "/usr/share/fonts/truetype"
#endif

namespace dw::gdi {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> SearchDirectories() {
    std::vector<std::string> dirs;
    const char* env = std::getenv("DW_FONT_DIRS");
    // The environment variable replaces the built-in list instead of adding to it; set but empty
    // counts as unset.
    std::stringstream list(env && *env ? env : DW_FONT_DIRS);
    for (std::string dir; std::getline(list, dir, ':');) {
        if (!dir.empty()) dirs.push_back(dir);
    }
    dirs.push_back("/usr/share/fonts");
    return dirs;
}

// Path of the first file called `name` below the search directories, cached.
std::string Locate(const std::string& name) {
    static std::mutex mutex;
    static std::map<std::string, std::string>* found = new std::map<std::string, std::string>;
    // Held during the directory walk too, so threads asking for the same name do not both search
    // the disk.
    std::lock_guard lock(mutex);
    if (auto it = found->find(name); it != found->end()) return it->second;
    std::string path;
    for (const std::string& dir : SearchDirectories()) {
        // Error codes replace exceptions here: a tree that cannot be read ends its own search and
        // the next directory is tried.
        std::error_code ec;
        if (!fs::is_directory(dir, ec)) continue;
        for (auto it = fs::recursive_directory_iterator(dir, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->path().filename() == name && it->is_regular_file(ec)) {
                path = it->path().string();
                break;
            }
        }
        if (!path.empty()) break;
    }
    (*found)[name] = path;
    return path;
}

// File names by family, in order of preference; style index: regular, bold, italic, both.
struct FamilyFiles {
    std::array<const char*, 4> liberation;
    std::array<const char*, 4> dejavu;
};

const FamilyFiles& FilesOf(FontFamily family) {
    static const FamilyFiles sans{
        {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
         "LiberationSans-BoldItalic.ttf"},
        {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"}};
    static const FamilyFiles serif{
        {"LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf", "LiberationSerif-Italic.ttf",
         "LiberationSerif-BoldItalic.ttf"},
        {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf", "DejaVuSerif-BoldItalic.ttf"}};
    static const FamilyFiles mono{{"LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf", "LiberationMono-Italic.ttf",
                                   "LiberationMono-BoldItalic.ttf"},
                                  {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Oblique.ttf",
                                   "DejaVuSansMono-BoldOblique.ttf"}};
    switch (family) {
    case FontFamily::Serif: return serif;
    case FontFamily::Mono: return mono;
    case FontFamily::Sans: break;
    }
    return sans;
}

// Empty when neither file is installed; `style` must be 0 to 3, as it indexes both arrays.
std::string FirstInstalled(const FamilyFiles& files, size_t style) {
    for (const char* name : {files.liberation[style], files.dejavu[style]}) {
        std::string path = Locate(name);
        if (!path.empty()) return path;
    }
    return {};
}

}  // namespace

FontFile FindFontFile(FontFamily family, bool bold, bool italic) {
    // Bit 0 is bold and bit 1 italic, matching the array order: bold italic is 3.
    const size_t style = (bold ? 1u : 0u) | (italic ? 2u : 0u);
    // All styles of the wanted family come before sans, so a regular serif file beats a bold sans
    // one. Bold italic tries styles 3, 1, 2, 0.
    for (FontFamily f : {family, FontFamily::Sans}) {
        const FamilyFiles& files = FilesOf(f);
        // The exact style, then dropping italic, then dropping bold, then regular.
        for (size_t s : {style, style & 1u, style & 2u, size_t{0}}) {
            // The flags returned describe style `s`, not the request, so the caller can tell which
            // style it still has to synthesize.
            std::string path = FirstInstalled(files, s);
            if (!path.empty()) return {path, (s & 1u) != 0, (s & 2u) != 0};
        }
    }
    return {};
}

}  // namespace dw::gdi
