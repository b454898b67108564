// The calls that address a dialog's controls by id, and MapDialogRect.
#include <cctype>
#include <string>

#include "platform/dialogs/internal/dialog_state.h"
#include "platform/dialogs/dialog_units.h"
#include "win16/kernel.h"

namespace dw::dialogs {
namespace {

// The text of a number as GetDlgItemInt reads it: blanks, an optional minus sign when signed,
// digits, blanks. Nothing for anything else or a value outside 16 bits.
bool ParseInteger(const std::string& text, bool isSigned, long& value) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (isSigned && i < text.size() && text[i] == '-') {
        negative = true;
        ++i;
    }
    const size_t digitsStart = i;
    long magnitude = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
        magnitude = magnitude * 10 + (text[i] - '0');
        // Testing after each digit keeps magnitude at 655359 or less, so a long run of digits
        // cannot overflow it.
        if (magnitude > 65535) return false;
        ++i;
    }
    // Turns down an empty text, blanks alone and a minus sign without digits.
    if (i == digitsStart) return false;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i != text.size()) return false;
    value = negative ? -magnitude : magnitude;
    // The sign is applied before the range test, so "-32768" passes while "32768" fails when
    // signed and passes when unsigned.
    if (isSigned) return value >= -32768 && value <= 32767;
    return value <= 65535;
}

}  // namespace
}  // namespace dw::dialogs

using namespace dw::dialogs;

HWND GetDlgItem(HWND dialog, int id) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // Both ids are cut to 16 bits, so -1 matches a control with id 0xFFFF. Of several children
        // with the same id the first in window order wins, and windows nested inside a control are
        // not searched.
        if (static_cast<WORD>(GetDlgCtrlID(child)) == static_cast<WORD>(id)) return child;
    }
    return 0;
}

void SetDlgItemText(HWND dialog, int id, LPCSTR text) {
    if (const HWND control = GetDlgItem(dialog, id)) SetWindowText(control, text);
}

int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int maxCount) {
    // Emptied first, so the caller finds an empty string even when the control does not exist.
    if (buffer && maxCount > 0) buffer[0] = '\0';
    const HWND control = GetDlgItem(dialog, id);
    return control ? GetWindowText(control, buffer, maxCount) : 0;
}

void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned) {
    char text[16];
    // Going through int16_t gives the low 16 bits their sign: 0xFFFF is written as "-1" here.
    if (isSigned) wsprintf(text, "%d", static_cast<int>(static_cast<int16_t>(value)));
    else wsprintf(text, "%u", static_cast<unsigned>(value));
    SetDlgItemText(dialog, id, text);
}

UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned) {
    // Set before the early returns, so that a missing control or unreadable text is reported as
    // FALSE. The returned 0 alone could also be a real zero.
    if (translated) *translated = FALSE;
    char text[64];
    if (!GetDlgItem(dialog, id)) return 0;
    GetDlgItemText(dialog, id, text, sizeof(text));
    long value = 0;
    if (!ParseInteger(text, isSigned != 0, value)) return 0;
    if (translated) *translated = TRUE;
    return static_cast<UINT>(value);
}

LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND control = GetDlgItem(dialog, id);
    // A missing control answers 0, so IsDlgButtonChecked reports it the same as an unchecked
    // button.
    return control ? SendMessage(control, message, wParam, lParam) : 0;
}

void CheckDlgButton(HWND dialog, int id, UINT check) { SendDlgItemMessage(dialog, id, BM_SETCHECK, check, 0); }

UINT IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<UINT>(SendDlgItemMessage(dialog, id, BM_GETCHECK, 0, 0));
}

void MapDialogRect(HWND dialog, LPRECT rect) {
    if (!rect) return;
    BaseUnits base;
    if (const std::shared_ptr<DialogState> state = FindDialog(dialog)) {
        // A dialog with a state is measured by the base units kept for it; other windows fall back
        // to the system-wide units.
        base = BaseUnits{state->baseX, state->baseY};
    } else {
        const LONG units = GetDialogBaseUnits();
        base = BaseUnits{LOWORD(units), HIWORD(units)};
    }
    *rect = DialogUnitsToPixels(*rect, base);
}
