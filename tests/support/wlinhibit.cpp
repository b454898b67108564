// dwwlinhibit: a Wayland client that holds an idle inhibitor (zwp_idle_inhibitor_v1), as a
// video player does, for the tests of dwdesk on a compositor. It shows a small window (the
// compositor counts an inhibitor only while its surface is visible), inhibits idle on it,
// prints "inhibiting" once the compositor has taken all of it, and holds on until it is ended.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include <wayland-client.h>

#include "idle-inhibit-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

// Takes the protocol's destroy function as a template argument, so an Owned pointer is no larger
// than a plain one and cannot be paired with the wrong function at run time.
template <typename T, void (*Destroy)(T*)>
struct Deleter {
    void operator()(T* p) const {
        if (p) Destroy(p);
    }
};
template <typename T, void (*Destroy)(T*)>
using Owned = std::unique_ptr<T, Deleter<T, Destroy>>;

// Filled by Global during the first roundtrip. It must be destroyed before the display is
// disconnected, which main ensures by declaring it after the display.
struct Globals {
    Owned<wl_compositor, wl_compositor_destroy> compositor;
    Owned<wl_shm, wl_shm_destroy> shm;
    Owned<xdg_wm_base, xdg_wm_base_destroy> wmBase;
    Owned<zwp_idle_inhibit_manager_v1, zwp_idle_inhibit_manager_v1_destroy> inhibitManager;
    bool configured = false;
};

template <typename T>
T* Bind(wl_registry* registry, uint32_t name, const wl_interface& interface) {
    // Binding at version 1 works with whatever version is advertised, and keeps the compositor
    // from sending events that came with later versions.
    return static_cast<T*>(wl_registry_bind(registry, name, &interface, 1));
}

// Runs once for each global the compositor announces. Interfaces that match none of the four names
// are passed over, so their pointers stay null and main can test for them.
void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
    auto& g = *static_cast<Globals*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0)
        g.compositor.reset(Bind<wl_compositor>(registry, name, wl_compositor_interface));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        g.shm.reset(Bind<wl_shm>(registry, name, wl_shm_interface));
    else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
        g.wmBase.reset(Bind<xdg_wm_base>(registry, name, xdg_wm_base_interface));
    else if (std::strcmp(interface, zwp_idle_inhibit_manager_v1_interface.name) == 0)
        g.inhibitManager.reset(
            Bind<zwp_idle_inhibit_manager_v1>(registry, name, zwp_idle_inhibit_manager_v1_interface));
}
// Does nothing, but the listener needs an entry here because libwayland calls through the table.
void GlobalRemove(void*, wl_registry*, uint32_t) {}
constexpr wl_registry_listener kRegistryListener{Global, GlobalRemove};

// A client that leaves pings unanswered may be treated as hung, so this has to work for as long as
// the window is up.
void Ping(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
constexpr xdg_wm_base_listener kWmBaseListener{Ping};

void Configure(void* data, xdg_surface* surface, uint32_t serial) {
    // The acknowledgement has to go out before the commit that attaches the first buffer; main
    // waits for the flag before it gets there.
    xdg_surface_ack_configure(surface, serial);
    static_cast<Globals*>(data)->configured = true;
}
constexpr xdg_surface_listener kSurfaceListener{Configure};

// The suggested size is ignored: the window stays 64 by 64 whatever the compositor proposes.
void ToplevelConfigure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}
void ToplevelClose(void*, xdg_toplevel*) {}
void ToplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) {}
void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
constexpr xdg_toplevel_listener kToplevelListener{ToplevelConfigure, ToplevelClose, ToplevelBounds,
                                                  ToplevelCapabilities};

// The length, 16384 bytes, must stay equal to kStride * kSide in main, or part of the mapping
// would be left or too much unmapped.
void Unmap(void* memory) { ::munmap(memory, 64 * 64 * 4); }

}  // namespace

