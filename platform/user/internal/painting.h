// Painting: update regions, WM_PAINT, device contexts onto windows, and showing the windows'
// surfaces on the screen.
#pragma once

#include "platform/user/internal/window.h"

namespace dw::user {

// The surface a top-level window (or the desktop) draws into, made when first needed.
video::Surface* SurfaceOf(Window& topLevel);
// Gives a top-level window a surface of its new size, keeping what fits of the picture.
void ResizeSurface(HWND topLevel);
// Points the open DCs of a window and its descendants at where the windows are now.
void RetargetDCs(HWND hwnd);

// A DC for the whole window, its frame included (non-client painting).
HDC WholeWindowDC(HWND hwnd);
void ReleaseWindowDC(HDC dc);

// Marks part of the client area (all of it for null; client coordinates) as needing WM_PAINT,
// and the children that overlap it, whose pixels the parent's painting covers.
void Invalidate(HWND hwnd, const RECT* clientRect, bool erase);
// The area a child covered in its parent is painted again (after it moved or was hidden).
void InvalidateUnder(const Window& child);
// The frame needs painting before the next WM_PAINT of the window.
void InvalidateNonClient(HWND hwnd);
// The window that gets the next WM_PAINT: showing, with something to paint; top-level windows
// from the top of the z-order, parents before children. `filter` limits it to one window.
HWND WindowNeedingPaint(HWND filter);

// Something on the screen changed; PresentIfChanged composes it again.
void ScreenChanged();
void PresentIfChanged();
// GDI's surface-changed callback.
void OnSurfaceChanged(HWND window);

}  // namespace dw::user
