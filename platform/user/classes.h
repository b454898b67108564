// Window classes: those a program registers for its instance, and the system's own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "win16/user.h"

namespace dw::user {

struct WindowClass {
    ATOM atom = 0;
    std::string name;
    std::string menuName;
    WNDCLASS info{};  // lpszClassName and lpszMenuName point into the strings above
    bool system = false;
    std::vector<BYTE> extra;  // cbClsExtra bytes
    int windows = 0;          // windows of this class that exist
};

class ClassRegistry {
public:
    // 0 when the class has no name or procedure, or its instance (or the system) has one of
    // that name already.
    ATOM add(const WNDCLASS& wc, bool system);
    // False when there is no such class of that instance, or windows of it still exist.
    bool remove(LPCSTR name, HINSTANCE instance);
    // A class of `instance` first, then one of the system. `name` may be MAKEINTRESOURCE(atom).
    WindowClass* find(LPCSTR name, HINSTANCE instance) const;
    void clear();

private:
    WindowClass* findExact(LPCSTR name, HINSTANCE instance, bool system) const;

    std::vector<std::unique_ptr<WindowClass>> classes_;
    ATOM nextAtom_ = 0xC000;
};

ClassRegistry& Classes();

// Registers a class that every instance finds (the list box now; the dialog controls use it
// too). Call it from RegisterBuiltinClasses (builtin_classes.cpp), which Startup runs.
ATOM RegisterSystemClass(const WNDCLASS& wc);
void RegisterBuiltinClasses();

}  // namespace dw::user
