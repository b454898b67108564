/*
 * Shows the saver's picture on a Wayland compositor's outputs and turns keyboard and pointer
 * events into InputEvents. open() connects, learns the outputs and gives each a surface, which the
 * compositor's configure events then size. present() composes the layers into one frame spanning
 * the outputs and marks what changed on each; draw() copies those parts into a shared-memory
 * buffer once the output is ready for one. Listeners run only inside pump() and the roundtrips of
 * open(); the input ones end in the translated_ queue, which pollInput() empties after the
 * injected events.
 */
#include "platform/video/wayland_screen.h"

#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <keyboard-shortcuts-inhibit-unstable-v1-client-protocol.h>
#include <wlr-layer-shell-unstable-v1-client-protocol.h>
#include <xdg-output-unstable-v1-client-protocol.h>
#include <xdg-shell-client-protocol.h>

#include "platform/video/compositor.h"
#include "platform/video/cp1252.h"
#include "platform/video/input_queue.h"
#include "platform/video/sdl_beeper.h"
#include "platform/video/sdl_keymap.h"
#include "platform/video/snapshot_writer.h"
#include "platform/video/wayland_keymap.h"

namespace dw::video {

namespace {

using Clock = std::chrono::steady_clock;

// Steady time, so that key repeat, click runs and the keyboard hold limit are not upset when the
// wall clock is set. Only differences between two readings mean anything.
uint64_t NowMs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

// A protocol object that is destroyed with its owner.
template <typename T>
class Proxy {
public:
    Proxy() = default;
    Proxy(T* object, void (*destroy)(T*)) : object_(object), destroy_(destroy) {}
    ~Proxy() { reset(); }
    Proxy(const Proxy&) = delete;
    Proxy& operator=(const Proxy&) = delete;
    // The source is left empty, so exactly one Proxy destroys the object. Its destroy_ stays
    // behind, which does nothing, as reset() acts only on a non-null object_.
    Proxy(Proxy&& other) noexcept : object_(std::exchange(other.object_, nullptr)), destroy_(other.destroy_) {}
    Proxy& operator=(Proxy&& other) noexcept {
        if (this != &other) {
            reset();
            object_ = std::exchange(other.object_, nullptr);
            destroy_ = other.destroy_;
        }
        return *this;
    }
    // libwayland drops events for a destroyed proxy, so after this the object's listener no longer
    // runs. That matters wherever the listener's data pointer is about to die too, as with a
    // ShmBuffer or an Output.
    void reset() {
        if (object_ && destroy_) destroy_(object_);
        object_ = nullptr;
    }
    T* get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
    void (*destroy_)(T*) = nullptr;
};

// Objects whose interface has a release request (wl_keyboard, wl_pointer, wl_seat, wl_output
// from version 3) are released; older ones only destroyed on our side.
void ReleaseKeyboard(wl_keyboard* k) {
    if (wl_keyboard_get_version(k) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) wl_keyboard_release(k);
    else wl_keyboard_destroy(k);
}
void ReleasePointer(wl_pointer* p) {
    if (wl_pointer_get_version(p) >= WL_POINTER_RELEASE_SINCE_VERSION) wl_pointer_release(p);
    else wl_pointer_destroy(p);
}
void ReleaseOutput(wl_output* o) {
    if (wl_output_get_version(o) >= WL_OUTPUT_RELEASE_SINCE_VERSION) wl_output_release(o);
    else wl_output_destroy(o);
}
void ReleaseSeat(wl_seat* s) {
    if (wl_seat_get_version(s) >= WL_SEAT_RELEASE_SINCE_VERSION) wl_seat_release(s);
    else wl_seat_destroy(s);
}
// The destroy request exists only in newer versions of the protocol, and sending it on an older
// object would be a protocol error, which ends the connection. An older shell is therefore only
// forgotten on the client's side.
void DestroyLayerShell(zwlr_layer_shell_v1* shell) {
    if (zwlr_layer_shell_v1_get_version(shell) >= ZWLR_LAYER_SHELL_V1_DESTROY_SINCE_VERSION)
        zwlr_layer_shell_v1_destroy(shell);
    else wl_proxy_destroy(reinterpret_cast<wl_proxy*>(shell));
}

class WaylandScreen;
struct Output;

// One XRGB8888 buffer in shared memory: the same 0x00RRGGBB words as a Surface. It remembers
// which of its rectangles are older than the frame (changed since it was last drawn into).
class ShmBuffer {
public:
    // Null when the memory cannot be had. The buffer keeps `owner` and uses it when the compositor
    // releases it, so the Output must outlive the buffer; it does, being the one that holds it.
    static std::unique_ptr<ShmBuffer> Make(wl_shm* shm, int width, int height, Output* owner);
    ~ShmBuffer() {
        buffer_.reset();
        if (pixels_ != nullptr) ::munmap(pixels_, bytes_);
    }
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    wl_buffer* buffer() const { return buffer_.get(); }
    // Rows stand one after another without padding, matching the stride given to the compositor in
    // Make(). `y` is in the output's coordinates, not in the frame's.
    uint32_t* row(int y) { return pixels_ + static_cast<size_t>(y) * width_; }
    int width() const { return width_; }
    int height() const { return height_; }
    bool busy = false;  // the compositor holds it
    RectList stale;     // in the output's coordinates

private:
    ShmBuffer() = default;
    static void Released(void* data, wl_buffer*);
    static constexpr wl_buffer_listener kListener{Released};

    Proxy<wl_buffer> buffer_;
    uint32_t* pixels_ = nullptr;
    size_t bytes_ = 0;
    int width_ = 0;
    int height_ = 0;
    Output* owner_ = nullptr;
};

// One output of the compositor, and the saver's surface on it.
struct Output {
    WaylandScreen* screen = nullptr;
    uint32_t name = 0;  // its registry name
    Proxy<wl_output> output;
    Proxy<zxdg_output_v1> xdgOutput;  // where it stands, where the compositor says so
    // What the compositor says of it: where it stands in the layout and its current mode.
    int x = 0, y = 0, modeWidth = 0, modeHeight = 0;
    bool described = false;  // a done event came (or the output is too old to send one)

    // Members are destroyed in reverse order, so the role objects declared below go before this
    // surface, and the toplevel before its xdg_surface. The protocol demands that order, and
    // dropSurface() keeps it by hand.
    Proxy<wl_surface> surface;
    Proxy<zwlr_layer_surface_v1> layer;
    Proxy<xdg_surface> xdgSurface;
    Proxy<xdg_toplevel> toplevel;
    Proxy<zwp_keyboard_shortcuts_inhibitor_v1> inhibitor;
    // Follows the compositor's active and inactive events, so it can turn false again after a
    // grant. keyboardHeld() reads it anew each time.
    bool inhibitorActive = false;
    int pendingWidth = 0, pendingHeight = 0;  // a toplevel's size before its xdg_surface configure
    // The surface as configured: its size and its place in the screen's picture.
    bool configured = false;
    int width = 0, height = 0, left = 0, top = 0;
    // Two, so that one can be drawn into while the compositor still reads the other. draw() makes
    // the second only when it finds the first busy.
    std::unique_ptr<ShmBuffer> buffers[2];
    RectList damage;  // changed since the last commit, in the output's coordinates
    // Set from a commit until the compositor wants another frame. While it is set draw() returns
    // at once and changes gather in `damage`.
    Proxy<wl_callback> frameCallback;

