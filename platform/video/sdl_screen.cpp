#include "platform/video/sdl_screen.h"

#include <SDL_syswm.h>

#include <cerrno>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <string_view>
#include <utility>

#include "platform/video/compositor.h"
#include "platform/video/viewport.h"
#include "platform/video/x_errors.h"
#include "platform/video/x_full_screen.h"

namespace dw::video {

void SetSdlHints() {
    // The saver is a full-screen window that must stay up when another window takes focus.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // SIGINT and SIGTERM belong to the program, which ends cleanly on them; SDL keeps out.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A click that activates the window is still a click, as on Windows.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // SDL keeps the session's idle away while its video runs unless told otherwise; the saver
    // is what idle starts, and a session's idle tools (a locker after the saver) must still fire.
    // Set before the video starts, which is when SDL reads it; nothing outside changes it.
    SDL_SetHintWithPriority(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1", SDL_HINT_OVERRIDE);
    // One texture copied once a frame: the software renderer, drawing straight into the
    // window's own framebuffer (shared memory on X11), does that without loading a GL driver.
    // SDL_RENDER_DRIVER and SDL_FRAMEBUFFER_ACCELERATION in the environment still win.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_DRIVER, "software", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
}

namespace {

// The rectangle that holds every monitor, in the X screen's (SDL's global) coordinates.
bool DesktopBounds(SDL_Rect& all, std::string& error) {
    const int displays = SDL_GetNumVideoDisplays();
    for (int i = 0; i < displays; ++i) {
        SDL_Rect one{};
        if (SDL_GetDisplayBounds(i, &one) != 0) continue;
        if (all.w == 0) {
            all = one;
        } else {
            SDL_Rect both{};
            SDL_UnionRect(&all, &one, &both);
            all = both;
        }
    }
    if (all.w > 0 && all.h > 0) return true;
    error = std::string("SDL cannot tell the desktop's size: ") + SDL_GetError();
    return false;
}

}  // namespace

std::unique_ptr<SdlScreen> SdlScreen::Open(const ScreenConfig& config, std::string& error) {
    std::unique_ptr<SdlScreen> screen(new SdlScreen());
    SetSdlHints();
    // Ours before SDL's video starts too: SDL keeps the handler it finds and puts it back when
    // its video ends, before it closes its connections, and an error still on its way then (a
    // wake-up sent to the window just destroyed, on SDL's second connection) would otherwise
    // reach Xlib's default handler, which ends the process.
    InstallXErrorHandlers();
    if (!screen->video_.start(error)) return nullptr;
    // SDL installs its own X error handler when its video starts; ours replaces it.
    if (SDL_GetCurrentVideoDriver() && std::string(SDL_GetCurrentVideoDriver()) == "x11") InstallXErrorHandlers();

    int x = SDL_WINDOWPOS_CENTERED;
    int y = SDL_WINDOWPOS_CENTERED;
    int width = config.width;
    int height = config.height;
    Uint32 flags = SDL_WINDOW_SHOWN;
    bool overrideRedirect = false;
    if (!config.sizeGiven) {
        SDL_Rect desktop{};
        if (!DesktopBounds(desktop, error)) return nullptr;
        x = desktop.x;
        y = desktop.y;
        width = desktop.w;
        height = desktop.h;
        screen->fullScreen_ = true;
        screen->originX_ = desktop.x;
        screen->originY_ = desktop.y;
        flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        // One monitor under a manager that answers for EWMH full screen: ask it. Several
        // monitors, or no such manager (twm, none): a borderless override-redirect window over
        // every monitor, which no manager decorates, moves or stacks under its own windows.
        const bool onX = std::string_view(SDL_GetCurrentVideoDriver()) == "x11";
        if (onX && (SDL_GetNumVideoDisplays() > 1 || !WindowManagerDoesFullScreen())) {
            overrideRedirect = true;
            flags |= SDL_WINDOW_BORDERLESS;
        } else {
            flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        }
    }
    // SDL reads the hint when it makes the window; no later window of the process gets it.
    SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, overrideRedirect ? "1" : "0");
    screen->window_.reset(SDL_CreateWindow("Driftwhorl", x, y, width, height, flags));
    SDL_SetHint(SDL_HINT_X11_FORCE_OVERRIDE_REDIRECT, "0");
    if (!screen->window_) {
        error = std::string("SDL cannot open a window: ") + SDL_GetError();
        return nullptr;
    }
    screen->attachToX();
    screen->renderer_.reset(SDL_CreateRenderer(screen->window_.get(), -1, 0));
    if (!screen->renderer_) {
        screen->renderer_.reset(SDL_CreateRenderer(screen->window_.get(), -1, SDL_RENDERER_SOFTWARE));
    }
    if (!screen->renderer_) {
        error = std::string("SDL cannot draw into its window: ") + SDL_GetError();
        return nullptr;
    }
    // XRGB8888: the same 0x00RRGGBB words as the surfaces, uploaded without conversion.
    screen->texture_.reset(
        SDL_CreateTexture(screen->renderer_.get(), SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, width, height));
    if (!screen->texture_) {
        error = std::string("SDL cannot make the screen's texture: ") + SDL_GetError();
        return nullptr;
    }
    if (!screen->events_.start(error)) return nullptr;
    screen->frame_ = std::make_unique<Surface>(width, height);
    if (!config.snapshotPath.empty())
        screen->snapshot_ = std::make_unique<SnapshotWriter>(config.snapshotPath, *screen->frame_);

    SDL_StartTextInput();
    if (!config.sizeGiven) {
        // The saver takes the keyboard as well as the screen.
        SDL_RaiseWindow(screen->window_.get());
        SDL_SetWindowInputFocus(screen->window_.get());
    }
    // Where the pointer is now, wherever the window is: the saver's first mouse move is
    // measured from here.
    int cursorX = 0;
    int cursorY = 0;
    screen->pointerNow(cursorX, cursorY);
    screen->events_.setPointer(cursorX, cursorY);
    screen->present({});
    return screen;
}

SdlScreen::~SdlScreen() {
    grab_.reset();
    if (fullScreen_ && xDisplay_ && window_) {
        // SDL leaves full screen before it destroys the window and then puts the pointer at the
        // same place in the window, which a window manager has by then moved back to where its
        // frame was: the pointer would jump by the frame's title bar. It goes back where it was.
        int x = 0;
        int y = 0;
        queryPointer(x, y);
        window_.reset();
        XWarpPointer(xDisplay_, None, DefaultRootWindow(xDisplay_), 0, 0, 0, 0, x, y);
        XSync(xDisplay_, False);
    }
    if (xDisplay_) {
        // SDL puts Xlib's default error handler (which ends the process) back before it closes
        // its display: errors still on their way are taken here, by ours.
        InstallXErrorHandlers();
        XSync(xDisplay_, False);
    }
    if (video_.started()) SDL_StopTextInput();
}

void SdlScreen::attachToX() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_.get(), &info) || info.subsystem != SDL_SYSWM_X11) return;
    xDisplay_ = info.info.x11.display;
    xWindow_ = info.info.x11.window;
}

