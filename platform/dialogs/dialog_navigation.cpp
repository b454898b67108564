// GetNextDlgTabItem, GetNextDlgGroupItem and the mnemonics of a dialog.
#include "platform/dialogs/internal/dialog_navigation.h"

#include <string>
#include <vector>

#include "platform/controls/control_messages.h"
#include "platform/controls/control_support.h"
#include "platform/dialogs/internal/dialog_focus.h"
#include "win16/kernel.h"

namespace dw::dialogs {
namespace {

DWORD StyleOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)); }

bool Usable(HWND hwnd) {
    const DWORD style = StyleOf(hwnd);
    return (style & WS_VISIBLE) && !(style & WS_DISABLED);
}

int IndexOf(const std::vector<HWND>& children, HWND control) {
    for (size_t i = 0; i < children.size(); ++i) {
        if (children[i] == control) return static_cast<int>(i);
    }
    return -1;
}

// Walks round `children` from `start` (exclusive) in one direction and returns the first
// that `accept` takes, or 0.
template <class Accept>
HWND Walk(const std::vector<HWND>& children, int start, bool previous, int count, Accept accept) {
    const int n = static_cast<int>(children.size());
    for (int step = 1; step <= count; ++step) {
        // The remainder of a negative number is negative in C++, hence the added n: with n 4,
        // going back one step from 0 gives (-1 + 4) % 4 = 3. A start of -1 going forward begins at
        // the first child, and a start of n going back begins at the last. A count of n - 1 leaves
        // the start itself out, while n tries it last.
        const int i = ((start + (previous ? -step : step)) % n + n) % n;
        if (accept(children[static_cast<size_t>(i)])) return children[static_cast<size_t>(i)];
    }
    return 0;
}

bool IsClass(HWND hwnd, const char* name) {
    char buffer[32];
    GetClassName(hwnd, buffer, sizeof(buffer));
    return lstrcmpi(buffer, name) == 0;
}

// Controls whose own text carries a mnemonic.
bool TakesMnemonic(HWND hwnd) {
    const DWORD style = StyleOf(hwnd);
    if (IsClass(hwnd, "STATIC")) {
        // The low four bits hold the static's type; types outside this list, such as icons and
        // frames, are not taken as labels.
        const UINT type = style & 0x0F;
        const bool text =
            type == SS_LEFT || type == SS_CENTER || type == SS_RIGHT || type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP;
        return text && !(style & SS_NOPREFIX);
    }
    return (DialogCodeOf(hwnd) & (DLGC_BUTTON | DLGC_STATIC)) != 0;
}

}  // namespace

bool HasMnemonic(std::string_view text, char c) {
    char wanted[2] = {c, 0};
    AnsiUpperBuff(wanted, 1);
    // Stopping one short of the end keeps text[i + 1] in range and ignores a lone '&' at the end.
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != '&') continue;
        if (text[i + 1] == '&') {
            ++i;
            continue;
        }
        char found[2] = {text[i + 1], 0};
        AnsiUpperBuff(found, 1);
        // The first single '&' decides: "&Save &As" answers to S and not to A. In "A&&B&C" the
        // pair is skipped, so C is the mnemonic.
        return found[0] == wanted[0];
    }
    return false;
}

HWND FindMnemonicControl(HWND dialog, char c) {
    const std::vector<HWND> children = DialogChildren(dialog);
    if (children.empty()) return 0;
    const int start = IndexOf(children, GetFocus());
    // The walk covers all children, so the focused control comes last and can still be found when
    // it alone has the letter. If the focus is not on a direct child, the search starts at the
    // first one.
    return Walk(children, start < 0 ? -1 : start, false, static_cast<int>(children.size()), [c](HWND hwnd) {
        return Usable(hwnd) && TakesMnemonic(hwnd) && HasMnemonic(controls::WindowTextOf(hwnd), c);
    });
}

void ActivateMnemonic(HWND dialog, HWND control) {
    const UINT code = DialogCodeOf(control);
    if (code & DLGC_STATIC) {
        const std::vector<HWND> children = DialogChildren(dialog);
        const int at = IndexOf(children, control);
        // The search for a label's control does not go round: a label with nothing suitable after
        // it leaves the focus where it is.
        for (size_t i = static_cast<size_t>(at + 1); at >= 0 && i < children.size(); ++i) {
            const HWND next = children[i];
            if (!Usable(next) || (DialogCodeOf(next) & DLGC_STATIC)) continue;
            SetDialogFocus(dialog, next, true);
            return;
        }
        return;
    }
    // Push buttons are clicked without SetDialogFocus being called here; the other buttons get the
    // focus first.
    if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
        SendMessage(control, controls::kButtonClick, 0, 0);
        return;
    }
    SetDialogFocus(dialog, control, true);
    // Moving the focus may have destroyed the control, hence the second look at the window.
    if ((code & DLGC_BUTTON) && IsWindow(control)) SendMessage(control, controls::kButtonClick, 0, 0);
}

}  // namespace dw::dialogs

using namespace dw::dialogs;

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    const std::vector<HWND> children = DialogChildren(dialog);
    if (children.empty()) return 0;
    auto tabStop = [](HWND hwnd) { return Usable(hwnd) && (StyleOf(hwnd) & WS_TABSTOP); };
    const int n = static_cast<int>(children.size());
    const int at = IndexOf(children, control);
    // For a control that is 0 or not a direct child, these starting points make the first or last
    // child the first candidate.
    if (at < 0) return Walk(children, previous ? n : -1, previous, n, tabStop);
    // The n - 1 steps leave the control itself out; it is returned below when no other tab stop
    // exists, even if it is not one itself.
    const HWND next = Walk(children, at, previous, n - 1, tabStop);
    return next ? next : control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    const std::vector<HWND> children = DialogChildren(dialog);
    const int at = IndexOf(children, control);
    if (at < 0) return 0;
    // The group runs from the last WS_GROUP control at or before this one to the control
    // before the next WS_GROUP control.
    int first = at;
    while (first > 0 && !(StyleOf(children[static_cast<size_t>(first)]) & WS_GROUP)) --first;
    // Starts after the control, so that one with WS_GROUP opens its own group instead of ending
    // it.
    int end = at + 1;
    while (end < static_cast<int>(children.size()) && !(StyleOf(children[static_cast<size_t>(end)]) & WS_GROUP)) ++end;
    const std::vector<HWND> group(children.begin() + first, children.begin() + end);
    // For children A, B, C, D with WS_GROUP on A and D, going forward from C walks the group A, B,
    // C from index 2 and comes round to A. A group of one takes no steps and gives back the
    // control.
    const HWND next = Walk(group, at - first, previous, static_cast<int>(group.size()) - 1, Usable);
    return next ? next : control;
}