    bool owns(const wl_surface* s) const { return s != nullptr && s == surface.get(); }
    // Takes the output back to its state before cover(), keeping what is known of its place and
    // mode. With `surface` empty, a later done event from the output makes onOutputDescribed()
    // cover it again.
    void dropSurface() {
        frameCallback.reset();
        inhibitor.reset();
        inhibitorActive = false;
        layer.reset();
        toplevel.reset();
        xdgSurface.reset();
        surface.reset();
        buffers[0].reset();
        buffers[1].reset();
        configured = false;
        damage.clear();
    }
};

// width(), height() and frame() read frame_, which exists only once open() has got as far as
// placeOutputs(), so the object is of use only after open() succeeded. The compositor's events are
// handled on the caller's thread, when it calls pollInput() or waitForInput(); without those calls
// no frame callback or buffer release arrives and drawing stops too.
class WaylandScreen final : public Screen {
public:
    WaylandScreen() = default;
    ~WaylandScreen() override;
    bool open(const ScreenConfig& config, std::string& error);

    int width() const override { return frame_->width(); }
    int height() const override { return frame_->height(); }
    void present(const std::vector<Layer>& layers) override;
    const Surface& frame() const override { return *frame_; }
    bool pollInput(InputEvent& event) override;
    void waitForInput(int timeoutMs) override;
    void wake() override;
    void showCursor(bool visible) override;
    bool cursorVisible() const override { return cursorVisible_; }
    void warpCursor(int x, int y) override;
    void cursorPosition(int& x, int& y) const override;
    void setAlwaysOnTop(bool) override {}  // the overlay layer is above every window already
    void beep() override {
        ++beeps_;
        beeper_.beep();
    }
    uint64_t beepCount() const override { return beeps_; }
    void injectInput(const InputEvent& event) override {
        injected_.push(event);
        // Ends a waitForInput() that is already sleeping in poll(), which watches only descriptors
        // and would not notice the queue.
        wake();
    }
    void writeSnapshot() override {
        if (snapshot_) snapshot_->writeNow();
    }
    void holdInput(bool keyboardRequired) override;
    bool inputHoldFailed() const override { return holdFailed_; }

    // From the protocol's listeners.
    void onGlobal(wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    void onGlobalRemove(uint32_t name);
    void onOutputDescribed(Output& output);
    void onConfigured(Output& output, int width, int height);
    void onClosed(Output& output);
    void onFrameDone(Output& output);
    void onBufferReleased(Output& output) { draw(output); }
    void onSeatCapabilities(uint32_t capabilities);
    void onKeymap(uint32_t format, int fd, uint32_t size);
    void onKeyboardEnter();
    // The release of a key still down goes to whoever has the focus now, so the repeat must end
    // here or it would go on for ever.
    void onKeyboardLeave() { repeatKey_ = 0; }
    void onKey(uint32_t key, uint32_t state);
    void onModifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group);
    void onRepeatInfo(int32_t rate, int32_t delay) {
        repeatRate_ = rate;
        repeatDelay_ = delay;
    }
    void onPointerEnter(uint32_t serial, wl_surface* surface, wl_fixed_t sx, wl_fixed_t sy);
    void onPointerLeave() { pointerOutput_ = nullptr; }
    void onPointerMotion(wl_fixed_t sx, wl_fixed_t sy);
    void onPointerButton(uint32_t button, uint32_t state);
    xdg_wm_base* wmBase() const { return wmBase_.get(); }

private:
    // Reads and handles what the compositor sent, waiting up to timeoutMs for it (0: only
    // what is there). A compositor that is gone ends the program.
    void pump(int timeoutMs);
    [[noreturn]] void lost();
    void cover(Output& output);
    // Asks where the output stands, where the compositor can say.
    void describe(Output& output);
    void placeOutputs();
    // Commits the output's changes, when it wants a frame and a buffer is free.
    void draw(Output& output);
    void pushKey(InputEvent::Kind kind, int virtualKey, bool repeat, uint32_t key);
    void setModifiers(InputEvent& event) const;
    void pushPointer(InputEvent event);
    void repeatKeys();
    bool keyboardHeld() const;
    void maintainHold();
    Output* outputOf(const wl_surface* surface);

    Proxy<wl_display> display_;
    Proxy<wl_registry> registry_;
    Proxy<wl_compositor> compositor_;
    Proxy<wl_shm> shm_;
    Proxy<wl_seat> seat_;
    Proxy<zwlr_layer_shell_v1> layerShell_;
    Proxy<xdg_wm_base> wmBase_;
    Proxy<zwp_keyboard_shortcuts_inhibit_manager_v1> inhibitManager_;
    Proxy<zxdg_output_manager_v1> outputManager_;
    Proxy<wl_keyboard> keyboard_;
    Proxy<wl_pointer> pointer_;
    // Held by pointer because listeners, buffers and pointerOutput_ keep the address of an Output,
    // which must not move when the vector grows.
    std::vector<std::unique_ptr<Output>> outputs_;
    // open() clears it before the registry is read. onGlobal() then leaves layerShell_ empty, and
    // cover() takes the xdg branch for that reason alone.
    bool useLayerShell_ = true;
    // An eventfd that wake() writes to and pump() polls next to the compositor's socket.
    int eventFd_ = -1;

    // Made once, in placeOutputs(), and never resized: outputs that come, go or change size later
    // only show another part of it.
    std::unique_ptr<Surface> frame_;
    int originX_ = 0;  // where the picture's top left corner stands in the compositor's layout
    int originY_ = 0;
    Compositor compositor_picture_;
    // Declared after frame_, and so destroyed before the frame it was made with.
    std::unique_ptr<SnapshotWriter> snapshot_;

    std::unique_ptr<xkb_context, void (*)(xkb_context*)> xkb_{nullptr, xkb_context_unref};
    std::unique_ptr<xkb_keymap, void (*)(xkb_keymap*)> keymap_{nullptr, xkb_keymap_unref};
    std::unique_ptr<xkb_state, void (*)(xkb_state*)> xkbState_{nullptr, xkb_state_unref};
    // Repeats per second and the milliseconds before the first one. These values stand until the
    // compositor sends its own through onRepeatInfo().
    int32_t repeatRate_ = 25;
    int32_t repeatDelay_ = 600;
    uint32_t repeatKey_ = 0;  // the evdev code of the key that repeats, 0 for none
    int repeatVirtualKey_ = 0;
    uint64_t nextRepeatMs_ = 0;

    // The output under the pointer, or null when the pointer is on none of our surfaces. Whatever
    // destroys an Output or its surface has to clear this first, since onPointerMotion() reads
    // through it.
    Output* pointerOutput_ = nullptr;
    // The serial of the last enter event, which the protocol wants with every request to change
    // the cursor image.
    uint32_t pointerSerial_ = 0;
    // The last position reported, in the picture's coordinates. Real motion and warpCursor() both
    // set it, and button events take their place from it.
    std::atomic<int> cursorX_{0};
    std::atomic<int> cursorY_{0};
    std::atomic<bool> cursorVisible_{true};
    int lastClickButton_ = -1;
    uint64_t lastClickMs_ = 0;
    int lastClickX_ = 0, lastClickY_ = 0;
    int clicks_ = 0;

    // Events from injectInput(), which pollInput() hands out before those in translated_.
    InputQueue injected_;
    std::deque<InputEvent> translated_;
    std::atomic<uint64_t> beeps_{0};
    SdlBeeper beeper_;

