// The modal loop that MessageBox runs, and that DialogBox runs too.
#pragma once

#include <functional>

#include "win16/user.h"

namespace dw::user {

enum class ModalEnd {
    Done,        // `done` said so
    WindowGone,  // the modal window was destroyed (also by a clean end)
    Quit,        // WM_QUIT was read; it has been posted again for the loop outside
};

// Reads messages (waiting while there are none) until `done` returns true or the window is
// gone. Each message goes to the WH_MSGFILTER hooks with `filterCode` (MSGF_MESSAGEBOX,
// MSGF_DIALOGBOX) first; one they swallow goes no further. Then `handled` may take it (e.g.
// IsDialogMessage); else it is translated and dispatched, whatever window it is for, so the
// windows behind keep working.
ModalEnd RunModalLoop(HWND window, int filterCode, const std::function<bool()>& done,
                      const std::function<bool(MSG&)>& handled = nullptr);

}  // namespace dw::user
