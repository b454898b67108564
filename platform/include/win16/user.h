// USER: window classes and windows, the message queue, timers, hooks, input, system
// metrics, the cursor, message boxes, menus and dialogs.
#pragma once

#include "win16/types.h"

// ---- Messages ------------------------------------------------------------------------------
#define WM_NULL 0x0000
// Sent while CreateWindow is still running, so the creator does not have the handle yet; a result
// of -1 makes the creation fail.
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETREDRAW 0x000B
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_PAINT 0x000F
// A request, not a fact: DefWindowProc answers it by destroying the window, so a procedure that
// wants to keep the window open handles it and does not pass it on.
#define WM_CLOSE 0x0010
// Ends a message loop by making GetMessage return 0; it belongs to no window and so reaches no
// window procedure.
#define WM_QUIT 0x0012
// wParam is the device context to erase in. A nonzero result says the background is done; with 0
// it still counts as needing to be erased, which BeginPaint reports in fErase.
#define WM_ERASEBKGND 0x0014
#define WM_SHOWWINDOW 0x0018
#define WM_ACTIVATEAPP 0x001C
#define WM_SETCURSOR 0x0020
#define WM_MOUSEACTIVATE 0x0021
#define WM_GETMINMAXINFO 0x0024
#define WM_NEXTDLGCTL 0x0028
#define WM_DRAWITEM 0x002B
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NCCALCSIZE 0x0083
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCACTIVATE 0x0086
#define WM_GETDLGCODE 0x0087
// wParam is a virtual key (VK_), not a character; TranslateMessage derives the WM_CHAR from it.
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_DEADCHAR 0x0103
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
// Arrives before the dialog is shown. Return nonzero to let the dialog manager set the focus, or 0
// after calling SetFocus on a control yourself.
#define WM_INITDIALOG 0x0110
// wParam is the control or menu identifier; lParam packs the control's window in its low word and
// the notification code (BN_, EN_, LBN_) in its high word. A menu choice has 0 in the low word.
#define WM_COMMAND 0x0111
#define WM_SYSCOMMAND 0x0112
// Made when the queue holds nothing more urgent, and periods that pass meanwhile merge into one
// message. Measure elapsed time with GetTickCount instead of counting these.
#define WM_TIMER 0x0113
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115
#define WM_INITMENU 0x0116
#define WM_ENTERIDLE 0x0121
// The result is the brush for the control's background, so the brush must outlive the message;
// text colours are set on the context passed in wParam.
#define WM_CTLCOLOR 0x0019
#define WM_MOUSEMOVE 0x0200
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_LBUTTONDBLCLK 0x0203
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_RBUTTONDBLCLK 0x0206
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_MBUTTONDBLCLK 0x0209
#define WM_PARENTNOTIFY 0x0210
#define WM_CUT 0x0300
#define WM_COPY 0x0301
#define WM_PASTE 0x0302
#define WM_CLEAR 0x0303
// Private messages start here and mean something just to their own window class: DM_GETDEFID,
// BM_GETCHECK, STM_SETICON and EM_GETSEL are all WM_USER + 0. Sending one to the wrong kind of
// window asks a different question.
#define WM_USER 0x0400

// Mouse messages: the buttons and keys held, in wParam.
#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008
#define MK_MBUTTON 0x0010

// WM_NCHITTEST results (and the low word of WM_SETCURSOR's lParam).
#define HTERROR (-2)
// The negative results need care when read back with LOWORD: -1 comes out as 65535, so cast to
// int16_t before comparing with this name.
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCLIENT 1
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTSIZE 4
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTMINBUTTON 8
#define HTMAXBUTTON 9
#define HTBORDER 18

// WM_MOUSEACTIVATE results.
#define MA_ACTIVATE 1
// The EAT forms also discard the mouse message, so the click that activates a window does not
// press something in it.
#define MA_ACTIVATEANDEAT 2
#define MA_NOACTIVATE 3
#define MA_NOACTIVATEANDEAT 4