    bool holding_ = false;
    bool keyboardRequired_ = false;
    bool holdFailed_ = false;
    // The last moment the keyboard was known to be held, or the start of holding when it has not
    // been held yet.
    uint64_t holdStartMs_ = 0;
};

// --- listeners ---

void ShmBuffer::Released(void* data, wl_buffer*) {
    auto* self = static_cast<ShmBuffer*>(data);
    // The compositor has stopped reading the pixels, so they may be overwritten. If a change had
    // to wait because both buffers were busy, the call below draws it now.
    self->busy = false;
    self->owner_->screen->onBufferReleased(*self->owner_);
}

std::unique_ptr<ShmBuffer> ShmBuffer::Make(wl_shm* shm, int width, int height, Output* owner) {
    std::unique_ptr<ShmBuffer> made(new ShmBuffer());
    made->width_ = width;
    made->height_ = height;
    made->owner_ = owner;
    made->bytes_ = static_cast<size_t>(width) * height * sizeof(uint32_t);
    const int fd = ::memfd_create("driftwhorl-frame", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    // A new memfd has length 0, and touching a mapping beyond the end of its file raises SIGBUS,
    // so the size is set before anything is written. The added bytes read as zero.
    if (::ftruncate(fd, static_cast<off_t>(made->bytes_)) != 0) {
        ::close(fd);
        return nullptr;
    }
    void* memory = ::mmap(nullptr, made->bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    made->pixels_ = static_cast<uint32_t*>(memory);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(made->bytes_));
    // The stride is the width times 4 bytes, for example 7680 for 1920 pixels, with the first row
    // at offset 0.
    made->buffer_ = Proxy<wl_buffer>(
        wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888), wl_buffer_destroy);
    // The buffer keeps the pool's memory alive on the compositor's side, libwayland has its own
    // duplicate of the descriptor to send, and our mapping outlasts the file descriptor. Neither
    // the pool object nor fd is needed after this.
    wl_shm_pool_destroy(pool);
    ::close(fd);
    wl_buffer_add_listener(made->buffer_.get(), &kListener, made.get());
    // Everything in it is older than the frame until it is drawn.
    made->stale.add(PixelRect::Sized(0, 0, width, height));
    return made;
}

void RegistryGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    static_cast<WaylandScreen*>(data)->onGlobal(registry, name, interface, version);
}
void RegistryGlobalRemove(void* data, wl_registry*, uint32_t name) {
    static_cast<WaylandScreen*>(data)->onGlobalRemove(name);
}
constexpr wl_registry_listener kRegistryListener{RegistryGlobal, RegistryGlobalRemove};

void OutputGeometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t, const char*, const char*,
                    int32_t) {
    auto* output = static_cast<Output*>(data);
    output->x = x;
    output->y = y;
}
void OutputMode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    auto* output = static_cast<Output*>(data);
    // An output may announce several modes; only the one in use says how large it is now.
    if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
    output->modeWidth = width;
    output->modeHeight = height;
}
void OutputDone(void* data, wl_output*) {
    auto* output = static_cast<Output*>(data);
    output->screen->onOutputDescribed(*output);
}
void OutputScale(void*, wl_output*, int32_t) {}
// xdg-output's logical position is the output's place in the layout (wl_output's geometry
// gives 0, 0 on some compositors); its logical size is left to the mode and the configure.
void XdgOutputPosition(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    auto* output = static_cast<Output*>(data);
    output->x = x;
    output->y = y;
}
void XdgOutputSize(void*, zxdg_output_v1*, int32_t, int32_t) {}
void XdgOutputDone(void*, zxdg_output_v1*) {}
void XdgOutputName(void*, zxdg_output_v1*, const char*) {}
void XdgOutputDescription(void*, zxdg_output_v1*, const char*) {}
constexpr zxdg_output_v1_listener kXdgOutputListener{XdgOutputPosition, XdgOutputSize, XdgOutputDone, XdgOutputName,
                                                     XdgOutputDescription};

// The two null entries are events newer than version 3, the highest that onGlobal() binds for
// outputs, so they cannot arrive. Raising that limit means giving them handlers first, because
// libwayland aborts on an event without one. The toplevel and pointer tables follow the same rule.
constexpr wl_output_listener kOutputListener{OutputGeometry, OutputMode, OutputDone, OutputScale, nullptr, nullptr};

void LayerConfigure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height) {
    // The acknowledgement has to come before the commit that answers it, and onConfigured() may
    // draw and commit at once.
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    auto* output = static_cast<Output*>(data);
    output->screen->onConfigured(*output, static_cast<int>(width), static_cast<int>(height));
}
void LayerClosed(void* data, zwlr_layer_surface_v1*) {
    auto* output = static_cast<Output*>(data);
    output->screen->onClosed(*output);
}
constexpr zwlr_layer_surface_v1_listener kLayerListener{LayerConfigure, LayerClosed};

// A client that leaves pings unanswered is taken for hung. The answer goes out only when events
// are pumped.
void WmBasePing(void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }
constexpr xdg_wm_base_listener kWmBaseListener{WmBasePing};

void XdgSurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial) {
    // This event closes a configure sequence: ToplevelConfigure() has already stored the proposed
    // size, and only here is it put to use. As with the layer surface, the acknowledgement
    // precedes any commit.
    xdg_surface_ack_configure(surface, serial);
    auto* output = static_cast<Output*>(data);
    // A size of 0 leaves it to us: the output's mode.
    const int width = output->pendingWidth > 0 ? output->pendingWidth : output->modeWidth;
    const int height = output->pendingHeight > 0 ? output->pendingHeight : output->modeHeight;
    output->screen->onConfigured(*output, width, height);
}
constexpr xdg_surface_listener kXdgSurfaceListener{XdgSurfaceConfigure};

void ToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*) {
    auto* output = static_cast<Output*>(data);
    // Only noted, since the size takes effect with the xdg_surface configure that follows.
    output->pendingWidth = width;
    output->pendingHeight = height;
}
void ToplevelClose(void* data, xdg_toplevel*) {
    auto* output = static_cast<Output*>(data);
    output->screen->onClosed(*output);
}
constexpr xdg_toplevel_listener kToplevelListener{ToplevelConfigure, ToplevelClose, nullptr, nullptr};

void InhibitorActive(void* data, zwp_keyboard_shortcuts_inhibitor_v1*) {
    static_cast<Output*>(data)->inhibitorActive = true;
}
void InhibitorInactive(void* data, zwp_keyboard_shortcuts_inhibitor_v1*) {
    static_cast<Output*>(data)->inhibitorActive = false;
}
constexpr zwp_keyboard_shortcuts_inhibitor_v1_listener kInhibitorListener{InhibitorActive, InhibitorInactive};

void FrameDone(void* data, wl_callback*, uint32_t) {
    auto* output = static_cast<Output*>(data);
    output->screen->onFrameDone(*output);
}
constexpr wl_callback_listener kFrameListener{FrameDone};

void SeatCapabilities(void* data, wl_seat*, uint32_t capabilities) {
    static_cast<WaylandScreen*>(data)->onSeatCapabilities(capabilities);
}
void SeatName(void*, wl_seat*, const char*) {}
constexpr wl_seat_listener kSeatListener{SeatCapabilities, SeatName};

void KeyboardKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    static_cast<WaylandScreen*>(data)->onKeymap(format, fd, size);
}
void KeyboardEnter(void* data, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {
    static_cast<WaylandScreen*>(data)->onKeyboardEnter();
}
void KeyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface*) {
    static_cast<WaylandScreen*>(data)->onKeyboardLeave();
}
void KeyboardKey(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state) {
    static_cast<WaylandScreen*>(data)->onKey(key, state);
}
void KeyboardModifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked,
                       uint32_t group) {
    static_cast<WaylandScreen*>(data)->onModifiers(depressed, latched, locked, group);
}
void KeyboardRepeatInfo(void* data, wl_keyboard*, int32_t rate, int32_t delay) {
    static_cast<WaylandScreen*>(data)->onRepeatInfo(rate, delay);
}
constexpr wl_keyboard_listener kKeyboardListener{KeyboardKeymap, KeyboardEnter,     KeyboardLeave,
                                                 KeyboardKey,    KeyboardModifiers, KeyboardRepeatInfo};

