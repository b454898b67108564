/*
 * Fills in a window class for each of the four controls and registers it with USER as a system
 * class, pairing each class name with its window procedure.
 */
#include "platform/controls/control_classes.h"

#include "platform/controls/internal/button.h"
#include "platform/controls/internal/edit_control.h"
#include "platform/controls/internal/scroll_bar.h"
#include "platform/controls/internal/static_control.h"
#include "platform/user/classes.h"

namespace dw::controls {
namespace {

void Register(const char* name, WNDPROC proc, UINT style, LPCSTR cursor) {
    WNDCLASS wc{};
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hCursor = LoadCursor(0, cursor);
    wc.lpszClassName = name;
    user::RegisterSystemClass(wc);
}

}  // namespace

void RegisterControlClasses() {
    Register("BUTTON", ButtonProc, CS_DBLCLKS, IDC_ARROW);
    Register("EDIT", EditProc, CS_DBLCLKS, IDC_IBEAM);
    // Without CS_DBLCLKS, a fast second click reaches StaticProc as another plain button press.
    Register("STATIC", StaticProc, 0, IDC_ARROW);
    Register("SCROLLBAR", ScrollBarProc, CS_DBLCLKS, IDC_ARROW);
}

}  // namespace dw::controls