// WM_SIZE wParam.
#define SIZE_RESTORED 0
#define SIZE_MINIMIZED 1
#define SIZE_MAXIMIZED 2

// WM_CTLCOLOR: the high word of lParam says what kind of control asks.
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

// ---- Window styles -------------------------------------------------------------------------
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_MINIMIZE 0x20000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CLIPSIBLINGS 0x04000000L
#define WS_CLIPCHILDREN 0x02000000L
#define WS_MAXIMIZE 0x01000000L
// Equals WS_BORDER | WS_DLGFRAME (0x00800000 | 0x00400000). Test for a caption with (style &
// WS_CAPTION) == WS_CAPTION, since a plain border sets one of the two bits.
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_DLGFRAME 0x00400000L
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
#define WS_SYSMENU 0x00080000L
#define WS_THICKFRAME 0x00040000L
// Shares 0x00020000 with WS_MINIMIZEBOX, as WS_TABSTOP shares 0x00010000 with WS_MAXIMIZEBOX. The
// bits mean group and tab stop on a control, and caption boxes on a window with a caption.
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_OVERLAPPEDWINDOW (WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX)

#define WS_EX_DLGMODALFRAME 0x00000001L
#define WS_EX_NOPARENTNOTIFY 0x00000004L
#define WS_EX_TOPMOST 0x00000008L

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_OWNDC 0x0020
#define CS_SAVEBITS 0x0800

// The cast makes this -32768, and it stays negative when passed as an int position or size;
// comparing an int with plain 0x8000 (32768) would miss it.
#define CW_USEDEFAULT ((int16_t)0x8000)

typedef struct tagWNDCLASS {
    UINT style;
    // A native function pointer, unlike a dialog procedure, which DialogBox takes as a FARPROC.
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    // Extra bytes per window, reached through GetWindowWord and GetWindowLong at offsets from 0. A
    // private dialog class that uses DefDlgProc needs at least DLGWINDOWEXTRA here.
    int cbWndExtra;
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASS, *LPWNDCLASS;

// Height comes before width and y before x, the reverse of CreateWindow's arguments, so fill or
// read it by field name.
typedef struct tagCREATESTRUCT {
    void* lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu;
    HWND hwndParent;
    int16_t cy;
    int16_t cx;
    int16_t y;
    int16_t x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCT, *LPCREATESTRUCT;

// Must succeed before the first CreateWindow of that class; 0 means failure.
ATOM RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(LPCSTR className, HINSTANCE hInstance);
BOOL GetClassInfo(HINSTANCE hInstance, LPCSTR className, WNDCLASS* wc);
// For a child window, menu carries the control identifier that GetDlgItem and WM_COMMAND use. The
// result is 0 when creation fails.
HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height, HWND parent,
                  HMENU menu, HINSTANCE hInstance, void* param);
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE hInstance, void* param);
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);  // safe from any thread
BOOL IsWindowVisible(HWND hwnd);
BOOL IsWindowEnabled(HWND hwnd);
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL ShowWindow(HWND hwnd, int cmdShow);
void UpdateWindow(HWND hwnd);
void MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);
// Gives screen coordinates, while GetClientRect gives client coordinates whose left and top are 0.
// Convert with ScreenToClient before mixing the two.
void GetWindowRect(HWND hwnd, LPRECT rect);
void GetClientRect(HWND hwnd, LPRECT rect);
void ClientToScreen(HWND hwnd, LPPOINT point);
void ScreenToClient(HWND hwnd, LPPOINT point);
HWND GetParent(HWND hwnd);
HWND WindowFromPoint(POINT point);
int GetDlgCtrlID(HWND hwnd);
BOOL IsChild(HWND parent, HWND hwnd);
int GetClassName(HWND hwnd, LPSTR buffer, int maxCount);
// Window rectangle from a client rectangle, for a window of the given styles.
void AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle);
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
// Children run in z-order, which is the order of creation (tab order in a dialog).
HWND GetWindow(HWND hwnd, UINT relation);
void SetWindowText(HWND hwnd, LPCSTR text);
int GetWindowText(HWND hwnd, LPSTR buffer, int maxCount);
int GetWindowTextLength(HWND hwnd);
// Marks the area for a later WM_PAINT and draws nothing itself; a null rect means the whole client
// area. UpdateWindow brings the painting forward.
void InvalidateRect(HWND hwnd, LPCRECT rect, BOOL erase);
void ValidateRect(HWND hwnd, LPCRECT rect);