void PointerEnter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t sx, wl_fixed_t sy) {
    static_cast<WaylandScreen*>(data)->onPointerEnter(serial, surface, sx, sy);
}
void PointerLeave(void* data, wl_pointer*, uint32_t, wl_surface*) {
    static_cast<WaylandScreen*>(data)->onPointerLeave();
}
void PointerMotion(void* data, wl_pointer*, uint32_t, wl_fixed_t sx, wl_fixed_t sy) {
    static_cast<WaylandScreen*>(data)->onPointerMotion(sx, sy);
}
void PointerButton(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state) {
    static_cast<WaylandScreen*>(data)->onPointerButton(button, state);
}
void PointerAxis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, uint32_t, uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, uint32_t, int32_t) {}
constexpr wl_pointer_listener kPointerListener{PointerEnter,        PointerLeave, PointerMotion,     PointerButton,
                                               PointerAxis,         PointerFrame, PointerAxisSource, PointerAxisStop,
                                               PointerAxisDiscrete, nullptr};

// --- the screen ---

WaylandScreen::~WaylandScreen() {
    // Every object goes before the connection; the compositor is told, in order.
    keyboard_.reset();
    pointer_.reset();
    // The surfaces go before the shells that made them: destroying xdg_wm_base while it still has
    // surfaces is a protocol error. Keyboard and pointer went first, so nothing refers to an
    // output any more.
    outputs_.clear();
    outputManager_.reset();
    inhibitManager_.reset();
    layerShell_.reset();
    wmBase_.reset();
    seat_.reset();
    shm_.reset();
    compositor_.reset();
    registry_.reset();
    // The destroy requests are still in libwayland's send buffer, and disconnecting does not send
    // them.
    if (display_) wl_display_flush(display_.get());
    display_.reset();
    if (eventFd_ >= 0) ::close(eventFd_);
}

bool WaylandScreen::open(const ScreenConfig& config, std::string& error) {
    display_ = Proxy<wl_display>(wl_display_connect(nullptr), wl_display_disconnect);
    if (!display_) {
        error = "no Wayland compositor answers (WAYLAND_DISPLAY)";
        return false;
    }
    // Non-blocking, so that neither the read in pump() nor the write in wake() can stall its
    // caller.
    eventFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    xkb_.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (eventFd_ < 0 || !xkb_) {
        error = "cannot make the screen's wake-up descriptor or keyboard context";
        return false;
    }
    // A layer shell is used where there is one, unless the fallback is asked for by name.
    if (const char* shell = std::getenv("DW_WAYLAND_SHELL"); shell != nullptr && std::strcmp(shell, "xdg") == 0)
        useLayerShell_ = false;
    registry_ = Proxy<wl_registry>(wl_display_get_registry(display_.get()), wl_registry_destroy);
    wl_registry_add_listener(registry_.get(), &kRegistryListener, this);
    // The globals, then what they say of themselves (the outputs' places and modes).
    if (wl_display_roundtrip(display_.get()) < 0 || wl_display_roundtrip(display_.get()) < 0) {
        error = "the Wayland compositor broke the connection";
        return false;
    }
    // compositor_ is empty as well when the compositor has a wl_compositor older than version 4,
    // because onGlobal() does not bind that.
    if (!compositor_ || !shm_) {
        error = "the Wayland compositor offers no wl_compositor or wl_shm";
        return false;
    }
    if (!layerShell_ && !wmBase_) {
        error = "the Wayland compositor offers neither a layer shell nor xdg_wm_base";
        return false;
    }
    if (outputs_.empty()) {
        error = "the Wayland compositor has no output";
        return false;
    }
    // Makes frame_ from the modes just learned, so it comes after the roundtrips and before all
    // that follows, which uses the frame. While frame_ was null, onOutputDescribed() covered
    // nothing; the loop below does that for all outputs at once.
    placeOutputs();
    if (!config.snapshotPath.empty()) snapshot_ = std::make_unique<SnapshotWriter>(config.snapshotPath, *frame_);
    cursorX_ = frame_->width() / 2;
    cursorY_ = frame_->height() / 2;
    for (auto& output : outputs_) cover(*output);
    // Fills the frame with the desktop colour, as there are no layers yet. No output is configured
    // at this point, so nothing is drawn, but the flush at its end sends the surface requests that
    // cover() made. The first picture appears when the configure events are pumped.
    present({});
    return true;
}

void WaylandScreen::placeOutputs() {
    // The picture is the rectangle around the outputs known now; one that comes later shows
    // the part of it it stands over (or black where it stands outside).
    int left = 0, top = 0, right = 0, bottom = 0;
    bool first = true;
    for (const auto& output : outputs_) {
        // An output that has not told its mode counts as 1x1, which keeps the frame from having an
        // empty side.
        const int w = std::max(output->modeWidth, 1);
        const int h = std::max(output->modeHeight, 1);
        if (first) {
            left = output->x, top = output->y, right = output->x + w, bottom = output->y + h;
            first = false;
        } else {
            left = std::min(left, output->x), top = std::min(top, output->y);
            right = std::max(right, output->x + w), bottom = std::max(bottom, output->y + h);
        }
    }
    // With a 1920x1080 output at (0, 0) and a 2560x1440 one at (-2560, 0), the origin is (-2560,
    // 0) and the frame 4480x1440. Subtracting the origin makes every known output's place zero or
    // more.
    originX_ = left;
    originY_ = top;
    frame_ = std::make_unique<Surface>(std::min(right - left, kMaxScreenSide), std::min(bottom - top, kMaxScreenSide));
}

void WaylandScreen::onGlobal(wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    const std::string_view which(interface);
    // The version is held to the highest one whose events the listener tables handle, and to what
    // the compositor offers, since asking for more than that is a protocol error.
    auto bind = [&](const wl_interface* type, uint32_t most) {
        return wl_registry_bind(registry, name, type, std::min(version, most));
    };
    if (which == wl_compositor_interface.name) {
        // Version 4 for damage_buffer.
        if (version >= 4)
            compositor_ = Proxy<wl_compositor>(static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4)),
                                               wl_compositor_destroy);
    } else if (which == wl_shm_interface.name) {
        shm_ = Proxy<wl_shm>(static_cast<wl_shm*>(bind(&wl_shm_interface, 1)), wl_shm_destroy);
    } else if (which == wl_seat_interface.name && !seat_) {
        // Only the first seat is used; further ones are passed over by the condition above.
        seat_ = Proxy<wl_seat>(static_cast<wl_seat*>(bind(&wl_seat_interface, 5)), ReleaseSeat);
        wl_seat_add_listener(seat_.get(), &kSeatListener, this);
    } else if (which == zwlr_layer_shell_v1_interface.name && useLayerShell_) {
        layerShell_ = Proxy<zwlr_layer_shell_v1>(
            static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 4)), DestroyLayerShell);
    } else if (which == xdg_wm_base_interface.name) {
        wmBase_ = Proxy<xdg_wm_base>(static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 2)), xdg_wm_base_destroy);
        xdg_wm_base_add_listener(wmBase_.get(), &kWmBaseListener, this);
    } else if (which == zwp_keyboard_shortcuts_inhibit_manager_v1_interface.name) {
        inhibitManager_ = Proxy<zwp_keyboard_shortcuts_inhibit_manager_v1>(
            static_cast<zwp_keyboard_shortcuts_inhibit_manager_v1*>(
                bind(&zwp_keyboard_shortcuts_inhibit_manager_v1_interface, 1)),
            zwp_keyboard_shortcuts_inhibit_manager_v1_destroy);
    } else if (which == zxdg_output_manager_v1_interface.name) {
        outputManager_ = Proxy<zxdg_output_manager_v1>(
            static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, 3)),
            zxdg_output_manager_v1_destroy);
        // Globals come in no fixed order. Outputs that were announced before this manager are
        // asked about here, later ones when they are bound below.
        for (auto& output : outputs_) describe(*output);
    } else if (which == wl_output_interface.name && version >= 2) {
        auto output = std::make_unique<Output>();
        output->screen = this;
        output->name = name;
        output->output = Proxy<wl_output>(static_cast<wl_output*>(bind(&wl_output_interface, 3)), ReleaseOutput);
        // The listener gets the Output's heap address, which stays the same when the unique_ptr
        // moves into outputs_ below.
        wl_output_add_listener(output->output.get(), &kOutputListener, output.get());
        describe(*output);
        outputs_.push_back(std::move(output));
    }
}

