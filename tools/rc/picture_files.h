// Reading the picture files a script names: bitmaps (.bmp) and icons (.ico).
#pragma once

#include <filesystem>
#include <vector>

#include "diagnostics.h"

namespace dw::rc {

// A Windows bitmap file without its 14-byte file header: BITMAPINFOHEADER, colour table and
// bits. Only uncompressed bottom-up bitmaps of 1, 4, 8 or 24 bits per pixel whose bits follow
// the colour table directly are taken. `where` is the script line that names the file.
std::vector<unsigned char> ReadBitmapFile(const std::filesystem::path& path, const Location& where);

// A whole icon file, after checking its directory.
std::vector<unsigned char> ReadIconFile(const std::filesystem::path& path, const Location& where);

}  // namespace dw::rc