int main() {
    // Declared first so that it is destroyed last: every proxy below needs the connection for its
    // destroy request. The same reverse order destroys the toplevel before its xdg_surface, and
    // that before the wl_surface, as xdg-shell requires.
    Owned<wl_display, wl_display_disconnect> display(wl_display_connect(nullptr));
    if (!display) {
        std::fprintf(stderr, "dwwlinhibit: no Wayland compositor answers\n");
        return 1;
    }
    Globals g;
    Owned<wl_registry, wl_registry_destroy> registry(wl_display_get_registry(display.get()));
    wl_registry_add_listener(registry.get(), &kRegistryListener, &g);
    // The globals are announced as events, so they are known only after this roundtrip has
    // dispatched them.
    wl_display_roundtrip(display.get());
    if (!g.compositor || !g.shm || !g.wmBase || !g.inhibitManager) {
        std::fprintf(stderr, "dwwlinhibit: the compositor lacks a global this client needs\n");
        return 1;
    }
    xdg_wm_base_add_listener(g.wmBase.get(), &kWmBaseListener, nullptr);

    Owned<wl_surface, wl_surface_destroy> surface(wl_compositor_create_surface(g.compositor.get()));
    Owned<xdg_surface, xdg_surface_destroy> shell(xdg_wm_base_get_xdg_surface(g.wmBase.get(), surface.get()));
    xdg_surface_add_listener(shell.get(), &kSurfaceListener, &g);
    Owned<xdg_toplevel, xdg_toplevel_destroy> toplevel(xdg_surface_get_toplevel(shell.get()));
    xdg_toplevel_add_listener(toplevel.get(), &kToplevelListener, nullptr);
    xdg_toplevel_set_title(toplevel.get(), "dwwlinhibit");
    // This commit carries no buffer: it asks for the first configure event, and attaching a buffer
    // before that event is a protocol error.
    wl_surface_commit(surface.get());
    while (!g.configured)
        if (wl_display_dispatch(display.get()) < 0) return 1;

    // A grey square of 64 by 64 pixels.
    constexpr int kSide = 64;
    // Four bytes a pixel give 256 bytes a row and 16384 for the square.
    constexpr int kStride = kSide * 4;
    const int fd = ::memfd_create("dwwlinhibit", MFD_CLOEXEC);
    // A new memfd is empty; without the resize, writing to the mapping would raise SIGBUS.
    if (fd < 0 || ::ftruncate(fd, kStride * kSide) != 0) return 1;
    void* pixels = ::mmap(nullptr, kStride * kSide, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) return 1;
    std::unique_ptr<void, void (*)(void*)> mapping(pixels, Unmap);
    // Every byte is 0x80, so red, green and blue are equal; the fourth byte is unused in XRGB8888.
    std::memset(pixels, 0x80, kStride * kSide);
    // libwayland duplicates the descriptor when it queues the request, so ours can be closed
    // straight after.
    Owned<wl_shm_pool, wl_shm_pool_destroy> pool(wl_shm_create_pool(g.shm.get(), fd, kStride * kSide));
    ::close(fd);
    Owned<wl_buffer, wl_buffer_destroy> buffer(
        wl_shm_pool_create_buffer(pool.get(), 0, kSide, kSide, kStride, WL_SHM_FORMAT_XRGB8888));

    // Requested ahead of the commit that maps the window, so the inhibitor already exists when the
    // surface becomes visible.
    Owned<zwp_idle_inhibitor_v1, zwp_idle_inhibitor_v1_destroy> inhibitor(
        zwp_idle_inhibit_manager_v1_create_inhibitor(g.inhibitManager.get(), surface.get()));
    wl_surface_attach(surface.get(), buffer.get(), 0, 0);
    wl_surface_damage(surface.get(), 0, 0, kSide, kSide);
    wl_surface_commit(surface.get());
    // Requests are handled in order, so an answer to this roundtrip means those above were
    // processed; a protocol error among them makes it negative.
    if (wl_display_roundtrip(display.get()) < 0) return 1;
    std::printf("inhibiting\n");
    // Output to a file or pipe is buffered, and the loop below would keep the line back from a
    // waiting reader.
    std::fflush(stdout);
    // Dispatching keeps pings answered; the loop ends when the connection fails.
    while (wl_display_dispatch(display.get()) >= 0) {
    }
    return 0;
}
