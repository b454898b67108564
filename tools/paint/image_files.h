// Writing pictures as 4-bit Windows bitmap files and 32 by 32 icon files.
#pragma once

#include <filesystem>
#include <vector>

#include "canvas.h"

namespace dw::paint {

// A bottom-up, uncompressed 4-bit bitmap with the sixteen-colour palette.
void WriteBitmapFile(const std::filesystem::path& path, const Canvas& picture);

// An icon file with one 4-bit image; `transparent[y * width + x]` marks the pixels where the
// screen shows through (the AND mask bit set, the colour black).
void WriteIconFile(const std::filesystem::path& path, const Canvas& picture, const std::vector<bool>& transparent);

}  // namespace dw::paint