// Negative indices name the window's own fields; indices from 0 up are byte offsets into its
// cbWndExtra bytes.
#define GWL_WNDPROC (-4)
#define GWW_HINSTANCE (-6)
#define GWW_HWNDPARENT (-8)
#define GWW_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
// Offsets into a dialog's extra bytes, 4 bytes each, so DWL_USER fills bytes 8 to 11. A dialog
// procedure puts a message's result here because its own return value just says whether it handled
// the message.
#define DWL_MSGRESULT 0
#define DWL_DLGPROC 4
#define DWL_USER 8
#define DLGWINDOWEXTRA 30
WORD GetWindowWord(HWND hwnd, int index);
WORD SetWindowWord(HWND hwnd, int index, WORD value);
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);

#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_NORMAL 1
#define SW_SHOWMINIMIZED 2
#define SW_SHOWMAXIMIZED 3
#define SW_SHOWNOACTIVATE 4
#define SW_SHOW 5
#define SW_MINIMIZE 6
#define SW_SHOWNA 8
#define SW_RESTORE 9

// The NO flags switch off parts of SetWindowPos: with SWP_NOSIZE its cx and cy are ignored, with
// SWP_NOMOVE its x and y.
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
// Same value as the null handle, so passing 0 as insertAfter raises the window; use SWP_NOZORDER
// to leave the order alone.
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)0xFFFF)
#define HWND_NOTOPMOST ((HWND)0xFFFE)

// ---- Messages and the queue ----------------------------------------------------------------
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Returns before the message is handled, so whatever lParam refers to must still exist when the
// receiver gets to it; a local variable of the sender will not do. A result of 0 means nothing was
// queued.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);  // safe from any thread
// Leads to a WM_QUIT whose wParam is exitCode; the caller goes on running until its loop fetches
// that message.
void PostQuitMessage(int exitCode);
// Waits for a message and returns 0 for WM_QUIT, which is what ends the usual loop. Filters of 0
// and 0 let every message through.
BOOL GetMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax);
#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
#define PM_NOYIELD 0x0002
// Does not wait: 0 means no message was there. It returns nonzero for WM_QUIT as well, so a loop
// built on it has to check msg->message itself.
BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags);
BOOL TranslateMessage(const MSG* msg);
LONG DispatchMessage(const MSG* msg);
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// A subclass procedure passes messages to the procedure it replaced through this call, keeping the
// earlier behaviour for what it does not handle.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Programs that register the same name get the same number, known at run time, so compare it with
// if rather than in a switch case.
UINT RegisterWindowMessage(LPCSTR name);
BOOL InSendMessage(void);

// ---- Timers and time -----------------------------------------------------------------------
UINT SetTimer(HWND hwnd, UINT id, UINT elapse, TIMERPROC timerProc);
// Takes the same window and identifier the timer was set with.
BOOL KillTimer(HWND hwnd, UINT id);
DWORD GetCurrentTime(void);  // milliseconds; the test clock when a test has set one
// Wraps to 0 after about 49.7 days. Subtract as DWORD and compare the difference: from 0xFFFFFFF0
// to 0x00000010 gives 0x20, 32 ms, whereas comparing the two times directly goes wrong at the
// wrap.
DWORD GetTickCount(void);

