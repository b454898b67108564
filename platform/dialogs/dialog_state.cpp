#include "platform/dialogs/internal/dialog_state.h"
#include "platform/dialogs/dialogs_state.h"

#include <map>

namespace dw::dialogs {
namespace {

struct RunningDialogs {
    std::map<HWND, std::shared_ptr<DialogState>> dialogs;
};

std::map<HWND, std::shared_ptr<DialogState>>& Dialogs() { return State().table<RunningDialogs>().dialogs; }

}  // namespace

std::shared_ptr<DialogState> FindDialog(HWND dialog) {
    auto it = Dialogs().find(dialog);
    if (it == Dialogs().end()) return nullptr;
    return it->second;
}

void AddDialog(HWND dialog, std::shared_ptr<DialogState> state) {
    // A handle can only be reused once its window is gone: drop what a dialog that died
    // without passing its last message to DefDlgProc left behind.
    for (auto it = Dialogs().begin(); it != Dialogs().end();) {
        if (!IsWindow(it->first)) it = Dialogs().erase(it);
        else ++it;
    }
    Dialogs()[dialog] = std::move(state);
}

void RemoveDialog(HWND dialog) { Dialogs().erase(dialog); }

}  // namespace dw::dialogs