void WaylandScreen::onGlobalRemove(uint32_t name) {
    auto gone = std::find_if(outputs_.begin(), outputs_.end(), [&](const auto& o) { return o->name == name; });
    if (gone == outputs_.end()) return;
    // Cleared before the erase, or the next pointer event would read through a dangling pointer. A
    // global that is not one of our outputs has already returned above.
    if (pointerOutput_ == gone->get()) pointerOutput_ = nullptr;
    outputs_.erase(gone);  // its surface, buffers and inhibitor go with it
}

void WaylandScreen::describe(Output& output) {
    // Called from both branches of onGlobal(), so it does nothing until the manager is there and
    // nothing a second time.
    if (!outputManager_ || output.xdgOutput) return;
    output.xdgOutput = Proxy<zxdg_output_v1>(
        zxdg_output_manager_v1_get_xdg_output(outputManager_.get(), output.output.get()), zxdg_output_v1_destroy);
    zxdg_output_v1_add_listener(output.xdgOutput.get(), &kXdgOutputListener, &output);
}

void WaylandScreen::onOutputDescribed(Output& output) {
    output.described = true;
    // An output that came while the screen runs is covered as soon as it is known.
    if (frame_ && !output.surface) cover(output);
}

void WaylandScreen::cover(Output& output) {
    // Keeps a repeated done event, such as after a change of mode, from making a second surface on
    // the same output.
    if (output.surface) return;
    output.surface = Proxy<wl_surface>(wl_compositor_create_surface(compositor_.get()), wl_surface_destroy);
    if (layerShell_) {
        output.layer = Proxy<zwlr_layer_surface_v1>(
            zwlr_layer_shell_v1_get_layer_surface(layerShell_.get(), output.surface.get(), output.output.get(),
                                                  ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "driftwhorl"),
            zwlr_layer_surface_v1_destroy);
        zwlr_layer_surface_v1_add_listener(output.layer.get(), &kLayerListener, &output);
        zwlr_layer_surface_v1_set_anchor(output.layer.get(),
                                         ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                             ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        // Size 0 by 0 together with all four anchors asks the compositor to stretch the surface
        // over the whole output; the configure event brings the resulting size.
        zwlr_layer_surface_v1_set_size(output.layer.get(), 0, 0);
        // -1: drawn over panels too, not moved aside by their exclusive zones.
        zwlr_layer_surface_v1_set_exclusive_zone(output.layer.get(), -1);
        // The overlay gets the keyboard without being clicked. keyboardHeld() relies on this where
        // the compositor has no shortcuts inhibitor.
        zwlr_layer_surface_v1_set_keyboard_interactivity(output.layer.get(),
                                                         ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    } else {
        output.xdgSurface =
            Proxy<xdg_surface>(xdg_wm_base_get_xdg_surface(wmBase_.get(), output.surface.get()), xdg_surface_destroy);
        xdg_surface_add_listener(output.xdgSurface.get(), &kXdgSurfaceListener, &output);
        output.toplevel = Proxy<xdg_toplevel>(xdg_surface_get_toplevel(output.xdgSurface.get()), xdg_toplevel_destroy);
        xdg_toplevel_add_listener(output.toplevel.get(), &kToplevelListener, &output);
        xdg_toplevel_set_title(output.toplevel.get(), "Driftwhorl");
        xdg_toplevel_set_app_id(output.toplevel.get(), "driftwhorl");
        // Names the output, so that each window goes to its own one rather than wherever the
        // compositor would put it.
        xdg_toplevel_set_fullscreen(output.toplevel.get(), output.output.get());
    }
    // holdInput() reaches only the surfaces that exist when it is called, so one made afterwards
    // gets its inhibitor here.
    if (holding_ && inhibitManager_ && seat_) {
        output.inhibitor =
            Proxy<zwp_keyboard_shortcuts_inhibitor_v1>(zwp_keyboard_shortcuts_inhibit_manager_v1_inhibit_shortcuts(
                                                           inhibitManager_.get(), output.surface.get(), seat_.get()),
                                                       zwp_keyboard_shortcuts_inhibitor_v1_destroy);
        zwp_keyboard_shortcuts_inhibitor_v1_add_listener(output.inhibitor.get(), &kInhibitorListener, &output);
    }
    // The first commit carries no buffer: the compositor answers with the surface's size.
    wl_surface_commit(output.surface.get());
}

void WaylandScreen::onConfigured(Output& output, int width, int height) {
    // Without a usable size the output stays as it was, and nothing is drawn until a configure
    // event brings one.
    if (width <= 0 || height <= 0) return;
    // The surface's corner in the frame: an output at x 0 with an origin of -2560 has left = 2560.
    // It is worked out anew at each configure.
    output.left = output.x - originX_;
    output.top = output.y - originY_;
    // Buffers of another size are of no use, and fresh ones start out wholly stale. The pending
    // frame callback is dropped too, because otherwise draw() would hold the new size back until
    // the old frame was answered.
    if (!output.configured || width != output.width || height != output.height) {
        output.width = width;
        output.height = height;
        output.buffers[0].reset();
        output.buffers[1].reset();
        output.frameCallback.reset();
    }
    output.configured = true;
    // The surface has to be redrawn whole, even when the frame itself has not changed since the
    // last present().
    output.damage.add(PixelRect::Sized(0, 0, width, height));
    draw(output);
}

void WaylandScreen::onClosed(Output& output) {
    if (output.toplevel) {
        // A window asked to close: the program ends, as when its SDL window is closed.
        InputEvent quit;
        quit.kind = InputEvent::Kind::Quit;
        translated_.push_back(quit);
        return;
    }
    // The compositor took the surface away (its output is going, or it was told to close).
    if (pointerOutput_ == &output) pointerOutput_ = nullptr;
    // From here on present() passes this output over, as `configured` is false again.
    output.dropSurface();
}

void WaylandScreen::onFrameDone(Output& output) {
    // Has to be emptied before draw(), which refuses to run while a callback is pending. If
    // nothing has changed, draw() asks for no further callback, and the next present() that brings
    // a change draws at once.
    output.frameCallback.reset();
    draw(output);
}

void WaylandScreen::present(const std::vector<Layer>& layers) {
    // The snapshot writer copies the frame when a write is due, under the frame's lock.
    std::unique_lock<std::mutex> frameLock;
    // Held only while compose() writes to the frame, not during the copies into the output
    // buffers, which just read it.
    if (snapshot_) frameLock = snapshot_->lockFrame();
    const std::vector<PixelRect>& changed = compositor_picture_.compose(layers, kDesktopColor, *frame_);
    if (snapshot_) {
        if (!changed.empty()) snapshot_->frameChanged();
        frameLock.unlock();
    }
    for (auto& output : outputs_) {
        if (!output->configured) continue;
        const PixelRect area = PixelRect::Sized(output->left, output->top, output->width, output->height);
        for (const PixelRect& r : changed) {
            // From the frame's coordinates to the output's: for an output at left 1920, a
            // rectangle from x 1900 to 2000 is cut to 1920..2000 and becomes 0..80.
            const PixelRect local = r.intersect(area).offset(-output->left, -output->top);
            if (local.empty()) continue;
            // Two records of the same change. `damage` tells the compositor what differs from the
            // last commit; `stale` tells draw() what a buffer lacks. Both buffers get it because
            // they are used in turn: the one drawn now is current again, while the other still
            // misses this change when its turn comes.
            output->damage.add(local);
            for (auto& buffer : output->buffers)
                if (buffer) buffer->stale.add(local);
        }
        draw(*output);
    }
    // Requests wait in libwayland's buffer until a flush, so without this the picture would appear
    // only at the next pump().
    wl_display_flush(display_.get());
}

void WaylandScreen::draw(Output& output) {
    // Nothing changed, or the output has not asked for the next frame yet (a hidden or off
    // output never asks, and costs nothing).
    if (!output.configured || output.damage.empty() || output.frameCallback) return;
    ShmBuffer* target = nullptr;
    for (auto& buffer : output.buffers) {
        // Buffers are made on first need. When that fails the slot stays empty, the damage is kept
        // and the next draw() tries again.
        if (!buffer) buffer = ShmBuffer::Make(shm_.get(), output.width, output.height, &output);
        if (buffer && !buffer->busy) {
            target = buffer.get();
            break;
        }
    }
    if (target == nullptr) return;  // both with the compositor: drawn when one comes back
    // Bring the buffer up to the frame where it is older: what changed since it was last drawn.
    const PixelRect picture = PixelRect::Sized(0, 0, frame_->width(), frame_->height());
    // The stale list can cover more than the damage. If A was drawn for change 1 and B for change
    // 2, A must catch up on change 2 as well as change 3 when it is used next.
    for (const PixelRect& r : target->stale.rects()) {
        for (int y = r.top; y < r.bottom; ++y) {
            uint32_t* to = target->row(y);
            const int frameY = y + output.top;
            for (int x = r.left; x < r.right; ++x) {
                const int frameX = x + output.left;
                // Reading goes through the const row(), since the other one would mark the whole
                // frame as changed and cut off its shared pixels. Places outside the picture, on
                // an output added or grown later, become black.
                to[x] = picture.contains(frameX, frameY) ? std::as_const(*frame_).row(frameY)[frameX] : 0;
            }
        }
    }
    target->stale.clear();
    wl_surface* surface = output.surface.get();
    // Attach, damage and the frame request are pending state that the commit below applies
    // together, so all of them have to precede it.
    wl_surface_attach(surface, target->buffer(), 0, 0);
    for (const PixelRect& r : output.damage.rects())
        wl_surface_damage_buffer(surface, r.left, r.top, r.width(), r.height());
    // Cleared only on this path. Each early return above leaves the damage in place for a later
    // draw.
    output.damage.clear();
    // Asks to be told when another frame is worth drawing, which limits drawing to the output's
    // own pace.
    output.frameCallback = Proxy<wl_callback>(wl_surface_frame(surface), wl_callback_destroy);
    wl_callback_add_listener(output.frameCallback.get(), &kFrameListener, &output);
    wl_surface_commit(surface);
    // The compositor may read the memory from now on; Released() clears the flag.
    target->busy = true;
}

void WaylandScreen::pump(int timeoutMs) {
    wl_display* display = display_.get();
    // A read may be announced only while the event queue is empty, so events already queued are
    // dispatched first. A handler can lead to new ones, hence the loop.
    while (wl_display_prepare_read(display) != 0) {
        if (wl_display_dispatch_pending(display) < 0) lost();
    }
    // Requests must be out before sleeping, or the compositor might never send the answer being
    // waited for. EAGAIN only means that its socket is full; the rest stays buffered for a later
    // flush.
    if (wl_display_flush(display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(display);
        lost();
    }
    pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {eventFd_, POLLIN, 0}};
    const int ready = ::poll(fds, 2, timeoutMs);
    // Errors and hang-ups go to the read as well, so that it fails and a lost compositor is
    // noticed here.
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
        if (wl_display_read_events(display) < 0) lost();
    } else {
        // Every prepared read must end in a read or a cancel. This covers a timeout, an
        // interrupted poll and a wake-up through eventFd_ alone.
        wl_display_cancel_read(display);
    }
    if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
        uint64_t count = 0;
        // One read sets the counter back to 0 however many wakes have added to it. Left unread, it
        // would make every later poll return at once.
        [[maybe_unused]] const ssize_t got = ::read(eventFd_, &count, sizeof count);
    }
    // The read above only queued the events; here the listeners run.
    if (wl_display_dispatch_pending(display) < 0) lost();
}

