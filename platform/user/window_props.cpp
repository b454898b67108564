// What a window holds: its words and longs, text, relations.
#include <cstring>
#include <map>

#include "platform/user/classes.h"
#include "platform/user/internal/nonclient.h"
#include "platform/user/internal/window.h"
#include "platform/user/internal/window_state.h"
#include "platform/user/user_state.h"
#include "win16/kernel.h"

namespace dw::user {

namespace {

// GWL_WNDPROC deals in procedure addresses: the one the program gave for a procedure, or one
// procedure instance made here per window procedure.
struct ProcAddress {
    // 0 until an address is known; AddressOf fills it in at the first request.
    FARPROC address = 0;
    bool made = false;  // made here, so freed here
};

// The procedure instances made here belong to the kernel's process-wide table, so they are
// freed with the session.
struct ProcAddresses {
    ProcAddresses() = default;
    // A copy would free the same procedure instances a second time.
    ProcAddresses(const ProcAddresses&) = delete;
    ProcAddresses& operator=(const ProcAddresses&) = delete;
    ~ProcAddresses() {
        for (const auto& [proc, entry] : byProc) {
            // Addresses that came from the program stay the program's to free.
            if (entry.made) FreeProcInstance(entry.address);
        }
    }
    std::map<WNDPROC, ProcAddress> byProc;
};

std::map<WNDPROC, ProcAddress>& ProcAddressesOf() { return State().table<ProcAddresses>().byProc; }

// Gives the same address for a procedure throughout the session, so a program can read the old
// procedure, set its own and later put the old one back. The instance of the first window that
// asks is the one used to make it.
FARPROC AddressOf(WNDPROC proc, HINSTANCE instance) {
    if (!proc) return 0;
    ProcAddress& entry = ProcAddressesOf()[proc];
    if (!entry.address) entry = ProcAddress{MakeProcInstance(reinterpret_cast<PROC>(proc), instance), true};
    return entry.address;
}

// The whole value has to fit, not just its first byte: with 4 extra bytes a value of size 2 fits
// at offsets 0 to 2, but not at 3. The sign is checked before the cast, which would turn a
// negative offset into a huge one.
bool ExtraRange(const Window& window, int offset, size_t size) {
    return offset >= 0 && static_cast<size_t>(offset) + size <= window.extra.size();
}

}  // namespace

}  // namespace dw::user

using namespace dw::user;

// The named indexes are answered from the record; any other index is an offset into the extra
// bytes. An offset out of range gives 0, just like a stored 0.
WORD GetWindowWord(HWND hwnd, int index) {
    Window* window = Find(hwnd);
    if (!window) return 0;
    switch (index) {
    case GWW_HINSTANCE: return window->instance;
    case GWW_HWNDPARENT: return window->topLevel() ? window->owner : window->parent;
    case GWW_ID: return window->id;
    default: break;
    }
    WORD value = 0;
    if (ExtraRange(*window, index, sizeof(value)))
        std::memcpy(&value, &window->extra[static_cast<size_t>(index)], sizeof(value));
    return value;
}

// Returns the value from before the call, also when the write is refused because the offset is out
// of range or the new owner is unknown.
WORD SetWindowWord(HWND hwnd, int index, WORD value) {
    Window* window = Find(hwnd);
    if (!window) return 0;
    const WORD previous = GetWindowWord(hwnd, index);
    switch (index) {
    case GWW_HINSTANCE: window->instance = value; break;
    case GWW_ID: window->id = value; break;
    case GWW_HWNDPARENT:
        // Only a top-level window can change hands here; a child keeps its parent. 0 removes the
        // owner, and a child given as owner is replaced by its top-level window. The z-order is
        // not touched.
        if (window->topLevel() && (value == 0 || Find(value))) window->owner = TopLevelOf(value);
        break;
    default:
        if (ExtraRange(*window, index, sizeof(value)))
            std::memcpy(&window->extra[static_cast<size_t>(index)], &value, sizeof(value));
        break;
    }
    return previous;
}

