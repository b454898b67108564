// Icons: decoding .ico files, the system icons, and making icon objects.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "win16/types.h"

namespace dw::gdi {

struct DecodedIcon {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // the colour (XOR) image, top row first
    std::vector<uint8_t> mask;     // the AND mask: 1 keeps the destination pixel
};

// The image of a whole .ico file that suits a 16-colour display best: 32x32 with 16 colours,
// else the 32x32 image nearest to 16 colours, else the first image that decodes.
std::optional<DecodedIcon> DecodeIconFile(std::span<const uint8_t> bytes);

// A system icon drawn by the platform: IDI_APPLICATION, IDI_HAND, IDI_QUESTION,
// IDI_EXCLAMATION, IDI_ASTERISK (resource ids 32512 to 32516).
std::optional<DecodedIcon> SystemIcon(WORD id);

// An icon object from a decoded image; `shared` icons (system icons and icons loaded from
// resources, handed out again on each load) are never destroyed.
HICON MakeIcon(DecodedIcon icon, bool shared);

}  // namespace dw::gdi