void SdlScreen::holdInput(bool keyboardRequired) {
    if (xDisplay_ == nullptr || grab_) return;
    keyboardRequired_ = keyboardRequired;
    grab_ = std::make_unique<XInputGrab>(xDisplay_, xWindow_);
    grab_->start(SDL_GetTicks64());
}

void SdlScreen::maintainHold(bool now) {
    if (!grab_ || holdFailed_) return;
    const uint64_t ms = SDL_GetTicks64();
    grab_->maintain(ms, now);
    if (keyboardRequired_ && grab_->keyboardUnheldMs(ms) >= static_cast<uint64_t>(kKeyboardHoldLimitMs)) {
        // A protected saver that others can type past protects nothing: it ends instead.
        holdFailed_ = true;
        std::cerr << program_invocation_short_name << ": cannot hold the keyboard for " << kKeyboardHoldLimitMs / 1000
                  << " s (" << grab_->keyboardFailure() << "); a password-protected saver does not run without it\n";
        InputEvent quit;
        quit.kind = InputEvent::Kind::Quit;
        events_.push(quit);
    }
}

void SdlScreen::present(const std::vector<Layer>& layers) {
    std::unique_lock<std::mutex> frameLock;
    if (snapshot_) frameLock = snapshot_->lockFrame();
    const std::vector<PixelRect>& damage = compositor_.compose(layers, kDesktopColor, *frame_);
    if (snapshot_) {
        snapshot_->frameChanged();
        frameLock.unlock();
    }
    show(damage);
}

