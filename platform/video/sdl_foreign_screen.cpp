#include "platform/video/sdl_foreign_screen.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/video/compositor.h"
#include "platform/video/viewport.h"
#include "platform/video/x_errors.h"

namespace dw::video {

namespace {

// How often the window is looked at: its loss is seen within this, plus one wait.
constexpr uint64_t kWindowCheckMs = 100;
constexpr int kLongestWaitMs = 100;

void SetHints() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The framework decides when the screen saver runs; SDL must not suspend the server's.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // Another program's window gets no GL context from us: the window's own framebuffer.
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
}

}  // namespace

std::unique_ptr<SdlForeignScreen> SdlForeignScreen::Open(const ScreenConfig& config, std::string& error) {
    if (!XWindowExists(config.foreignWindow)) {
        error = "X window " + std::to_string(config.foreignWindow) + " does not exist (or there is no X display)";
        return nullptr;
    }
    std::unique_ptr<SdlForeignScreen> screen(new SdlForeignScreen());
    SetHints();
    if (!screen->video_.start(error)) return nullptr;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::string(driver) != "x11") {
        error = "drawing into another program's window needs SDL's x11 video driver";
        return nullptr;
    }
    InstallXErrorHandlers();
    WatchWindow(config.foreignWindow);
    screen->window_.reset(SDL_CreateWindowFrom(reinterpret_cast<const void*>(config.foreignWindow)));
    InstallXErrorHandlers();
    if (!screen->window_ || WatchedWindowLost()) {
        error = "cannot use X window " + std::to_string(config.foreignWindow) + ": " +
                (screen->window_ ? std::string("it does not exist") : std::string(SDL_GetError()));
        return nullptr;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(screen->window_.get(), &info) || info.subsystem != SDL_SYSWM_X11) {
        error = "SDL does not tell its X connection";
        return nullptr;
    }
    screen->xDisplay_ = info.info.x11.display;
    screen->xWindow_ = config.foreignWindow;
    // Its size changes come to us (SDL turns them into window events); its input does not:
    // the framework owns the keyboard and the pointer.
    XWindowAttributes attributes;
    if (XGetWindowAttributes(screen->xDisplay_, screen->xWindow_, &attributes) == 0) {
        error = "X window " + std::to_string(config.foreignWindow) + " does not exist";
        return nullptr;
    }
    XSelectInput(screen->xDisplay_, screen->xWindow_,
                 (attributes.your_event_mask | StructureNotifyMask | ExposureMask) &
                     ~(KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask));
    XSync(screen->xDisplay_, False);

    // Waking goes through a descriptor of our own, not through SDL's wake-up event: SDL sends
    // that to the window, and the window is another program's and may be gone.
    screen->wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (screen->wakeFd_ < 0) {
        error = "cannot make the wake descriptor";
        return nullptr;
    }
    const int width = attributes.width > 0 ? attributes.width : 1;
    const int height = attributes.height > 0 ? attributes.height : 1;
    screen->frame_ = std::make_unique<Surface>(width, height);
    screen->cursorX_ = width / 2;
    screen->cursorY_ = height / 2;
    if (!config.snapshotPath.empty())
        screen->snapshot_ = std::make_unique<SnapshotWriter>(config.snapshotPath, *screen->frame_);
    screen->lastCheckMs_ = SDL_GetTicks64();
    screen->present({});
    return screen;
}

SdlForeignScreen::~SdlForeignScreen() {
    // SDL puts Xlib's default error handler back before it closes its display, and that
    // handler ends the process: errors about a window already gone are taken here first.
    window_.reset();
    if (xDisplay_) {
        InstallXErrorHandlers();
        XSync(xDisplay_, False);
    }
    if (wakeFd_ >= 0) ::close(wakeFd_);
}

void SdlForeignScreen::takeWake() {
    uint64_t count = 0;
    [[maybe_unused]] ssize_t n = ::read(wakeFd_, &count, sizeof count);
}

void SdlForeignScreen::present(const std::vector<Layer>& layers) {
    std::unique_lock<std::mutex> frameLock;
    if (snapshot_) frameLock = snapshot_->lockFrame();
    // Only the rectangles that changed since the last frame go to the window.
    const std::vector<PixelRect>& damage = compositor_.compose(layers, kDesktopColor, *frame_);
    if (damage.empty()) return;
    if (snapshot_) {
        snapshot_->frameChanged();
        frameLock.unlock();
    }
    std::vector<SDL_Rect> rects;
    rects.reserve(damage.size());
    for (const PixelRect& r : damage) rects.push_back(SDL_Rect{r.left, r.top, r.right - r.left, r.bottom - r.top});
    presentRects(rects);
    if (shareWanted_ && shareWanted_()) {
        if (!share_.publishing()) share_.publishTo(shareName_, width(), height());
        share_.publish(*frame_, &damage);
    }
}

