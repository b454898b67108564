// The kit's registrations and the dialogs it has given the 3-D look, and the CTL3D calls.
#include "ctl3d/kit.h"

#include <map>
#include <vector>

#include "controls/control_support.h"
#include "user/classes.h"
#include "user/metrics.h"
#include "win16/gdi.h"
#include "win16/kernel.h"
#include "win16/user.h"

namespace dw::ctl3d {
namespace {

struct Registration {
    HBITMAP checks = 0;
    bool autoSubclass = false;
};

// The registered instances and the dialogs wearing the look, for the one task.
class Kit {
public:
    static Kit& Instance()
    {
        static auto* kit = new Kit;
        return *kit;
    }

    bool registerInstance(HINSTANCE instance)
    {
        if (registrations_.count(instance)) return true;
        const HBITMAP checks = LoadBitmap(instance, MAKEINTRESOURCE(kCheckBitmapId));
        if (!checks) return false;
        registrations_[instance] = Registration{checks, false};
        return true;
    }

    bool unregisterInstance(HINSTANCE instance)
    {
        auto it = registrations_.find(instance);
        if (it == registrations_.end()) return false;
        DeleteObject(it->second.checks);
        registrations_.erase(it);
        return true;
    }

    Registration* find(HINSTANCE instance)
    {
        auto it = registrations_.find(instance);
        return it == registrations_.end() ? nullptr : &it->second;
    }

    bool anyRegistered() const { return !registrations_.empty(); }

    void mark(HWND dialog, HINSTANCE instance) { dialogs_[dialog] = instance; }
    void forget(HWND dialog) { dialogs_.erase(dialog); }
    const HINSTANCE* instanceOf(HWND dialog) const
    {
        auto it = dialogs_.find(dialog);
        return it == dialogs_.end() ? nullptr : &it->second;
    }