LONG GetWindowLong(HWND hwnd, int index) {
    Window* window = Find(hwnd);
    if (!window) return 0;
    switch (index) {
    case GWL_STYLE: return static_cast<LONG>(window->style);
    case GWL_EXSTYLE: return static_cast<LONG>(window->exStyle);
    // The program gets a procedure address it can pass back to SetWindowLong, not the pointer held
    // in the record.
    case GWL_WNDPROC: return static_cast<LONG>(AddressOf(window->proc, window->instance));
    case GWW_HINSTANCE:
    case GWW_HWNDPARENT:
    // These are words in the record, so the word function answers and the result is widened.
    case GWW_ID: return GetWindowWord(hwnd, index);
    default: break;
    }
    LONG value = 0;
    if (ExtraRange(*window, index, sizeof(value)))
        std::memcpy(&value, &window->extra[static_cast<size_t>(index)], sizeof(value));
    return value;
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
    Window* window = Find(hwnd);
    if (!window) return 0;
    // Has to be read before the switch overwrites it.
    const LONG previous = GetWindowLong(hwnd, index);
    switch (index) {
    // Stored as given: no message is sent and nothing is repainted from here.
    case GWL_STYLE: window->style = static_cast<DWORD>(value); break;
    case GWL_EXSTYLE: window->exStyle = static_cast<DWORD>(value); break;
    case GWL_WNDPROC: {
        // The new procedure comes as a procedure instance (MakeProcInstance).
        auto proc = reinterpret_cast<WNDPROC>(FarProcPointer(static_cast<FARPROC>(value)));
        // An address that leads to no procedure leaves the window as it was.
        if (!proc) return 0;
        // Remembers the program's own address, so that GetWindowLong hands back what was set. An
        // entry that exists already is kept, with its mark, so an instance made here is still
        // freed at the end of the session.
        ProcAddressesOf().emplace(proc, ProcAddress{static_cast<FARPROC>(value), false});
        window->proc = proc;
        break;
    }
    case GWW_HINSTANCE:
    case GWW_HWNDPARENT:
    case GWW_ID: SetWindowWord(hwnd, index, static_cast<WORD>(value)); break;
    default:
        if (ExtraRange(*window, index, sizeof(value)))
            std::memcpy(&window->extra[static_cast<size_t>(index)], &value, sizeof(value));
        break;
    }
    return previous;
}

// The text goes through the window procedure, which may store or draw it in its own way. A null
// text counts as an empty one.
void SetWindowText(HWND hwnd, LPCSTR text) {
    SendMessage(hwnd, WM_SETTEXT, 0, static_cast<LPARAM>(FarAddress(text ? text : "")));
}

int GetWindowText(HWND hwnd, LPSTR buffer, int maxCount) {
    if (!buffer || maxCount <= 0) return 0;
    // Ended before the message, so that a procedure that writes nothing still leaves a valid empty
    // string.
    buffer[0] = 0;
    return static_cast<int>(
        SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), static_cast<LPARAM>(FarAddress(buffer))));
}

int GetWindowTextLength(HWND hwnd) { return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)); }

HWND GetParent(HWND hwnd) {
    Window* window = Find(hwnd);
    if (!window) return 0;
    return window->topLevel() ? window->owner : window->parent;
}

// Only children have an id; a top-level window gives 0.
int GetDlgCtrlID(HWND hwnd) {
    Window* window = Find(hwnd);
    return window && !window->topLevel() ? window->id : 0;
}

// True at any depth below parent, but not for the window itself, nor for a window that is merely
// owned.
BOOL IsChild(HWND parent, HWND hwnd) {
    Window* window = Find(hwnd);
    if (!window || hwnd == parent || window->topLevel()) return FALSE;
    return IsSelfOrDescendant(parent, hwnd) ? TRUE : FALSE;
}

// Returns the length that was copied, not that of the full name: "Button" with maxCount 4 gives
// "But" and 3.
int GetClassName(HWND hwnd, LPSTR buffer, int maxCount) {
    Window* window = Find(hwnd);
    if (!window || !buffer || maxCount <= 0) return 0;
    lstrcpyn(buffer, window->windowClass->name.c_str(), maxCount);
    return lstrlen(buffer);
}

// Lists run from front to back, so GW_CHILD is the frontmost child and GW_HWNDNEXT the window just
// behind.
HWND GetWindow(HWND hwnd, UINT relation) {
    Window* window = Find(hwnd);
    if (!window) return 0;
    if (relation == GW_CHILD) return window->children.empty() ? 0 : window->children.front();
    if (relation == GW_OWNER) return window->topLevel() ? window->owner : 0;
    const std::vector<HWND>* siblings = &Windows().zOrder();
    // A child is looked for among its parent's children, a top-level window in the z-order.
    if (!window->topLevel()) siblings = &Find(window->parent)->children;
    if (siblings->empty()) return 0;
    switch (relation) {
    case GW_HWNDFIRST: return siblings->front();
    case GW_HWNDLAST: return siblings->back();
    case GW_HWNDNEXT:
    case GW_HWNDPREV:
        for (size_t i = 0; i < siblings->size(); ++i) {
            if ((*siblings)[i] != hwnd) continue;
            // In A, B, C the next of B is C and the previous one A; past either end the answer is
            // 0.
            if (relation == GW_HWNDNEXT) return i + 1 < siblings->size() ? (*siblings)[i + 1] : 0;
            return i > 0 ? (*siblings)[i - 1] : 0;
        }
        return 0;
    default: return 0;
    }
}