// ---- Hooks ---------------------------------------------------------------------------------
#define WH_MSGFILTER (-1)
#define MSGF_DIALOGBOX 0
#define MSGF_MESSAGEBOX 1
#define MSGF_MENU 2
#define MSGF_MOVE 3
#define MSGF_SIZE 4
#define MSGF_SCROLLBAR 5
#define MSGF_NEXTWINDOW 6
#define MSGF_MAINLOOP 8
#define MSGF_USER 4096
// The hook procedure's lParam is the far address (FarAddress) of the MSG.
FARPROC SetWindowsHook(int idHook, FARPROC hookProc);
// Needs the same FARPROC that was installed, so unhook before FreeProcInstance gives that
// procedure instance up.
BOOL UnhookWindowsHook(int idHook, FARPROC hookProc);
// nextHook points to the variable holding SetWindowsHook's result; a hook procedure calls this to
// pass on what it does not handle.
LRESULT DefHookProc(int code, WPARAM wParam, LPARAM lParam, FARPROC* nextHook);
// Nonzero means a hook has dealt with the message, and the caller should then neither translate
// nor dispatch it.
BOOL CallMsgFilter(LPMSG msg, int code);

// ---- Activation, focus, capture ------------------------------------------------------------
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
HWND GetActiveWindow(void);
HWND SetActiveWindow(HWND hwnd);
HWND GetFocus(void);
HWND SetFocus(HWND hwnd);
HWND GetCapture(void);
// Sends mouse messages to hwnd even outside its area until ReleaseCapture; pair the two, normally
// on button down and button up.
HWND SetCapture(HWND hwnd);
void ReleaseCapture(void);

// ---- Keyboard ------------------------------------------------------------------------------
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
// The Alt key.
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_SELECT 0x29
// Digit and letter keys have the codes of '0' to '9' and 'A' to 'Z'. A lower-case 'a' is 0x61,
// which is not VK_A (0x41).
#define VK_0 0x30
#define VK_9 0x39
#define VK_A 0x41
#define VK_Z 0x5A
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
// The top bit means down, so the int16_t result is negative while the key is held; the low bit is
// the toggle state of keys such as VK_CAPITAL. The state matches the messages fetched so far,
// while GetAsyncKeyState looks at the key now.
int16_t GetKeyState(int virtKey);
int16_t GetAsyncKeyState(int virtKey);

// ---- System metrics, cursor, icons ---------------------------------------------------------
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXHSCROLL 21
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_PENWINDOWS 41
int GetSystemMetrics(int index);

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
DWORD GetSysColor(int index);  // the colours of a fresh Windows 3.1

BOOL GetCursorPos(LPPOINT point);
void SetCursorPos(int x, int y);  // clipped to the screen
HCURSOR SetCursor(HCURSOR cursor);
// Changes a counter and returns its new value; the cursor shows while the counter is 0 or more.
// Balance each hiding call with a showing one.
int ShowCursor(BOOL show);
// A number in a pointer's clothing: MAKEINTRESOURCE makes no string, so do not read through it.
// IDI_APPLICATION has the same number; calling LoadCursor or LoadIcon decides which is meant.
#define IDC_ARROW MAKEINTRESOURCE(32512)
#define IDC_IBEAM MAKEINTRESOURCE(32513)
#define IDC_WAIT MAKEINTRESOURCE(32514)
HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR name);
#define IDI_APPLICATION MAKEINTRESOURCE(32512)
#define IDI_HAND MAKEINTRESOURCE(32513)
#define IDI_QUESTION MAKEINTRESOURCE(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCE(32515)
#define IDI_ASTERISK MAKEINTRESOURCE(32516)
HICON LoadIcon(HINSTANCE hInstance, LPCSTR name);  // hInstance 0: a system icon
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
BOOL DestroyIcon(HICON icon);

// ---- Rectangles ----------------------------------------------------------------------------
void SetRect(LPRECT rect, int left, int top, int right, int bottom);
BOOL IsRectEmpty(LPCRECT rect);
// The right and bottom edges lie outside a rectangle. (0,0,10,10) and (5,5,20,20) give
// (5,5,10,10); (0,0,10,10) and (10,0,20,10) merely touch, so the result is 0 and dst is empty.
BOOL IntersectRect(LPRECT dst, LPCRECT a, LPCRECT b);
BOOL UnionRect(LPRECT dst, LPCRECT a, LPCRECT b);
void OffsetRect(LPRECT rect, int dx, int dy);
// Moves all four edges outward, so the width grows by twice dx: (10,10,20,20) with 2 and 3 becomes
// (8,7,22,23). Negative values shrink.
void InflateRect(LPRECT rect, int dx, int dy);
// A point on the left or top edge is inside, one on the right or bottom edge is not, so adjoining
// rectangles do not both claim it.
BOOL PtInRect(LPCRECT rect, POINT point);
BOOL EqualRect(LPCRECT a, LPCRECT b);