    // The objects of an ended session are gone with it; nothing is deleted here.
    void reset()
    {
        registrations_.clear();
        dialogs_.clear();
    }

private:
    std::map<HINSTANCE, Registration> registrations_;
    std::map<HWND, HINSTANCE> dialogs_;
};

bool DisplayHasEnoughColors()
{
    const HDC screen = GetDC(0);
    if (!screen) return true;
    const int bits = GetDeviceCaps(screen, BITSPIXEL);
    const int planes = GetDeviceCaps(screen, PLANES);
    ReleaseDC(0, screen);
    return EnoughColors(bits, planes);
}

}  // namespace

bool EnoughColors(int bitsPerPixel, int planes)
{
    return bitsPerPixel * planes >= 4;
}

bool SubclassesDialogsOf(HINSTANCE instance)
{
    const Registration* registration = Kit::Instance().find(instance);
    return registration && registration->autoSubclass;
}

void MarkDialog(HWND dialog, HINSTANCE instance)
{
    Kit::Instance().mark(dialog, instance);
}

void ForgetDialog(HWND dialog)
{
    Kit::Instance().forget(dialog);
}

bool IsThreeD(HWND dialog)
{
    return dialog != 0 && Kit::Instance().instanceOf(dialog) != nullptr;
}

bool ControlIsThreeD(HWND control)
{
    return IsThreeD(GetParent(control));
}

HBRUSH CtlColor(HDC hdc, int ctlType)
{
    switch (ctlType) {
    case CTLCOLOR_EDIT:
    case CTLCOLOR_LISTBOX:
        return controls::DefaultControlColors(hdc, ctlType);
    case CTLCOLOR_SCROLLBAR:
        return controls::DefaultControlColors(hdc, ctlType);
    default:
        SetTextColor(hdc, GetSysColor(COLOR_BTNTEXT));
        SetBkColor(hdc, GetSysColor(COLOR_BTNFACE));
        return user::SystemColorBrush(COLOR_BTNFACE);
    }
}

int GlyphSize(Glyph glyph)
{
    return glyph == Glyph::CheckBox ? 13 : 12;
}

bool DrawGlyph(HWND dialog, HDC hdc, int x, int y, Glyph glyph, const GlyphState& state)
{
    const HINSTANCE* instance = Kit::Instance().instanceOf(dialog);
    const Registration* registration = instance ? Kit::Instance().find(*instance) : nullptr;
    if (!registration) return false;
    constexpr int kCellWidth = 14;
    constexpr int kCellHeight = 13;
    int column = 0;
    int row = 0;
    if (state.disabled) {
        row = 2;
        if (glyph == Glyph::CheckBox) column = state.check == 2 ? 4 : (state.check ? 1 : 0);
        else column = state.check ? 3 : 2;
    } else if (glyph == Glyph::CheckBox && state.check == 2) {
        column = 4;
    } else {
        row = glyph == Glyph::CheckBox ? 0 : 1;
        column = (state.check ? 1 : 0) + (state.pushed ? 2 : 0);
    }
    const HDC memory = CreateCompatibleDC(hdc);
    if (!memory) return false;
    const HGDIOBJ old = SelectObject(memory, registration->checks);
    const int size = GlyphSize(glyph);
    BitBlt(hdc, x, y, size, size, memory, column * kCellWidth, row * kCellHeight, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    return true;
}

void DrawSunkenFrame(HDC hdc, const RECT& rect)
{
    controls::DrawEdge1(hdc, rect, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
}

void DrawEtchedFrame(HDC hdc, const RECT& rect)
{
    RECT outer = rect;
    outer.right -= 1;
    outer.bottom -= 1;
    RECT inner = rect;
    inner.left += 1;
    inner.top += 1;
    controls::FrameColor(hdc, inner, GetSysColor(COLOR_BTNHIGHLIGHT));
    controls::FrameColor(hdc, outer, GetSysColor(COLOR_BTNSHADOW));
}

namespace {

// The sunken edges of a dialog's bordered edit fields and list boxes, in the dialog's client
// coordinates.
std::vector<RECT> SunkenEdges(HWND dialog)
{
    std::vector<RECT> edges;
    user::Window* window = user::Find(dialog);
    if (!window) return edges;
    for (HWND child : window->children) {
        user::Window* control = user::Find(child);
        if (!control || !control->visible() || !(control->style & WS_BORDER)) continue;
        const char* name = control->windowClass->name.c_str();
        if (lstrcmpi(name, "EDIT") != 0 && lstrcmpi(name, "LISTBOX") != 0) continue;
        RECT edge = control->rect;
        InflateRect(&edge, 1, 1);
        edges.push_back(edge);
    }
    return edges;
}

}  // namespace

void PaintDialogEdges(HWND dialog, HDC hdc)
{
    for (const RECT& edge : SunkenEdges(dialog)) DrawSunkenFrame(hdc, edge);
}

void PaintEdgesOnto(HWND control, HDC hdc)
{
    const HWND dialog = GetParent(control);
    user::Window* window = user::Find(control);
    if (!window || !IsThreeD(dialog)) return;
    for (RECT edge : SunkenEdges(dialog)) {
        RECT overlap;
        if (!IntersectRect(&overlap, &edge, &window->rect)) continue;
        OffsetRect(&edge, -window->rect.left, -window->rect.top);
        DrawSunkenFrame(hdc, edge);
    }
}

void Reset()
{
    Kit::Instance().reset();
}

}  // namespace dw::ctl3d

using namespace dw::ctl3d;

BOOL Ctl3dRegister(HINSTANCE hInstance)
{
    if (!hInstance || !DisplayHasEnoughColors()) return FALSE;
    return Kit::Instance().registerInstance(hInstance);
}

BOOL Ctl3dAutoSubclass(HINSTANCE hInstance)
{
    Registration* registration = Kit::Instance().find(hInstance);
    if (!registration) return FALSE;
    registration->autoSubclass = true;
    return TRUE;
}

BOOL Ctl3dUnregister(HINSTANCE hInstance)
{
    return Kit::Instance().unregisterInstance(hInstance);
}

BOOL Ctl3dEnabled(void)
{
    return Kit::Instance().anyRegistered();
}
