// The "ListBox" class: a list of strings, sorted or in the order given, with one selected
// item; painted when visible, driven by mouse and keys.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/user/internal/builtin_classes.h"
#include "platform/user/classes.h"
#include "platform/user/metrics.h"
#include "platform/user/internal/window.h"
#include "win16/gdi.h"
#include "win16/kernel.h"

namespace dw::user {

namespace {

// Keeps a list of strings for each list-box window and answers the LB_ and WM_ messages that fill,
// search, select, scroll and paint it. ListBoxProc creates the state at WM_NCCREATE, hangs it on
// the window record and hands each later message to one small handler. Changes of selection go
// through Select, which scrolls the item into view, schedules a repaint and, for mouse and keys,
// tells the parent; handlers of LB_ messages change it silently. Painting works from the stored
// state alone, so a handler changes the state first and then calls Changed.
struct ListBox {
    std::vector<std::string> items;
    int selection = LB_ERR;
    int top = 0;     // the first item shown
    HFONT font = 0;  // 0: the system font
    bool redraw = true;
    int itemHeight = 0;  // measured on first use
};

// Null when the window is gone or WM_NCCREATE has not yet given it a state; ListBoxProc then
// leaves the message to DefWindowProc.
ListBox* StateOf(HWND hwnd) {
    Window* window = Find(hwnd);
    return window ? static_cast<ListBox*>(window->internal.get()) : nullptr;
}

LPCSTR StringAt(LPARAM lParam) { return static_cast<LPCSTR>(FarPointer(static_cast<DWORD>(lParam))); }

// Measures the font once and caches the height; OnSetFont sets the cache to 0 to force a new
// measurement. The result is at least 1, which VisibleCount and OnLButtonDown rely on because they
// divide by it.
int ItemHeight(HWND hwnd, ListBox& box) {
    if (box.itemHeight > 0) return box.itemHeight;
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, box.font ? box.font : GetStockObject(SYSTEM_FONT));
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    // The old font goes back before the DC is released, so that the DC does not keep the list
    // box's font selected.
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    box.itemHeight = std::max<int>(1, tm.tmHeight);
    return box.itemHeight;
}

// Counts whole rows: a client height of 100 with items of 16 gives 6, and the cut-off seventh row
// does not count. At least 1, so paging always moves and ShowItem has a row to work with.
int VisibleCount(HWND hwnd, ListBox& box) {
    RECT client;
    GetClientRect(hwnd, &client);
    return std::max(1, client.bottom / ItemHeight(hwnd, box));
}

// Schedules a repaint of the whole box. While WM_SETREDRAW has drawing switched off nothing is
// invalidated; OnSetRedraw makes up for it when drawing is switched on again.
void Changed(HWND hwnd, const ListBox& box) {
    if (box.redraw && IsWindowVisible(hwnd)) InvalidateRect(hwnd, nullptr, TRUE);
}

// Sends WM_COMMAND with the control's id, the window handle in the low word of lParam and the code
// in the high word. The parent runs its handler before this returns and may change or destroy the
// list box, so callers do this last and do not touch the state afterwards.
void Notify(HWND hwnd, WORD code) {
    Window* window = Find(hwnd);
    if (!window || !(window->style & LBS_NOTIFY) || window->topLevel()) return;
    SendMessage(window->parent, WM_COMMAND, window->id, MAKELONG(hwnd, code));
}

// Scrolls no further than needed. With top 0 and 5 visible rows, index 7 gives top 7 - 5 + 1 = 3,
// so rows 3 to 7 show and the item is the last of them.
void ShowItem(HWND hwnd, ListBox& box, int index) {
    if (index < 0) return;
    const int visible = VisibleCount(hwnd, box);
    if (index < box.top) box.top = index;
    else if (index >= box.top + visible) box.top = index - visible + 1;
}

// A case-insensitive comparison that, as LBS_SORT needs, puts the new item after its equals.
int InsertPosition(const ListBox& box, LPCSTR text) {
    // upper_bound gives the first item greater than the text: "APPLE" put into "Apple", "Pear"
    // lands at 1, behind its equal. The binary search relies on the items already being in this
    // same order.
    auto it =
        std::upper_bound(box.items.begin(), box.items.end(), std::string(text),
                         [](const std::string& a, const std::string& b) { return lstrcmpi(a.c_str(), b.c_str()) < 0; });
    return static_cast<int>(it - box.items.begin());
}

// A negative index appends, and an index equal to the count is allowed and does the same. A null
// text is stored as an empty string.
LRESULT Insert(HWND hwnd, ListBox& box, int index, LPCSTR text) {
    if (index < 0) index = static_cast<int>(box.items.size());
    if (index > static_cast<int>(box.items.size())) return LB_ERR;
    box.items.insert(box.items.begin() + index, text ? text : "");
    // Keeps the same item selected when the new one goes in at or before it. With no selection the
    // value is -1, which is below every valid index, so it stays as it is.
    if (box.selection >= index) ++box.selection;
    Changed(hwnd, box);
    return index;
}

// Cuts the item to the prefix's length so that lstrcmpi can compare whole strings without regard
// to case. An empty prefix matches every item.
bool StartsWith(const std::string& item, LPCSTR prefix) {
    const size_t length = std::strlen(prefix);
    if (item.size() < length) return false;
    std::string head = item.substr(0, length);
    return lstrcmpi(head.c_str(), prefix) == 0;
}

// Searches after `start` (from the first item for -1), wrapping round the end of the list.
LRESULT FindItem(const ListBox& box, WPARAM start, LPCSTR text, bool exact) {
    if (!text) return LB_ERR;
    const int count = static_cast<int>(box.items.size());
    // The low 16 bits of start are read as signed, so 0xFFFF means -1. With 3 items and start 1
    // the order is 2, 0, 1: the start item itself is tried last. Start 2 gives first = 3, which
    // the modulo below brings back to 0.
    const int first =
        static_cast<int16_t>(start) < 0 || static_cast<int>(start) >= count ? 0 : static_cast<int>(start) + 1;
    for (int n = 0; n < count; ++n) {
        const int i = (first + n) % count;
        const std::string& item = box.items[static_cast<size_t>(i)];
        if (exact ? lstrcmpi(item.c_str(), text) == 0 : StartsWith(item, text)) return i;
    }
    return LB_ERR;
}

// Selecting the current item again does nothing: no scrolling, no repaint, no LBN_SELCHANGE. The
// notification comes last, so a parent that asks for LB_GETCURSEL in its handler gets the new
// item.
void Select(HWND hwnd, ListBox& box, int index, bool notify) {
    if (index == box.selection) return;
    box.selection = index;
    ShowItem(hwnd, box, index);
    Changed(hwnd, box);
    if (notify) Notify(hwnd, LBN_SELCHANGE);
}

void Paint(HWND hwnd, ListBox& box) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT client;
    GetClientRect(hwnd, &client);
    Window* window = Find(hwnd);
    HBRUSH background = 0;
    if (window && !window->topLevel()) {
        // The parent may set the text colour in this DC and return a brush for the background.
        // Without a brush the system's window colours are used.
        background =
            static_cast<HBRUSH>(SendMessage(window->parent, WM_CTLCOLOR, dc, MAKELONG(hwnd, CTLCOLOR_LISTBOX)));
    }
    if (!background) {
        background = SystemColorBrush(COLOR_WINDOW);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    }
    FillRect(dc, &client, background);
    // Read back after WM_CTLCOLOR, because the parent may have chosen the colour; rows that are
    // not selected are drawn in it.
    const COLORREF text = GetTextColor(dc);
    HGDIOBJ oldFont = SelectObject(dc, box.font ? box.font : GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    const int height = ItemHeight(hwnd, box);
    const bool focused = GetFocus() == hwnd;
    // The first row drawn is top, at y 0. The loop runs until a row would start below the client
    // area, so a partly visible last row is drawn too.
    for (int i = box.top, y = 0; i < static_cast<int>(box.items.size()) && y < client.bottom; ++i, y += height) {
        RECT line{0, static_cast<int16_t>(y), client.right, static_cast<int16_t>(y + height)};
        const bool selected = i == box.selection;
        if (selected) FillRect(dc, &line, SystemColorBrush(COLOR_HIGHLIGHT));
        // Set anew for each row, since the selected row leaves the highlight colour in the DC.
        SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
        RECT textRect = line;
        textRect.left = 2;
        const std::string& item = box.items[static_cast<size_t>(i)];
        DrawText(dc, item.c_str(), static_cast<int>(item.size()), &textRect,
                 DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        if (selected && focused) DrawFocusRect(dc, &line);
    }
    SelectObject(dc, oldFont);
    EndPaint(hwnd, &ps);
}

// Moves the selection from the current item, or from item 0 when there is none, and clamps the
// result. With 10 items, a page of 6 and item 7 selected, VK_NEXT gives 13 and so selects 9.
void Key(HWND hwnd, ListBox& box, WPARAM key) {
    const int count = static_cast<int>(box.items.size());
    if (count == 0) return;
    const int page = VisibleCount(hwnd, box);
    int index = box.selection < 0 ? 0 : box.selection;
    switch (key) {
    case VK_UP: index -= 1; break;
    // With nothing selected, the first press of Down selects item 0 instead of skipping to item 1.
    case VK_DOWN: index += box.selection < 0 ? 0 : 1; break;
    case VK_PRIOR: index -= page; break;
    case VK_NEXT: index += page; break;
    case VK_HOME: index = 0; break;
    case VK_END: index = count - 1; break;
    default: return;
    }
    Select(hwnd, box, std::clamp(index, 0, count - 1), true);
}

// ---- Message handlers: one per message ListBoxProc answers itself -------------------------

int Count(const ListBox& box) { return static_cast<int>(box.items.size()); }

// A sorted list box (LBS_SORT) puts the new string in its place; any other adds it at the end.
LRESULT OnAddString(HWND hwnd, ListBox& box, DWORD style, LPARAM lParam) {
    LPCSTR text = StringAt(lParam);
    const bool sorted = style & LBS_SORT;
    // A null text cannot be compared, so it skips the sorted search and is appended.
    return Insert(hwnd, box, sorted && text ? InsertPosition(box, text) : -1, text);
}

LRESULT OnDeleteString(HWND hwnd, ListBox& box, int index) {
    const int count = Count(box);
    if (index < 0 || index >= count) return LB_ERR;
    box.items.erase(box.items.begin() + index);
    // The selection follows its item: deleting the selected one leaves none, and deleting one
    // before it moves the index down by one.
    if (box.selection == index) box.selection = LB_ERR;
    else if (box.selection > index) --box.selection;
    // The last index after the deletion is count - 2, as count was taken before it. With 5 items
    // and top 4, top becomes 3, so painting never starts past the end.
    box.top = std::min(box.top, std::max(0, count - 2));
    Changed(hwnd, box);
    return count - 1;
}

LRESULT OnResetContent(HWND hwnd, ListBox& box) {
    box.items.clear();
    box.selection = LB_ERR;
    box.top = 0;
    Changed(hwnd, box);
    return 0;
}

// Copies the text with its terminating zero and returns the length without it. No buffer size is
// passed, so the caller must provide LB_GETTEXTLEN's result plus one byte.
LRESULT OnGetText(const ListBox& box, int index, LPARAM lParam) {
    if (index < 0 || index >= Count(box)) return LB_ERR;
    char* buffer = static_cast<char*>(FarPointer(static_cast<DWORD>(lParam)));
    const std::string& item = box.items[static_cast<size_t>(index)];
    if (!buffer) return LB_ERR;
    std::memcpy(buffer, item.c_str(), item.size() + 1);
    return static_cast<LRESULT>(item.size());
}

LRESULT OnGetTextLen(const ListBox& box, int index) {
    if (index < 0 || index >= Count(box)) return LB_ERR;
    return static_cast<LRESULT>(box.items[static_cast<size_t>(index)].size());
}

LRESULT OnSelectString(HWND hwnd, ListBox& box, WPARAM start, LPARAM lParam) {
    const LRESULT found = FindItem(box, start, StringAt(lParam), false);
    if (found != LB_ERR) Select(hwnd, box, static_cast<int>(found), false);
    return found;
}

// -1 (or any index out of range) removes the selection.
LRESULT OnSetCurSel(HWND hwnd, ListBox& box, int index) {
    // An index of -1 passes this test and clears the selection below; it too returns LB_ERR,
    // although it worked.
    if (index < -1 || index >= Count(box)) {
        Select(hwnd, box, LB_ERR, false);
        return LB_ERR;
    }
    Select(hwnd, box, index, false);
    return index < 0 ? LB_ERR : index;
}

// One selection only: selecting an item makes it the selection, and clearing the selected item
// (or every item, with -1) leaves none.
LRESULT OnSetSel(HWND hwnd, ListBox& box, WPARAM select, LPARAM lParam) {
    const int item = static_cast<int16_t>(LOWORD(lParam));
    if (item >= Count(box)) return LB_ERR;
    if (select) Select(hwnd, box, item, false);
    else if (box.selection == item || item < 0) Select(hwnd, box, LB_ERR, false);
    return 0;
}

LRESULT OnGetSel(const ListBox& box, int index) {
    if (index < 0 || index >= Count(box)) return LB_ERR;
    return index == box.selection ? 1 : 0;
}

LRESULT OnSetTopIndex(HWND hwnd, ListBox& box, int index) {
    // The max with 1 lets index 0 through for an empty list.
    if (index < 0 || index >= std::max(Count(box), 1)) return LB_ERR;
    box.top = index;
    Changed(hwnd, box);
    return 0;
}

LRESULT OnSetFont(HWND hwnd, ListBox& box, WPARAM wParam, LPARAM lParam) {
    box.font = wParam;
    // A new font may have another height, so ItemHeight must measure again.
    box.itemHeight = 0;
    if (lParam) Changed(hwnd, box);
    return 0;
}

LRESULT OnSetRedraw(HWND hwnd, ListBox& box, WPARAM wParam) {
    box.redraw = wParam != 0;
    // Changes made while drawing was off were not invalidated, so the whole box is painted now.
    if (box.redraw) Changed(hwnd, box);
    return 0;
}

LRESULT OnPaint(HWND hwnd, ListBox& box) {
    Paint(hwnd, box);
    return 0;
}

// A click selects the item under the mouse; a double click also tells the parent.
LRESULT OnLButtonDown(HWND hwnd, ListBox& box, bool doubleClick, LPARAM lParam) {
    const int count = Count(box);
    SetFocus(hwnd);
    // The row under the mouse: with top 3, y 40 and items of 16, 3 + 40 / 16 = 5. A click below
    // the last item gives an index past the end and selects nothing.
    const int clicked = box.top + static_cast<int16_t>(HIWORD(lParam)) / ItemHeight(hwnd, box);
    if (clicked >= 0 && clicked < count) Select(hwnd, box, clicked, true);
    if (doubleClick && clicked < count) Notify(hwnd, LBN_DBLCLK);
    return 0;
}

LRESULT OnKeyDown(HWND hwnd, ListBox& box, WPARAM key) {
    Key(hwnd, box, key);
    return 0;
}

// The selected item shows a focus rectangle only while the list box has the focus.
LRESULT OnFocusChange(HWND hwnd, ListBox& box, bool gained) {
    Changed(hwnd, box);
    Notify(hwnd, gained ? LBN_SETFOCUS : LBN_KILLFOCUS);
    return 0;
}

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* window = Find(hwnd);
    if (message == WM_NCCREATE && window) {
        // The shared pointer keeps the deleter of ListBox although the field holds void, so the
        // state is freed correctly when the window record lets go of it.
        window->internal = std::make_shared<ListBox>();
        window->style |= WS_CLIPSIBLINGS;
    }
    ListBox* box = StateOf(hwnd);
    if (!box) return DefWindowProc(hwnd, message, wParam, lParam);
    // The index is 16 bits and signed: 0xFFFF is -1, which the handlers read as "append", "none"
    // or out of range.
    const int index = static_cast<int16_t>(wParam);
    switch (message) {
    case LB_ADDSTRING: return OnAddString(hwnd, *box, window->style, lParam);
    case LB_INSERTSTRING: return Insert(hwnd, *box, index, StringAt(lParam));
    case LB_DELETESTRING: return OnDeleteString(hwnd, *box, index);
    case LB_RESETCONTENT: return OnResetContent(hwnd, *box);
    case LB_GETCOUNT: return Count(*box);
    case LB_GETTEXT: return OnGetText(*box, index, lParam);
    case LB_GETTEXTLEN: return OnGetTextLen(*box, index);
    case LB_FINDSTRING: return FindItem(*box, wParam, StringAt(lParam), false);
    case LB_FINDSTRINGEXACT: return FindItem(*box, wParam, StringAt(lParam), true);
    case LB_SELECTSTRING: return OnSelectString(hwnd, *box, wParam, lParam);
    case LB_SETCURSEL: return OnSetCurSel(hwnd, *box, index);
    case LB_GETCURSEL: return box->selection;
    case LB_SETSEL: return OnSetSel(hwnd, *box, wParam, lParam);
    case LB_GETSEL: return OnGetSel(*box, index);
    case LB_GETTOPINDEX: return box->top;
    case LB_SETTOPINDEX: return OnSetTopIndex(hwnd, *box, index);
    case WM_SETFONT: return OnSetFont(hwnd, *box, wParam, lParam);
    case WM_GETFONT: return box->font;
    case WM_SETREDRAW: return OnSetRedraw(hwnd, *box, wParam);
    case WM_PAINT: return OnPaint(hwnd, *box);
    case WM_ERASEBKGND: return 1;  // painting fills the whole box
    // Asks the dialog manager to pass on arrows and characters, which it would otherwise use to
    // move between controls.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return OnLButtonDown(hwnd, *box, message == WM_LBUTTONDBLCLK, lParam);
    case WM_KEYDOWN: return OnKeyDown(hwnd, *box, wParam);
    case WM_SETFOCUS:
    case WM_KILLFOCUS: return OnFocusChange(hwnd, *box, message == WM_SETFOCUS);
    default: return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace

void RegisterListBoxClass() {
    WNDCLASS wc{};
    // CS_DBLCLKS makes a second quick click arrive as WM_LBUTTONDBLCLK, from which LBN_DBLCLK is
    // made.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = ListBoxProc;
    wc.hCursor = LoadCursor(0, IDC_ARROW);
    wc.lpszClassName = "ListBox";
    RegisterSystemClass(wc);
}

}  // namespace dw::user
