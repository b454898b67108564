// The non-client area: frame, caption bar with the system-menu box, scroll-bar strips.
#pragma once

#include "platform/user/internal/window.h"

namespace dw::user {

struct FrameLayout {
    int frame = 0;             // thickness of the frame on every side
    bool dialogFrame = false;  // the modal-dialog frame
    bool thickFrame = false;
    int caption = 0;  // height of the caption bar with its lower line
    int vscroll = 0;  // width of the vertical scroll-bar strip
    int hscroll = 0;  // height of the horizontal one
};

FrameLayout FrameLayoutOf(DWORD style, DWORD exStyle, bool topLevel);
// The client area of a window of that size, relative to its top-left corner.
RECT ClientAreaOf(DWORD style, DWORD exStyle, bool topLevel, int width, int height);
bool HasNonClientArea(const Window& window);
// Where a screen point lies in the window (HTCLIENT, HTCAPTION, HTSYSMENU, ...).
int NonClientHitTest(const Window& window, POINT screen);
// DefWindowProc's WM_NCPAINT: draws the frame, the caption in the look of captionActive, and
// the scroll-bar strips.
void PaintNonClient(HWND hwnd);
// Deletes the caption font at the end of the session.

}  // namespace dw::user