void SdlScreen::show(const std::vector<PixelRect>& damage) {
    if (damage.empty()) return;
    if (showOnWindowSurface(damage)) return;
    const Surface& frame = *frame_;
    const int pitch = frame.width() * static_cast<int>(sizeof(uint32_t));
    for (const PixelRect& r : damage) {
        const SDL_Rect area{r.left, r.top, r.right - r.left, r.bottom - r.top};
        SDL_UpdateTexture(texture_.get(), &area, frame.row(r.top) + r.left, pitch);
    }
    render();
}

bool SdlScreen::showOnWindowSurface(const std::vector<PixelRect>& damage) {
    // The software renderer draws into the window's own surface, so writing the changed
    // rectangles there and updating just those is what its full present would show, for a
    // fraction of the copying (here and in the X server).
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_.get(), &info) != 0 || info.name == nullptr ||
        std::string_view(info.name) != "software") {
        return false;
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
    if (surface == nullptr || surface->w != width() || surface->h != height() ||
        surface->format->format != SDL_PIXELFORMAT_RGB888) {
        return false;
    }
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    const Surface& frame = *frame_;
    std::vector<SDL_Rect> rects;
    rects.reserve(damage.size());
    for (const PixelRect& r : damage) {
        const size_t bytes = static_cast<size_t>(r.right - r.left) * sizeof(uint32_t);
        for (int y = r.top; y < r.bottom; ++y) {
            auto* to = static_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch +
                       static_cast<size_t>(r.left) * sizeof(uint32_t);
            std::memcpy(to, frame.row(y) + r.left, bytes);
        }
        rects.push_back({r.left, r.top, r.right - r.left, r.bottom - r.top});
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    textureStale_ = true;
    return SDL_UpdateWindowSurfaceRects(window_.get(), rects.data(), static_cast<int>(rects.size())) == 0;
}

void SdlScreen::render() {
    if (textureStale_) {
        SDL_UpdateTexture(texture_.get(), nullptr, std::as_const(*frame_).pixels(),
                          frame_->width() * static_cast<int>(sizeof(uint32_t)));
        textureStale_ = false;
    }
    int outputWidth = 0;
    int outputHeight = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &outputWidth, &outputHeight);
    const Viewport viewport(width(), height(), outputWidth, outputHeight);
    const SDL_Rect target{viewport.x(), viewport.y(), viewport.width(), viewport.height()};
    SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
    SDL_RenderClear(renderer_.get());
    SDL_RenderCopy(renderer_.get(), texture_.get(), nullptr, &target);
    SDL_RenderPresent(renderer_.get());
}

void SdlScreen::pointerNow(int& x, int& y) const {
    if (fullScreen_) {
        // The window covers the desktop from (originX_, originY_) once the window manager has
        // placed it; until then (a manager maps it elsewhere first and moves it) positions in
        // the window are not screen positions, the pointer's place on the desktop is.
        queryPointer(x, y);
        x = std::clamp(x - originX_, 0, width() - 1);
        y = std::clamp(y - originY_, 0, height() - 1);
        return;
    }
    int windowX = 0;
    int windowY = 0;
    SDL_GetMouseState(&windowX, &windowY);
    mapToScreen(windowX, windowY, x, y);
}