void WaylandScreen::lost() {
    // As for a lost X server: the program ends at once, running no destructor that would
    // talk to the compositor that is gone.
    const int protocolError = wl_display_get_error(display_.get());
    std::cerr << program_invocation_short_name << ": the Wayland compositor went away; ending";
    if (protocolError != 0 && protocolError != EPIPE && protocolError != ECONNRESET)
        std::cerr << " (" << std::strerror(protocolError) << ")";
    std::cerr << std::endl;
    ::_exit(kExitCompositorLost);
}

bool WaylandScreen::pollInput(InputEvent& event) {
    // The compositor's events come first, so that a key release already waiting stops the repeat
    // before repeatKeys() looks, and a fresh grant of the inhibitor counts before maintainHold()
    // judges.
    pump(0);
    repeatKeys();
    maintainHold();
    // Injected events overtake those from the compositor, and each call gives out one event. The
    // caller has to go on until it gets false to empty both queues.
    if (injected_.pop(event)) return true;
    if (translated_.empty()) return false;
    event = translated_.front();
    translated_.pop_front();
    return true;
}

void WaylandScreen::waitForInput(int timeoutMs) {
    // Events queued earlier do not show on either descriptor, so sleeping now could leave them
    // lying for the whole timeout.
    if (!injected_.empty() || !translated_.empty()) return;
    const uint64_t now = NowMs();
    // Shortens the wait to a deadline and never lengthens it; a negative timeout means no limit.
    // With -1 and a repeat due in 40 ms the wait is 40 ms, with a timeout of 10 it stays 10, and a
    // deadline already past makes it 0.
    auto limit = [&](uint64_t atMs) {
        const int until = atMs > now ? static_cast<int>(atMs - now) : 0;
        if (timeoutMs < 0 || until < timeoutMs) timeoutMs = until;
    };
    if (repeatKey_ != 0) limit(nextRepeatMs_);
    // While the keyboard is wanted and not held, look again at least every 100 ms.
    if (holding_ && keyboardRequired_ && !holdFailed_ && !keyboardHeld()) limit(now + 100);
    // Waits once and may return without any input, for example after a frame callback. The caller
    // finds out through pollInput().
    pump(timeoutMs);
}

void WaylandScreen::wake() {
    // Adds to a counter that stays readable until pump() reads it, so a wake sent just before the
    // poll begins is not lost.
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t put = ::write(eventFd_, &one, sizeof one);
}

// --- the keyboard ---

