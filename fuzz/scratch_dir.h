// A scratch directory for the fuzz targets that read files, made once per process on tmpfs when
// there is one (so that the atomic writers' syncs cost nothing) and removed at exit.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace dwfuzz {

inline const std::string& ScratchDir() {
    static const std::string path = [] {
        const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/dwfuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        static const struct Remover {
            std::string dir;
            ~Remover() {
                std::error_code error;
                std::filesystem::remove_all(dir, error);
            }
        } remover{pattern};
        return pattern;
    }();
    return path;
}

inline void WriteScratchFile(const std::string& path, std::string_view text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
}

inline std::string ReadScratchFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace dwfuzz