void SdlScreen::queryPointer(int& x, int& y) const {
    // Asked of the X server each time: SDL's global mouse state is a cache that only XInput2
    // motion refreshes.
    if (xDisplay_) {
        Window root = 0;
        Window child = 0;
        int windowX = 0;
        int windowY = 0;
        unsigned mask = 0;
        if (XQueryPointer(xDisplay_, DefaultRootWindow(xDisplay_), &root, &child, &x, &y, &windowX, &windowY, &mask))
            return;
    }
    SDL_GetGlobalMouseState(&x, &y);
}

void SdlScreen::eventPosition(uint32_t, int windowX, int windowY, int& x, int& y) {
    if (fullScreen_) {
        pointerNow(x, y);
        return;
    }
    mapToScreen(windowX, windowY, x, y);
}

void SdlScreen::mapToScreen(int windowX, int windowY, int& x, int& y) const {
    int windowWidth = 0;
    int windowHeight = 0;
    windowSize(windowWidth, windowHeight);
    Viewport(width(), height(), windowWidth, windowHeight).windowToScreen(windowX, windowY, x, y);
}

bool SdlScreen::pollInput(InputEvent& event) {
    maintainHold(false);
    return events_.poll(event);
}

void SdlScreen::windowEvent(const SDL_WindowEvent& e) {
    if (e.event == SDL_WINDOWEVENT_CLOSE) {
        InputEvent event;
        event.kind = InputEvent::Kind::Quit;
        events_.push(event);
    } else if (e.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        maintainHold(true);  // another client took the focus: take the keyboard back now
    } else if (e.event == SDL_WINDOWEVENT_EXPOSED || e.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        render();
    }
}

void SdlScreen::waitForInput(int timeoutMs) {
    // While input is held, look again at the grabs at least every retry period.
    if (grab_ && (timeoutMs < 0 || timeoutMs > static_cast<int>(XInputGrab::kRetryMs))) {
        timeoutMs = static_cast<int>(XInputGrab::kRetryMs);
    }
    events_.wait(timeoutMs);
}

void SdlScreen::wake() { events_.wake(); }

void SdlScreen::showCursor(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

bool SdlScreen::cursorVisible() const { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }

void SdlScreen::warpCursor(int x, int y) {
    x = std::clamp(x, 0, width() - 1);
    y = std::clamp(y, 0, height() - 1);
    if (fullScreen_) {
        // On the desktop, not in the window: the window may not be where the screen is yet.
        SDL_WarpMouseGlobal(x + originX_, y + originY_);
        events_.setPointer(x, y);
        return;
    }
    int windowWidth = 0;
    int windowHeight = 0;
    windowSize(windowWidth, windowHeight);
    int windowX = 0;
    int windowY = 0;
    Viewport(width(), height(), windowWidth, windowHeight).screenToWindow(x, y, windowX, windowY);
    SDL_WarpMouseInWindow(window_.get(), windowX, windowY);
    events_.setPointer(x, y);
}

void SdlScreen::cursorPosition(int& x, int& y) const { events_.pointer(x, y); }

void SdlScreen::setAlwaysOnTop(bool onTop) { SDL_SetWindowAlwaysOnTop(window_.get(), onTop ? SDL_TRUE : SDL_FALSE); }

void SdlScreen::beep() {
    ++beeps_;
    beeper_.beep();
}

void SdlScreen::injectInput(const InputEvent& event) { events_.inject(event); }

void SdlScreen::writeSnapshot() {
    if (snapshot_) snapshot_->writeNow();
}

uint32_t SdlScreen::windowId() const { return SDL_GetWindowID(window_.get()); }

void SdlScreen::windowSize(int& width, int& height) const { SDL_GetWindowSize(window_.get(), &width, &height); }

}  // namespace dw::video

// GCC says AddressSanitizer is on with __SANITIZE_ADDRESS__, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define DW_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DW_LEAK_CHECKED 1
#endif
#endif

#if defined(DW_LEAK_CHECKED)
// SDL opens a D-Bus connection (screen-saver inhibition, input methods) and never shuts
// D-Bus down, so LeakSanitizer would blame its allocations on every program with a screen.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
#endif