void WaylandScreen::onSeatCapabilities(uint32_t capabilities) {
    const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
    const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
    // The event repeats the seat's full set each time, so only differences act: a device that
    // appeared is fetched, one that went is released.
    if (keyboard && !keyboard_) {
        keyboard_ = Proxy<wl_keyboard>(wl_seat_get_keyboard(seat_.get()), ReleaseKeyboard);
        wl_keyboard_add_listener(keyboard_.get(), &kKeyboardListener, this);
    } else if (!keyboard && keyboard_) {
        keyboard_.reset();
        // With the keyboard gone no release can come, so a running repeat has to be stopped here.
        repeatKey_ = 0;
    }
    if (pointer && !pointer_) {
        pointer_ = Proxy<wl_pointer>(wl_seat_get_pointer(seat_.get()), ReleasePointer);
        wl_pointer_add_listener(pointer_.get(), &kPointerListener, this);
    } else if (!pointer && pointer_) {
        pointer_.reset();
        // No leave event follows a pointer that was released.
        pointerOutput_ = nullptr;
    }
}

void WaylandScreen::onKeymap(uint32_t format, int fd, uint32_t size) {
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        ::close(fd);
        return;
    }
    void* text = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (text == MAP_FAILED) return;
    xkb_keymap* keymap = xkb_keymap_new_from_string(xkb_.get(), static_cast<const char*>(text),
                                                    XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    ::munmap(text, size);
    // A keymap that does not compile leaves the previous one in use, with its state.
    if (keymap == nullptr) return;
    xkbState_.reset();
    keymap_.reset(keymap);
    // The new state starts with no modifier active; the compositor's next modifiers event fills it
    // in through onModifiers().
    xkbState_.reset(xkb_state_new(keymap));
}

void WaylandScreen::onKeyboardEnter() {
    // Keys already down when the focus came are not pressed here; nothing to send.
    repeatKey_ = 0;
}

void WaylandScreen::onModifiers(uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group) {
    // The compositor has already worked out the modifiers, so the masks are taken over as they are
    // and key presses are not fed into the state. The layout group goes in as the locked layout,
    // the other two being 0.
    if (xkbState_) xkb_state_update_mask(xkbState_.get(), depressed, latched, locked, 0, 0, group);
}

void WaylandScreen::setModifiers(InputEvent& event) const {
    // Before a keymap has come the event keeps the modifier flags it was made with.
    if (!xkbState_) return;
    auto active = [&](const char* name) {
        // Compared with 0 because xkbcommon gives -1 for a modifier name the keymap does not have,
        // which would otherwise count as active.
        return xkb_state_mod_name_is_active(xkbState_.get(), name, XKB_STATE_MODS_EFFECTIVE) > 0;
    };
    event.alt = active(XKB_MOD_NAME_ALT);
    event.shift = active(XKB_MOD_NAME_SHIFT);
    event.ctrl = active(XKB_MOD_NAME_CTRL);
}

void WaylandScreen::onKey(uint32_t key, uint32_t state) {
    // Without a keymap a key has no symbol and no text, so it is dropped.
    if (!keymap_ || !xkbState_) return;
    const xkb_keycode_t code = key + 8;  // evdev codes are xkb's less 8
    // The key's unshifted symbol names it, as SDL's key codes do.
    const xkb_keysym_t* syms = nullptr;
    // The layout in force for this key, which may have fewer layouts than the keymap. Level 0
    // below is the unshifted symbol, so Shift+1 still names the 1 key rather than an exclamation
    // mark.
    const xkb_layout_index_t layout = xkb_state_key_get_layout(xkbState_.get(), code);
    const int count =
        xkb_keymap_key_get_syms_by_level(keymap_.get(), code, layout == XKB_LAYOUT_INVALID ? 0 : layout, 0, &syms);
    const int virtualKey = VirtualKeyFromKey(count > 0 ? syms[0] : 0, key);
    if (state == WL_KEYBOARD_KEY_STATE_PRESSED) {
        // The newest repeating key takes over from an earlier one. Keys the keymap marks as not
        // repeating, as modifiers usually are, leave a running repeat alone, and a rate of 0
        // starts none.
        if (virtualKey != 0 && xkb_keymap_key_repeats(keymap_.get(), code) && repeatRate_ > 0) {
            repeatKey_ = key;
            repeatVirtualKey_ = virtualKey;
            nextRepeatMs_ = NowMs() + static_cast<uint64_t>(std::max(repeatDelay_, 0));
        }
        if (virtualKey != 0) pushKey(InputEvent::Kind::KeyDown, virtualKey, false, key);
    } else {
        // Only the release of the repeating key itself ends the repeat; letting go of another key
        // does not.
        if (key == repeatKey_) repeatKey_ = 0;
        if (virtualKey != 0) pushKey(InputEvent::Kind::KeyUp, virtualKey, false, key);
    }
}

void WaylandScreen::pushKey(InputEvent::Kind kind, int virtualKey, bool repeat, uint32_t key) {
    InputEvent event;
    event.kind = kind;
    event.virtualKey = virtualKey;
    event.repeat = repeat;
    // On pressing Shift, this still gives shift = false, as the state has not heard of it yet; the
    // lines below set it to true. On release they set it to false in the same way.
    setModifiers(event);
    // The compositor sends the new modifiers after the key that changed them; a modifier key's
    // own event carries its state after it, as the SDL screen's do.
    const bool down = kind == InputEvent::Kind::KeyDown;
    if (virtualKey == 0x10) event.shift = down;  // VK_SHIFT
    if (virtualKey == 0x11) event.ctrl = down;   // VK_CONTROL
    if (virtualKey == 0x12) event.alt = down;    // VK_MENU
    translated_.push_back(event);
    if (!down) return;
    // Keys with a control character send that and no text. The Character event is a copy of the
    // KeyDown, so it carries the same virtual key, modifiers and repeat flag.
    if (char control = ControlCharacterForKey(virtualKey)) {
        event.kind = InputEvent::Kind::Character;
        event.character = control;
        translated_.push_back(event);
        return;
    }
    // Text as typed; Ctrl combinations type none (as SDL's text input gives none).
    if (event.ctrl) return;
    char utf8[64];
    const int length = xkb_state_key_get_utf8(xkbState_.get(), key + 8, utf8, sizeof utf8);
    // 0 means the key types nothing. The result is the length the whole text needs, which can
    // exceed the array, so it is cut below to the 63 bytes that fit before the terminator.
    if (length <= 0) return;
    event.kind = InputEvent::Kind::Character;
    // One Character event for each CP1252 byte, in order, all following their KeyDown in the
    // queue.
    for (char c : Utf8ToCp1252(std::string_view(utf8, static_cast<size_t>(std::min<int>(length, sizeof utf8 - 1))))) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) continue;  // control characters come from their keys
        event.character = c;
        translated_.push_back(event);
    }
}

void WaylandScreen::repeatKeys() {
    if (repeatKey_ == 0 || repeatRate_ <= 0) return;
    const uint64_t now = NowMs();
    // A rate of 25 gives 40 ms. Rates above 1000 would divide down to 0, so the period is at least
    // 1 ms.
    const uint64_t period = std::max<uint64_t>(1000 / static_cast<uint64_t>(repeatRate_), 1);
    // A late look sends one repeat, not a burst of those it missed.
    if (now < nextRepeatMs_) return;
    pushKey(InputEvent::Kind::KeyDown, repeatVirtualKey_, true, repeatKey_);
    // A repeat due at 1000 but noticed at 1500 puts the next at 1500, not 1040, so the backlog is
    // dropped. When noticed at 1010 the next is due at 1040, which keeps the rhythm.
    nextRepeatMs_ = std::max(nextRepeatMs_ + period, now);
}

// --- holding the keyboard ---