void SdlForeignScreen::presentRects(const std::vector<SDL_Rect>& rects) {
    if (lost_) return;
    SDL_Surface* target = SDL_GetWindowSurface(window_.get());
    if (target == nullptr) return;
    // Read through the const surface: the writable pixels() would count the whole frame as
    // changed, and the next frame would then be composed and sent to the X server whole.
    const Surface& frame = *frame_;
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(frame.pixels()), frame.width(), frame.height(), 32,
        frame_->width() * static_cast<int>(sizeof(uint32_t)), SDL_PIXELFORMAT_RGB888);
    if (source == nullptr) return;
    const Viewport viewport(width(), height(), target->w, target->h);
    std::vector<SDL_Rect> changed;
    const bool scaled = viewport.width() != width() || viewport.height() != height();
    if (scaled) {
        // A resized window: the whole picture, scaled, with black bars around it.
        SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
        SDL_Rect to{viewport.x(), viewport.y(), viewport.width(), viewport.height()};
        SDL_BlitScaled(source, nullptr, target, &to);
        changed.push_back(SDL_Rect{0, 0, target->w, target->h});
    } else {
        for (const SDL_Rect& rect : rects) {
            SDL_Rect from = rect;
            SDL_Rect to{rect.x + viewport.x(), rect.y + viewport.y(), rect.w, rect.h};
            SDL_BlitSurface(source, &from, target, &to);
            changed.push_back(to);
        }
    }
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurfaceRects(window_.get(), changed.data(), static_cast<int>(changed.size()));
}

void SdlForeignScreen::windowSize(int& width, int& height) const { SDL_GetWindowSize(window_.get(), &width, &height); }

void SdlForeignScreen::pushQuit() {
    if (lost_) return;
    lost_ = true;
    InputEvent quit;
    quit.kind = InputEvent::Kind::Quit;
    ended_.push_back(quit);
}

void SdlForeignScreen::checkWindow(bool now) {
    if (lost_) return;
    const uint64_t ms = SDL_GetTicks64();
    if (!now && ms - lastCheckMs_ < kWindowCheckMs) return;
    lastCheckMs_ = ms;
    XWindowAttributes attributes;
    if (WatchedWindowLost() || XGetWindowAttributes(xDisplay_, xWindow_, &attributes) == 0) pushQuit();
}

bool SdlForeignScreen::pollInput(InputEvent& event) {
    InstallXErrorHandlers();
    checkWindow(false);
    if (!ended_.empty()) {
        event = ended_.front();
        ended_.pop_front();
        return true;
    }
    if (injected_.pop(event)) return true;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_QUIT) {
            pushQuit();
        } else if (e.type == SDL_WINDOWEVENT) {
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                presentRects({SDL_Rect{0, 0, frame_->width(), frame_->height()}});
            }
        }
        // Keys and the pointer belong to the framework: nothing else is passed on.
        if (!ended_.empty()) return pollInput(event);
    }
    return false;
}

void SdlForeignScreen::waitForInput(int timeoutMs) {
    if (!injected_.empty() || !ended_.empty()) return;
    if (timeoutMs < 0 || timeoutMs > kLongestWaitMs) timeoutMs = kLongestWaitMs;
    SDL_PumpEvents();
    if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT) || XPending(xDisplay_) > 0) return;
    pollfd fds[2] = {{ConnectionNumber(xDisplay_), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    ::poll(fds, 2, timeoutMs);
    if (fds[1].revents & POLLIN) takeWake();
}

void SdlForeignScreen::wake() {
    const uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

void SdlForeignScreen::warpCursor(int x, int y) {
    cursorX_ = x;
    cursorY_ = y;
}

void SdlForeignScreen::cursorPosition(int& x, int& y) const {
    x = cursorX_;
    y = cursorY_;
}

void SdlForeignScreen::injectInput(const InputEvent& event) {
    injected_.push(event);
    wake();
}

void SdlForeignScreen::writeSnapshot() {
    if (snapshot_) snapshot_->writeNow();
}

}  // namespace dw::video
