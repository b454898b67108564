// The seam between USER and GDI: USER says where a window's device context draws, GDI draws.
#pragma once

#include "platform/video/surface.h"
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
    // The top-level window that owns `surface`, when `window` is a child; 0 means `window`
    // itself. The surface-changed callback is given this window.
    HWND topLevel = 0;
};

// Makes a DC that draws into a window as `target` says; USER's GetDC and BeginPaint use it.
HDC CreateWindowDC(const DrawTarget& target);
// Ends such a DC; USER's ReleaseDC and EndPaint use it. Returns false for another kind of DC.
bool DeleteWindowDC(HDC hdc);
// Called by GDI after every drawing call into a window DC, with the top-level window whose
// surface changed; USER installs it to schedule the screen's next presentation.
void SetSurfaceChangedCallback(void (*callback)(HWND window));

// Points every window DC of `window` that is still open at another surface (after USER gave
// the window a new surface, for example when it was resized). The caller gives the new clip.
void RetargetWindowDCs(HWND window, video::Surface* surface, int originX, int originY, const RECT& clip);

}  // namespace dw::gdi
