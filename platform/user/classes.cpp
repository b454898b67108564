/*
 * Keeps the session's window classes in one list, searched from the front. A program's class is
 * identified by name and instance, a system class by name alone, and find tries the program's
 * first, so a program can register its own class under a system name. Windows are counted per
 * class, and a class in use cannot be removed.
 */
#include "platform/user/classes.h"

#include "platform/user/user_state.h"
#include "win16/kernel.h"

namespace dw::user {

namespace {

// A name may be an atom carried in the pointer, which must not be read as a string. Real names
// match without regard to case.
bool SameName(const WindowClass& cls, LPCSTR name) {
    if (IS_INTRESOURCE(name)) return cls.atom == static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
    return lstrcmpi(cls.name.c_str(), name) == 0;
}

}  // namespace

ATOM ClassRegistry::add(const WNDCLASS& wc, bool system) {
    if (!wc.lpszClassName || IS_INTRESOURCE(wc.lpszClassName) || !*wc.lpszClassName) return 0;
    if (!wc.lpfnWndProc || wc.cbClsExtra < 0 || wc.cbWndExtra < 0) return 0;
    if (findExact(wc.lpszClassName, wc.hInstance, system)) return 0;
    auto cls = std::make_unique<WindowClass>();
    cls->atom = nextAtom_++;
    cls->name = wc.lpszClassName;
    cls->system = system;
    cls->info = wc;
    if (system) cls->info.hInstance = 0;
    // Names are copied so the caller's buffers may go. The record is on the heap, so these
    // pointers hold when the list grows. A numeric menu name stays as given.
    if (wc.lpszMenuName && !IS_INTRESOURCE(wc.lpszMenuName)) {
        cls->menuName = wc.lpszMenuName;
        cls->info.lpszMenuName = cls->menuName.c_str();
    }
    cls->info.lpszClassName = cls->name.c_str();
    cls->extra.assign(static_cast<size_t>(wc.cbClsExtra), 0);
    classes_.push_back(std::move(cls));
    return classes_.back()->atom;
}

bool ClassRegistry::remove(LPCSTR name, HINSTANCE instance) {
    for (auto it = classes_.begin(); it != classes_.end(); ++it) {
        WindowClass& cls = **it;
        if (cls.system || cls.info.hInstance != instance || !SameName(cls, name)) continue;
        // The count guards windows that still refer to this record.
        if (cls.windows > 0) return false;
        classes_.erase(it);
        return true;
    }
    return false;
}

WindowClass* ClassRegistry::findExact(LPCSTR name, HINSTANCE instance, bool system) const {
    if (!name) return nullptr;
    for (const auto& cls : classes_) {
        if (cls->system != system) continue;
        if (!system && cls->info.hInstance != instance) continue;
        if (SameName(*cls, name)) return cls.get();
    }
    return nullptr;
}

WindowClass* ClassRegistry::find(LPCSTR name, HINSTANCE instance) const {
    if (WindowClass* cls = findExact(name, instance, false)) return cls;
    return findExact(name, 0, true);
}

// Frees every record, so WindowClass pointers from find end here, and atoms start over.
void ClassRegistry::clear() {
    classes_.clear();
    nextAtom_ = 0xC000;
}

ClassRegistry& Classes() { return State().table<ClassRegistry>(); }

ATOM RegisterSystemClass(const WNDCLASS& wc) { return Classes().add(wc, true); }

}  // namespace dw::user

ATOM RegisterClass(const WNDCLASS* wc) { return wc ? dw::user::Classes().add(*wc, false) : 0; }

BOOL UnregisterClass(LPCSTR className, HINSTANCE hInstance) { return dw::user::Classes().remove(className, hInstance); }

// The copied structure's string pointers still lead into the registry's record and last only as
// long as the class.
BOOL GetClassInfo(HINSTANCE hInstance, LPCSTR className, WNDCLASS* wc) {
    const dw::user::WindowClass* cls = dw::user::Classes().find(className, hInstance);
    if (!cls || !wc) return FALSE;
    *wc = cls->info;
    return TRUE;
}
