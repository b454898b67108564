// dwvpointer: a pointer for tests on a Wayland compositor, through its virtual-pointer
// protocol (zwlr_virtual_pointer_v1). It makes one pointer device and keeps it while it runs
// (a device that came and went with every command would leave the seat without a pointer in
// between, and a client would lose where the pointer stands), and reads commands, one a line:
//
//   move DX DY      a move by DX, DY pixels
//   click [BUTTON]  a press and a release of left (the default), right or middle
//
// After the compositor has taken each command it prints "ok" (or "error: ..." for a line it
// does not understand); "ready" once the device is made. It ends at the end of its input.
#include <linux/input-event-codes.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include <wayland-client.h>

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

template <typename T, void (*Destroy)(T*)>
struct Deleter {
    void operator()(T* p) const {
        if (p) Destroy(p);
    }
};
using Display = std::unique_ptr<wl_display, Deleter<wl_display, wl_display_disconnect>>;
using Registry = std::unique_ptr<wl_registry, Deleter<wl_registry, wl_registry_destroy>>;
using Manager = std::unique_ptr<zwlr_virtual_pointer_manager_v1,
                                Deleter<zwlr_virtual_pointer_manager_v1, zwlr_virtual_pointer_manager_v1_destroy>>;
using Pointer =
    std::unique_ptr<zwlr_virtual_pointer_v1, Deleter<zwlr_virtual_pointer_v1, zwlr_virtual_pointer_v1_destroy>>;

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
        static_cast<Manager*>(data)->reset(static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1)));
    }
}
void GlobalRemove(void*, wl_registry*, uint32_t) {}
constexpr wl_registry_listener kRegistryListener{Global, GlobalRemove};

uint32_t NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

// One command line given to the pointer; false with `error` set for one it does not know.
bool Run(zwlr_virtual_pointer_v1* pointer, const std::string& line, std::string& error) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    if (command == "move") {
        double dx = 0, dy = 0;
        if (!(words >> dx >> dy)) {
            error = "move wants DX DY";
            return false;
        }
        zwlr_virtual_pointer_v1_motion(pointer, NowMs(), wl_fixed_from_double(dx), wl_fixed_from_double(dy));
    } else if (command == "click") {
        std::string name = "left";
        words >> name;
        uint32_t button = 0;
        if (name == "left") button = BTN_LEFT;
        else if (name == "right") button = BTN_RIGHT;
        else if (name == "middle") button = BTN_MIDDLE;
        else {
            error = "no button " + name;
            return false;
        }
        zwlr_virtual_pointer_v1_button(pointer, NowMs(), button, WL_POINTER_BUTTON_STATE_PRESSED);
        zwlr_virtual_pointer_v1_frame(pointer);
        zwlr_virtual_pointer_v1_button(pointer, NowMs(), button, WL_POINTER_BUTTON_STATE_RELEASED);
    } else {
        error = "no command " + command;
        return false;
    }
    zwlr_virtual_pointer_v1_frame(pointer);
    return true;
}

}  // namespace

int main() {
    Display display(wl_display_connect(nullptr));
    if (!display) {
        std::cerr << "dwvpointer: no Wayland compositor to connect to\n";
        return 1;
    }
    Manager manager;
    Registry registry(wl_display_get_registry(display.get()));
    wl_registry_add_listener(registry.get(), &kRegistryListener, &manager);
    wl_display_roundtrip(display.get());
    if (!manager) {
        std::cerr << "dwvpointer: the compositor offers no virtual pointers\n";
        return 1;
    }
    Pointer pointer(zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager.get(), nullptr));
    if (wl_display_roundtrip(display.get()) < 0) {
        std::cerr << "dwvpointer: the compositor refused the pointer\n";
        return 1;
    }
    std::cout << "ready" << std::endl;
    for (std::string line; std::getline(std::cin, line);) {
        if (line.empty()) continue;
        std::string error;
        if (!Run(pointer.get(), line, error)) {
            std::cout << "error: " << error << std::endl;
            continue;
        }
        if (wl_display_roundtrip(display.get()) < 0) {
            std::cerr << "dwvpointer: the compositor went away\n";
            return 1;
        }
        std::cout << "ok" << std::endl;
    }
    return 0;
}
