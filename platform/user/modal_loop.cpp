/*
 * Pumps messages for a modal window, testing before each one whether the caller is done, the
 * window is gone or a clean end was asked for. `done` is tested first, so its result wins even if
 * the window has been destroyed.
 */
#include "platform/user/modal_loop.h"

#include "platform/user/clean_end.h"
#include "platform/user/internal/message_queue.h"
#include "platform/user/internal/window.h"

namespace dw::user {

ModalEnd RunModalLoop(HWND window, int filterCode, const std::function<bool()>& done,
                      const std::function<bool(MSG&)>& handled) {
    for (;;) {
        if (done && done()) return ModalEnd::Done;
        if (!Find(window)) return ModalEnd::WindowGone;
        if (CleanEndRequested()) {
            HandleCleanEnd();
            // A modal window made after the end was asked for goes too.
            if (Find(window)) DestroyWindow(window);
            return ModalEnd::WindowGone;
        }
        MSG msg;
        // Asks without waiting, so that the exits above are tested again after each wait.
        if (!NextMessage(msg, 0, 0, 0, true, false)) {
            WaitForMessages();
            continue;
        }
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return ModalEnd::Quit;
        }
        if (CallMsgFilter(&msg, filterCode)) continue;
        if (handled && handled(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

}  // namespace dw::user