// ---- Painting done by USER -----------------------------------------------------------------
typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[16];
} PAINTSTRUCT, *LPPAINTSTRUCT;
// Pair with ReleaseDC, outside WM_PAINT; inside it use BeginPaint.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);
// Clears the window's update area. A WM_PAINT handler that skips both this and DefWindowProc is
// sent WM_PAINT again and again. EndPaint must follow with the same structure.
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps);
void EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
int FillRect(HDC hdc, LPCRECT rect, HBRUSH brush);
int FrameRect(HDC hdc, LPCRECT rect, HBRUSH brush);
void InvertRect(HDC hdc, LPCRECT rect);
void DrawFocusRect(HDC hdc, LPCRECT rect);  // dotted, drawn by inverting: a second call removes it
// The caller owns the bitmap and frees it with DeleteObject once it is no longer selected in a
// context.
HBITMAP LoadBitmap(HINSTANCE hInstance, LPCSTR name);

// Zero, like DT_LEFT: these are defaults and cannot be tested with &.
#define DT_TOP 0x0000
#define DT_LEFT 0x0000
#define DT_CENTER 0x0001
#define DT_RIGHT 0x0002
// This and DT_BOTTOM take effect together with DT_SINGLELINE.
#define DT_VCENTER 0x0004
#define DT_BOTTOM 0x0008
#define DT_WORDBREAK 0x0010
#define DT_SINGLELINE 0x0020
#define DT_EXPANDTABS 0x0040
#define DT_TABSTOP 0x0080
#define DT_NOCLIP 0x0100
#define DT_EXTERNALLEADING 0x0200
// Measures instead of drawing: rect is adjusted to fit the text and nothing appears.
#define DT_CALCRECT 0x0400
// Without it an & is not drawn but underlines the next character, which spoils text such as file
// names.
#define DT_NOPREFIX 0x0800
// A count of -1 means the text ends at its zero byte.
int DrawText(HDC hdc, LPCSTR text, int count, LPRECT rect, UINT format);

// ---- System commands and the system menu ---------------------------------------------------
#define SC_SIZE 0xF000
// The low four bits of WM_SYSCOMMAND's wParam are used by the system, so compare (wParam & 0xFFF0)
// with these: 0xF012 still means SC_MOVE.
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_NEXTWINDOW 0xF040
#define SC_PREVWINDOW 0xF050
#define SC_CLOSE 0xF060
#define SC_VSCROLL 0xF070
#define SC_HSCROLL 0xF080
#define SC_MOUSEMENU 0xF090
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120
#define SC_TASKLIST 0xF130
#define SC_SCREENSAVE 0xF140
#define SC_HOTKEY 0xF150

#define MF_BYCOMMAND 0x0000
#define MF_BYPOSITION 0x0400
#define MF_ENABLED 0x0000
#define MF_GRAYED 0x0001
#define MF_DISABLED 0x0002
// With revert nonzero the window's menu goes back to the default one, dropping earlier changes.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);
BOOL EnableMenuItem(HMENU menu, UINT idEnableItem, UINT enable);
UINT GetMenuState(HMENU menu, UINT id, UINT flags);

