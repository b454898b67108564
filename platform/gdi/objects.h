// The drawing objects behind GDI handles: device contexts, bitmaps, brushes, pens, fonts and
// icons.
#pragma once

#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

#include "platform/gdi/draw_target.h"
#include "platform/gdi/font_face.h"
#include "platform/video/surface.h"
#include "win16/gdi.h"

namespace dw::gdi {

struct BitmapObject {
    std::unique_ptr<video::Surface> surface;
    bool monochrome = false;
    HDC selectedInto = 0;  // the memory DC holding it, 0 when free
};

// Brushes, pens and fonts count the DCs that hold them: a held object cannot be deleted.
struct BrushObject {
    COLORREF color = 0;
    bool hollow = false;
    unsigned selections = 0;
};

struct PenObject {
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
    unsigned selections = 0;
};

struct FontObject {
    LOGFONT logFont{};
    std::shared_ptr<FontFace> face;
    unsigned selections = 0;
};

// An icon: its colour image and its AND mask (1 keeps the destination pixel), drawn as
// destination AND mask XOR image.
struct IconObject {
    std::unique_ptr<video::Surface> image;
    std::vector<uint8_t> mask;  // one byte per pixel, row by row
};

struct DcObject {
    bool isWindow = false;
    DrawTarget target;   // where a window DC draws
    HBITMAP bitmap = 0;  // memory DCs
    HBRUSH brush = 0;
    HPEN pen = 0;
    HFONT font = 0;
    COLORREF textColor = RGB(0, 0, 0);
    COLORREF bkColor = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int penX = 0;
    int penY = 0;
};

using GdiObject = std::variant<DcObject, BitmapObject, BrushObject, PenObject, FontObject, IconObject>;

}  // namespace dw::gdi
