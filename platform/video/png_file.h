// PNG files of 0x00RRGGBB pictures, through libpng.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace dw::video {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, row by row
};

// Writes an 8-bit RGB PNG to a new file beside `path` and renames it over `path`, so that a
// reader sees the old picture or the new one, never part of one. On failure returns false,
// leaves `path` as it was, and says why in `error`.
bool WritePngAtomically(const std::string& path, int width, int height, const uint32_t* pixels, std::string& error);

// Reads any PNG as 0x00RRGGBB (alpha dropped); nothing when the file is missing or unreadable.
std::optional<Picture> ReadPng(const std::string& path);

}  // namespace dw::video
