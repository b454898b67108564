/*
 * Keeps system menus as lists of item ids and states that can be greyed and queried. GetSystemMenu
 * makes a window's list on the first request and stores its handle in the window; EnableMenuItem
 * and GetMenuState then reach an item through ItemOf. SystemCloseDisabled reads the state of Close
 * back, and FreeSystemMenu drops the list.
 */
#include "platform/user/internal/system_menu.h"
#include "platform/user/user_state.h"

#include <map>
#include <vector>

namespace dw::user {

namespace {

constexpr UINT kSeparator = 0x0800;  // MF_SEPARATOR

struct MenuItem {
    UINT id = 0;
    UINT state = 0;
};

struct Menus {
    std::map<HMENU, std::vector<MenuItem>> byHandle;
    HMENU next = 0x2000;
};

Menus& AllMenus() { return State().table<Menus>(); }

// Restore, Move, Size, Minimize, Maximize, Close and Switch To, greyed where the window's
// style does not allow them.
std::vector<MenuItem> StandardItems(const Window& window) {
    const UINT grey = MF_GRAYED;
    const UINT none = 0;
    // Restore has something to undo only while the window is minimized or maximized.
    const bool sized = window.style & (WS_MINIMIZE | WS_MAXIMIZE);
    return {
        {SC_RESTORE, sized ? none : grey},
        {SC_MOVE, 0},
        {SC_SIZE, (window.style & WS_THICKFRAME) ? none : grey},
        {SC_MINIMIZE, (window.style & WS_MINIMIZEBOX) ? none : grey},
        {SC_MAXIMIZE, (window.style & WS_MAXIMIZEBOX) ? none : grey},
        {0, kSeparator},
        {SC_CLOSE, 0},
        {0, kSeparator},
        {SC_TASKLIST, 0},
    };
}

MenuItem* ItemOf(HMENU menu, UINT id, UINT flags) {
    auto found = AllMenus().byHandle.find(menu);
    if (found == AllMenus().byHandle.end()) return nullptr;
    std::vector<MenuItem>& items = found->second;
    // Positions count from 0 and include separators: in the standard menu 5 is the first separator
    // and 6 is Close.
    if (flags & MF_BYPOSITION) return id < items.size() ? &items[id] : nullptr;
    for (MenuItem& item : items) {
        // Separators carry id 0, so they are passed over lest a search for command 0 find one.
        if (!(item.state & kSeparator) && item.id == id) return &item;
    }
    return nullptr;
}

}  // namespace

bool SystemCloseDisabled(HWND hwnd) {
    Window* window = Find(hwnd);
    // A window whose menu was not asked for has no changed copy, so its Close is still enabled.
    if (!window || !window->systemMenu) return false;
    const MenuItem* close = ItemOf(window->systemMenu, SC_CLOSE, MF_BYCOMMAND);
    return close && (close->state & (MF_GRAYED | MF_DISABLED));
}

void FreeSystemMenu(Window& window) {
    if (window.systemMenu) AllMenus().byHandle.erase(window.systemMenu);
    // Clearing the handle makes the next GetSystemMenu build a fresh standard menu.
    window.systemMenu = 0;
}

}  // namespace dw::user

using namespace dw::user;

// revert TRUE puts the standard menu back (the changed copy is gone) and returns 0.
HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
    Window* window = Find(hwnd);
    if (!window) return 0;
    if (revert) {
        FreeSystemMenu(*window);
        return 0;
    }
    if (!window->systemMenu) {
        Menus& menus = AllMenus();
        while (menus.byHandle.count(menus.next) || menus.next == 0) ++menus.next;
        // The loop above has skipped 0 and handles still in use, which matters once the counter
        // wraps.
        window->systemMenu = menus.next++;
        menus.byHandle[window->systemMenu] = StandardItems(*window);
    }
    return window->systemMenu;
}

// Returns the item's former state (MF_ENABLED, MF_GRAYED, MF_DISABLED), -1 without the item.
BOOL EnableMenuItem(HMENU menu, UINT idEnableItem, UINT enable) {
    // `enable` serves twice: its MF_BYPOSITION bit says how to find the item, its grey and
    // disabled bits are the new state.
    MenuItem* item = ItemOf(menu, idEnableItem, enable);
    if (!item) return -1;
    const UINT previous = item->state & (MF_GRAYED | MF_DISABLED);
    // Only these two bits are replaced, so a separator stays one.
    item->state = (item->state & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return static_cast<BOOL>(previous);
}

UINT GetMenuState(HMENU menu, UINT id, UINT flags) {
    const MenuItem* item = ItemOf(menu, id, flags);
    return item ? item->state : static_cast<UINT>(-1);
}
