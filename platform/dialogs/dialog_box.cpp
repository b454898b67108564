// DialogBox: a dialog from the program's resources, run modally over its owner.
#include <functional>
#include <optional>
#include <span>

#include "platform/dialogs/internal/dialog_create.h"
#include "platform/dialogs/internal/dialog_state.h"
#include "platform/dialogs/dialog_template.h"
#include "platform/dialogs/dialogs_state.h"
#include "dwtest.h"
#include "platform/user/modal_loop.h"
#include "win16/kernel.h"

namespace dw::dialogs {
namespace {

struct DialogIdleAction {
    std::function<void(HWND)> action;
};

std::function<void(HWND)>& IdleAction() { return State().table<DialogIdleAction>().action; }

// The template bytes of a dialog resource, held for the length of a DialogBox.
class TemplateResource {
public:
    TemplateResource(HINSTANCE instance, LPCSTR name) {
        const HRSRC found = FindResource(instance, name, RT_DIALOG);
        if (!found) return;
        block_ = LoadResource(instance, found);
        const auto* bytes = static_cast<const unsigned char*>(LockResource(block_));
        if (bytes) dialog_ = ParseDialogTemplate(std::span(bytes, SizeofResource(instance, found)));
        if (block_) GlobalUnlock(block_);
    }
    ~TemplateResource() {
        if (block_) FreeResource(block_);
    }
    TemplateResource(const TemplateResource&) = delete;
    TemplateResource& operator=(const TemplateResource&) = delete;

    const std::optional<DialogTemplate>& dialog() const { return dialog_; }

private:
    HGLOBAL block_ = 0;
    std::optional<DialogTemplate> dialog_;
};

// The owner of a dialog is a top-level window: a child given as owner stands for its
// top-level window.
// The top-level window of `owner`'s family: a child window's dialog is owned by its top level.
HWND TopLevelOwner(HWND owner) {
    if (!owner || !IsWindow(owner)) return 0;
    while (GetWindowLong(owner, GWL_STYLE) & WS_CHILD) {
        const HWND parent = GetParent(owner);
        if (!parent) break;
        owner = parent;
    }
    return owner;
}

// Runs the modal loop until EndDialog or until the dialog is gone. While the queue is empty,
// the owner gets WM_ENTERIDLE once (unless DS_NOIDLEMSG) and a test's idle action runs.
void RunDialog(HWND dialog, HWND owner, const DialogState& state, DWORD style) {
    bool idleTold = false;
    auto done = [&]() {
        if (state.ended || !IsWindow(dialog)) return true;
        MSG next;
        if (PeekMessage(&next, 0, 0, 0, PM_NOREMOVE)) {
            idleTold = false;
            return false;
        }
        if (!idleTold && owner && IsWindow(owner) && !(style & DS_NOIDLEMSG)) {
            idleTold = true;
            SendMessage(owner, WM_ENTERIDLE, MSGF_DIALOGBOX, MAKELONG(dialog, 0));
        }
        if (IdleAction()) {
            const std::function<void(HWND)> action = IdleAction();
            action(dialog);
        }
        return state.ended || !IsWindow(dialog);
    };
    auto handled = [dialog](MSG& msg) { return IsWindow(dialog) && IsDialogMessage(dialog, &msg); };
    user::RunModalLoop(dialog, MSGF_DIALOGBOX, done, handled);
}

}  // namespace
}  // namespace dw::dialogs

using namespace dw::dialogs;

int DialogBoxParam(HINSTANCE hInstance, LPCSTR templateName, HWND owner, FARPROC dialogProc, LPARAM initParam) {
    const TemplateResource resource(hInstance, templateName);
    if (!resource.dialog() || !FarProcPointer(dialogProc)) return -1;
    owner = TopLevelOwner(owner);
    const HWND dialog = CreateDialogFromTemplate(hInstance, *resource.dialog(), owner, dialogProc, initParam);
    if (!dialog) return -1;
    const std::shared_ptr<DialogState> state = FindDialog(dialog);
    if (!state) return -1;

    // The owner takes no input while the dialog runs.
    const bool disabledOwner = owner && IsWindowEnabled(owner);
    if (disabledOwner) EnableWindow(owner, FALSE);
    if (!state->ended && IsWindow(dialog) && !IsWindowVisible(dialog)) {
        ShowWindow(dialog, SW_SHOWNORMAL);
        if (IsWindow(dialog)) UpdateWindow(dialog);
    }
    RunDialog(dialog, owner, *state, resource.dialog()->style);

    if (disabledOwner && IsWindow(owner)) EnableWindow(owner, TRUE);
    if (IsWindow(dialog)) {
        if (owner && IsWindow(owner) && GetActiveWindow() == dialog && IsWindowVisible(owner)) SetActiveWindow(owner);
        DestroyWindow(dialog);
    }
    return state->ended ? state->result : 0;
}

int DialogBox(HINSTANCE hInstance, LPCSTR templateName, HWND owner, FARPROC dialogProc) {
    return DialogBoxParam(hInstance, templateName, owner, dialogProc, 0);
}

void EndDialog(HWND dialog, int result) {
    const std::shared_ptr<DialogState> state = FindDialog(dialog);
    if (!state) return;
    state->ended = true;
    state->result = result;
    // Wakes the loop in case EndDialog came from outside the dialog's own messages.
    PostMessage(dialog, WM_NULL, 0, 0);
}

namespace dwtest {

void SetDialogIdleAction(std::function<void(HWND dialog)> action) { IdleAction() = std::move(action); }

}  // namespace dwtest