// ---- Message boxes and the beep ------------------------------------------------------------
#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_ABORTRETRYIGNORE 0x0002
#define MB_YESNOCANCEL 0x0003
#define MB_YESNO 0x0004
#define MB_RETRYCANCEL 0x0005
#define MB_ICONHAND 0x0010
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x0020
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONASTERISK 0x0040
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
// The masks take a type apart: MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is 0x0124, which gives
// 0x0004, 0x0020 and 0x0100 again. Values within one mask are numbers, not flags, so compare after
// masking.
#define MB_TYPEMASK 0x000F
#define MB_ICONMASK 0x00F0
#define MB_DEFMASK 0x0F00
#define MB_MODEMASK 0x3000
#define MB_APPLMODAL 0x0000
#define MB_SYSTEMMODAL 0x1000
#define MB_TASKMODAL 0x2000
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
// Messages are still dispatched while the box is up, so the caller's window procedures can be
// entered again before it returns.
int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
void MessageBeep(UINT type);

// ---- Dialogs -------------------------------------------------------------------------------
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DM_GETDEFID (WM_USER + 0)
#define DM_SETDEFID (WM_USER + 1)
// Found in the high word of DM_GETDEFID's result when a default button exists; the low word is
// then its identifier.
#define DC_HASDEFID 0x534B
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// DialogBox runs template `templateName` of hInstance modally; dialogProc is a procedure
// instance (MakeProcInstance) of a DLGPROC. Returns EndDialog's result, -1 on failure.
int DialogBox(HINSTANCE hInstance, LPCSTR templateName, HWND owner, FARPROC dialogProc);
// initParam arrives as WM_INITDIALOG's lParam. It has 32 bits, so pass memory through FarAddress
// and recover it with FarPointer.
int DialogBoxParam(HINSTANCE hInstance, LPCSTR templateName, HWND owner, FARPROC dialogProc, LPARAM initParam);
// Marks the dialog to close; the dialog procedure runs on to its return, and DialogBox then gives
// result to its caller.
void EndDialog(HWND dialog, int result);
HWND GetDlgItem(HWND dialog, int id);
void SetDlgItemText(HWND dialog, int id, LPCSTR text);
int GetDlgItemText(HWND dialog, int id, LPSTR buffer, int maxCount);
// UINT is 16 bits: 0xFFFF shows as -1 with isSigned and as 65535 without.
void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
// A field without a number also gives 0, so translated is what tells it from a typed 0.
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
void CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
// Nonzero means the message has been processed, including its translation and dispatch; handling
// it again would act on it twice.
BOOL IsDialogMessage(HWND dialog, LPMSG msg);
LONG GetDialogBaseUnits(void);  // low word: horizontal, high word: vertical base unit
// Horizontal units are quarters of the base width, vertical ones eighths of the base height: with
// base units 8 and 16, a 40 by 14 area becomes 80 by 28 pixels.
void MapDialogRect(HWND dialog, LPRECT rect);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
// For the window procedure of a private dialog class. Calling it from a dialog procedure would
// recurse, because it calls that procedure itself.
LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// ---- Controls ------------------------------------------------------------------------------
#define BS_PUSHBUTTON 0x00L
// Button kinds are numbers in the low four bits, not flags: BS_AUTORADIOBUTTON (0x09) has this bit
// set too. Mask with 0x0F and compare; BS_LEFTTEXT is a separate flag.
#define BS_DEFPUSHBUTTON 0x01L
#define BS_CHECKBOX 0x02L
#define BS_AUTOCHECKBOX 0x03L
#define BS_RADIOBUTTON 0x04L
#define BS_3STATE 0x05L
#define BS_AUTO3STATE 0x06L
#define BS_GROUPBOX 0x07L
#define BS_AUTORADIOBUTTON 0x09L
#define BS_LEFTTEXT 0x20L
#define BM_GETCHECK (WM_USER + 0)
#define BM_SETCHECK (WM_USER + 1)
#define BM_GETSTATE (WM_USER + 2)
#define BM_SETSTATE (WM_USER + 3)
#define BM_SETSTYLE (WM_USER + 4)
#define BN_CLICKED 0

