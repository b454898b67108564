// The kit's registrations and the dialogs it has given the 3-D look, and the CTL3D calls.
#include "platform/ctl3d/kit.h"

#include <map>

#include "platform/ctl3d/ctl3d_state.h"
#include "win16/gdi.h"
#include "win16/kernel.h"
#include "win16/user.h"

namespace dw::ctl3d {
namespace {

// One program's registration. It owns the checks bitmap, which unregisterInstance deletes.
struct Registration {
    HBITMAP checks = 0;
    bool autoSubclass = false;
};

// The registered instances and the dialogs wearing the look, for the one task.
class Kit {
public:
    static Kit& Instance() { return State().table<Kit>(); }

    bool registerInstance(HINSTANCE instance) {
        // Registering again succeeds without loading a second bitmap. No count is kept, so after
        // two registrations a single unregisterInstance removes the entry.
        if (registrations_.count(instance)) return true;
        const HBITMAP checks = LoadBitmap(instance, MAKEINTRESOURCE(kCheckBitmapId));
        // The pictures come from the program's own resources; a program that lacks them is not
        // registered.
        if (!checks) return false;
        registrations_[instance] = Registration{checks, false};
        return true;
    }

    bool unregisterInstance(HINSTANCE instance) {
        auto it = registrations_.find(instance);
        if (it == registrations_.end()) return false;
        DeleteObject(it->second.checks);
        // Dialogs already marked stay in dialogs_: IsThreeD still holds for them, but CheckPicture
        // now gives 0.
        registrations_.erase(it);
        return true;
    }

    // The pointer refers into the map and stays valid until this instance is unregistered; other
    // registrations do not move it.
    Registration* find(HINSTANCE instance) {
        auto it = registrations_.find(instance);
        return it == registrations_.end() ? nullptr : &it->second;
    }

    bool anyRegistered() const { return !registrations_.empty(); }

    void mark(HWND dialog, HINSTANCE instance) { dialogs_[dialog] = instance; }
    void forget(HWND dialog) { dialogs_.erase(dialog); }
    const HINSTANCE* instanceOf(HWND dialog) const {
        auto it = dialogs_.find(dialog);
        return it == dialogs_.end() ? nullptr : &it->second;
    }

private:
    std::map<HINSTANCE, Registration> registrations_;
    std::map<HWND, HINSTANCE> dialogs_;
};

bool DisplayHasEnoughColors() {
    const HDC screen = GetDC(0);
    // When no screen DC can be had, the colours count as sufficient and registration goes on.
    if (!screen) return true;
    const int bits = GetDeviceCaps(screen, BITSPIXEL);
    const int planes = GetDeviceCaps(screen, PLANES);
    ReleaseDC(0, screen);
    return EnoughColors(bits, planes);
}

}  // namespace

// Depth may be packed or planar, so the product counts: 1 bit on 4 planes gives 4 and passes, 1
// bit on 1 plane fails.
bool EnoughColors(int bitsPerPixel, int planes) { return bitsPerPixel * planes >= 4; }

bool SubclassesDialogsOf(HINSTANCE instance) {
    const Registration* registration = Kit::Instance().find(instance);
    return registration && registration->autoSubclass;
}

void MarkDialog(HWND dialog, HINSTANCE instance) { Kit::Instance().mark(dialog, instance); }

void ForgetDialog(HWND dialog) { Kit::Instance().forget(dialog); }

bool IsThreeD(HWND dialog) { return dialog != 0 && Kit::Instance().instanceOf(dialog) != nullptr; }

bool ControlIsThreeD(HWND control) { return IsThreeD(GetParent(control)); }

// Goes from dialog to instance to registration. The kit keeps ownership of the bitmap, so callers
// must not delete it.
HBITMAP CheckPicture(HWND dialog) {
    const HINSTANCE* instance = Kit::Instance().instanceOf(dialog);
    const Registration* registration = instance ? Kit::Instance().find(*instance) : nullptr;
    return registration ? registration->checks : 0;
}

}  // namespace dw::ctl3d

using namespace dw::ctl3d;

BOOL Ctl3dRegister(HINSTANCE hInstance) {
    if (!hInstance || !DisplayHasEnoughColors()) return FALSE;
    return Kit::Instance().registerInstance(hInstance);
}

// Needs an earlier Ctl3dRegister. Dialogs that already exist do not change, since
// CreateDialogFromTemplate asks only while creating one.
BOOL Ctl3dAutoSubclass(HINSTANCE hInstance) {
    Registration* registration = Kit::Instance().find(hInstance);
    if (!registration) return FALSE;
    registration->autoSubclass = true;
    return TRUE;
}

BOOL Ctl3dUnregister(HINSTANCE hInstance) { return Kit::Instance().unregisterInstance(hInstance); }

BOOL Ctl3dEnabled(void) { return Kit::Instance().anyRegistered(); }
