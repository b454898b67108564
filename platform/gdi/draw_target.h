// The seam between USER and GDI: USER says where a window's device context draws, GDI draws.
#pragma once

#include "video/surface.h"
#include "win16/types.h"

namespace dw::gdi {

// Where a window DC draws: into `surface` (its top-level window's surface), with the DC's
// coordinate (0,0) at (originX, originY) of the surface, clipped to `clip` (surface
// coordinates, right and bottom exclusive).
struct DrawTarget {
    HWND window = 0;
    video::Surface* surface = nullptr;
    int originX = 0;
    int originY = 0;
    RECT clip{};
};

// Makes a DC that draws into a window as `target` says; USER's GetDC and BeginPaint use it.
HDC CreateWindowDC(const DrawTarget& target);
// Ends such a DC; USER's ReleaseDC and EndPaint use it. Returns false for another kind of DC.
bool DeleteWindowDC(HDC hdc);
// Called by GDI after every drawing call into a window DC, with the top-level window whose
// surface changed; USER installs it to schedule the screen's next presentation.
void SetSurfaceChangedCallback(void (*callback)(HWND window));

}  // namespace dw::gdi