#define SS_LEFT 0x00L
#define SS_CENTER 0x01L
#define SS_RIGHT 0x02L
#define SS_ICON 0x03L
#define SS_BLACKRECT 0x04L
#define SS_GRAYRECT 0x05L
#define SS_WHITERECT 0x06L
#define SS_BLACKFRAME 0x07L
#define SS_GRAYFRAME 0x08L
#define SS_WHITEFRAME 0x09L
#define SS_SIMPLE 0x0BL
#define SS_LEFTNOWORDWRAP 0x0CL
#define SS_NOPREFIX 0x80L
#define STM_SETICON (WM_USER + 0)
#define STM_GETICON (WM_USER + 1)

#define ES_LEFT 0x0000L
#define ES_CENTER 0x0001L
#define ES_RIGHT 0x0002L
#define ES_MULTILINE 0x0004L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_PASSWORD 0x0020L
#define ES_AUTOVSCROLL 0x0040L
#define ES_AUTOHSCROLL 0x0080L
#define ES_NOHIDESEL 0x0100L
#define EM_GETSEL (WM_USER + 0)
// The range travels in lParam, start in the low word and end in the high word; 0 and -1 select all
// the text.
#define EM_SETSEL (WM_USER + 1)
#define EM_GETMODIFY (WM_USER + 8)
#define EM_SETMODIFY (WM_USER + 9)
#define EM_REPLACESEL (WM_USER + 18)
#define EM_LIMITTEXT (WM_USER + 21)
#define EM_SETPASSWORDCHAR (WM_USER + 28)
#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
// Sent after the new text is shown, EN_UPDATE before. Setting the field's text from here causes
// another notification, so guard against endless repetition.
#define EN_CHANGE 0x0300
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501

#define SBS_HORZ 0x0000L
#define SBS_VERT 0x0001L
#define SB_HORZ 0
#define SB_VERT 1
// Says that hwnd is itself a scroll bar control; SB_HORZ and SB_VERT mean the bars in a window's
// own frame.
#define SB_CTL 2
#define SB_LINEUP 0
// Horizontal and vertical codes share numbers; WM_HSCROLL or WM_VSCROLL tells the direction.
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8
// The thumb does not stay where the user drops it by itself: the scroll handler has to set the new
// position.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
void SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
void GetScrollRange(HWND hwnd, int bar, LPINT minPos, LPINT maxPos);

#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_NOREDRAW 0x0004L
// Equals WS_BORDER | WS_VSCROLL | LBS_SORT | LBS_NOTIFY: 0x00800000 + 0x00200000 + 2 + 1.
#define LBS_STANDARD 0x00A00003L
#define LB_ADDSTRING (WM_USER + 1)
#define LB_INSERTSTRING (WM_USER + 2)
// Later items move down by one index, so delete several from the highest index to the lowest.
#define LB_DELETESTRING (WM_USER + 3)
#define LB_RESETCONTENT (WM_USER + 5)
#define LB_SETSEL (WM_USER + 6)
#define LB_SETCURSEL (WM_USER + 7)
#define LB_GETSEL (WM_USER + 8)
#define LB_GETCURSEL (WM_USER + 9)
#define LB_GETTEXT (WM_USER + 10)
#define LB_GETTEXTLEN (WM_USER + 11)
#define LB_GETCOUNT (WM_USER + 12)
#define LB_SELECTSTRING (WM_USER + 13)
#define LB_FINDSTRING (WM_USER + 16)
#define LB_FINDSTRINGEXACT (WM_USER + 35)
#define LB_GETTOPINDEX (WM_USER + 15)
#define LB_SETTOPINDEX (WM_USER + 24)
// Test for it in a signed type: stored in a WORD it becomes 65535 and no longer equals -1.
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)
#define LBN_ERRSPACE (-2)
// List boxes send selection notifications to their parent when they have LBS_NOTIFY.
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// ---- Windows Help --------------------------------------------------------------------------
#define HELP_CONTEXT 0x0001
// Tells Help that this program no longer needs it; send it before the window that asked for help
// is destroyed.
#define HELP_QUIT 0x0002
#define HELP_INDEX 0x0003
BOOL WinHelp(HWND hwnd, LPCSTR helpFile, UINT command, DWORD data);