void WaylandScreen::holdInput(bool keyboardRequired) {
    // The first call decides: later ones change nothing, not even whether the keyboard is
    // required.
    if (holding_) return;
    holding_ = true;
    keyboardRequired_ = keyboardRequired;
    holdStartMs_ = NowMs();
    // The compositor's own shortcuts go to the saver too, on every surface it has.
    for (auto& output : outputs_) {
        // An output without a surface gets its inhibitor in cover(), which checks holding_. The
        // protocol allows one inhibitor for a surface and seat, so an existing one is left alone.
        if (!output->surface || !inhibitManager_ || !seat_ || output->inhibitor) continue;
        output->inhibitor =
            Proxy<zwp_keyboard_shortcuts_inhibitor_v1>(zwp_keyboard_shortcuts_inhibit_manager_v1_inhibit_shortcuts(
                                                           inhibitManager_.get(), output->surface.get(), seat_.get()),
                                                       zwp_keyboard_shortcuts_inhibitor_v1_destroy);
        zwp_keyboard_shortcuts_inhibitor_v1_add_listener(output->inhibitor.get(), &kInhibitorListener, output.get());
    }
    // Sends the requests now. The grant arrives later as an event, and until then keyboardHeld()
    // stays false where there is an inhibitor manager.
    wl_display_flush(display_.get());
}

bool WaylandScreen::keyboardHeld() const {
    // Held when the compositor granted the shortcuts inhibitor (its bindings do not act), or,
    // on a compositor that has none to grant, when an overlay with the exclusive keyboard is up.
    for (const auto& output : outputs_) {
        // One output is enough, since the keyboard focus is on one surface at a time.
        if (output->inhibitorActive) return true;
        if (!inhibitManager_ && output->layer && output->configured) return true;
    }
    return false;
}

void WaylandScreen::maintainHold() {
    if (!holding_ || !keyboardRequired_ || holdFailed_) return;
    if (keyboardHeld()) {
        // Renewed while the keyboard is held, so the limit measures one unbroken stretch without
        // it, not the sum of short losses.
        holdStartMs_ = NowMs();
        return;
    }
    if (NowMs() - holdStartMs_ < static_cast<uint64_t>(kKeyboardHoldLimitMs)) return;
    // A protected saver that the compositor's shortcuts reach protects nothing: it ends.
    holdFailed_ = true;
    std::cerr << program_invocation_short_name << ": cannot hold the keyboard for " << kKeyboardHoldLimitMs / 1000
              << " s ("
              << (inhibitManager_ ? "the compositor did not grant the keyboard-shortcuts inhibitor"
                                  : "the compositor offers no keyboard-shortcuts inhibitor and no layer shell")
              << "); a password-protected saver does not run without it\n";
    // Queued once only, as holdFailed_ makes every later call return at the top. The caller
    // receives it through pollInput() like any other event.
    InputEvent quit;
    quit.kind = InputEvent::Kind::Quit;
    translated_.push_back(quit);
}

// --- the pointer ---

Output* WaylandScreen::outputOf(const wl_surface* surface) {
    for (auto& output : outputs_)
        if (output->owns(surface)) return output.get();
    return nullptr;
}

void WaylandScreen::onPointerEnter(uint32_t serial, wl_surface* surface, wl_fixed_t sx, wl_fixed_t sy) {
    // Null for a surface that has since been dropped, in which case the motion below is ignored.
    pointerOutput_ = outputOf(surface);
    pointerSerial_ = serial;
    // A cursor image lasts only until the pointer leaves, so hiding has to be repeated at each
    // enter, with that event's serial.
    if (!cursorVisible_ && pointer_) wl_pointer_set_cursor(pointer_.get(), serial, nullptr, 0, 0);
    // An enter event carries a position, and no motion event need follow it.
    onPointerMotion(sx, sy);
}

void WaylandScreen::onPointerMotion(wl_fixed_t sx, wl_fixed_t sy) {
    if (pointerOutput_ == nullptr) return;
    InputEvent event;
    event.kind = InputEvent::Kind::MouseMove;
    // Surface coordinates come in 1/256 steps and are cut to whole pixels: 100.5 on an output at
    // left 1920 gives 2020.
    event.x = pointerOutput_->left + wl_fixed_to_int(sx);
    event.y = pointerOutput_->top + wl_fixed_to_int(sy);
    pushPointer(event);
}

void WaylandScreen::onPointerButton(uint32_t button, uint32_t state) {
    InputEvent event;
    switch (button) {
    case BTN_LEFT: event.button = 0; break;
    case BTN_RIGHT: event.button = 1; break;
    case BTN_MIDDLE: event.button = 2; break;
    // Other buttons are dropped, both press and release, and do not break a run of clicks.
    default: return;
    }
    // Button events carry no position of their own, so the last reported one is used.
    event.x = cursorX_;
    event.y = cursorY_;
    if (state == WL_POINTER_BUTTON_STATE_PRESSED) {
        event.kind = InputEvent::Kind::ButtonDown;
        // Quick clicks near each other are a run; every second one is a double click (SDL's
        // own rule: 500 ms and 32 pixels).
        const uint64_t now = NowMs();
        const bool sameRun = event.button == lastClickButton_ && now - lastClickMs_ <= 500 &&
                             std::abs(event.x - lastClickX_) <= 32 && std::abs(event.y - lastClickY_) <= 32;
        // Time and distance are measured from the previous press, not from the first of the run.
        // Four quick clicks count 1, 2, 3, 4, so the second and the fourth are double clicks;
        // another button or a pause starts again at 1.
        clicks_ = sameRun ? clicks_ + 1 : 1;
        lastClickButton_ = event.button;
        lastClickMs_ = now;
        lastClickX_ = event.x;
        lastClickY_ = event.y;
        event.doubleClick = clicks_ % 2 == 0;
    } else {
        event.kind = InputEvent::Kind::ButtonUp;
    }
    pushPointer(event);
}

void WaylandScreen::pushPointer(InputEvent event) {
    // Pointer events carry the modifiers held at that moment, from the same keyboard state as key
    // events.
    setModifiers(event);
    cursorX_ = event.x;
    cursorY_ = event.y;
    translated_.push_back(event);
}

void WaylandScreen::showCursor(bool visible) {
    // Kept even when the pointer is elsewhere, so that onPointerEnter() can hide the cursor on
    // arrival.
    cursorVisible_ = visible;
    // Hidden: no cursor image on our surfaces. Shown again: the compositor's own, from the
    // next time the pointer enters.
    if (!visible && pointer_ && pointerOutput_) wl_pointer_set_cursor(pointer_.get(), pointerSerial_, nullptr, 0, 0);
}

void WaylandScreen::warpCursor(int x, int y) {
    // A Wayland client cannot move the pointer: the move is only reported, as if it happened.
    InputEvent move;
    move.kind = InputEvent::Kind::MouseMove;
    move.x = std::clamp(x, 0, width() - 1);
    move.y = std::clamp(y, 0, height() - 1);
    // Set at once, so that cursorPosition() gives the new place before the event has been polled,
    // and a click without any real motion lands there.
    cursorX_ = move.x;
    cursorY_ = move.y;
    injectInput(move);
}

void WaylandScreen::cursorPosition(int& x, int& y) const {
    x = cursorX_;
    y = cursorY_;
}

}  // namespace

std::unique_ptr<Screen> OpenWaylandScreen(const ScreenConfig& config, std::string& error) {
    auto screen = std::make_unique<WaylandScreen>();
    // On failure `error` has been set, and the destructor takes down whatever had been opened by
    // then, each step of it allowing for parts that were never made.
    if (!screen->open(config, error)) return nullptr;
    return screen;
}

}  // namespace dw::video
