#include "platform/video/sdl_desktop_screen.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "platform/video/cp1252.h"
#include "platform/video/sdl_screen.h"
#include "platform/video/x_errors.h"
#include "platform/video/x_full_screen.h"

namespace dw::video {

namespace {

bool OnX() {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && std::string_view(driver) == "x11";
}

}  // namespace

std::unique_ptr<SdlDesktopScreen> SdlDesktopScreen::Open(const ScreenConfig& config, std::string& error) {
    std::unique_ptr<SdlDesktopScreen> screen(new SdlDesktopScreen());
    SetSdlHints();
    // Closing a window through the desktop is the window's Close, not the program's end.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Before SDL's video starts, so that the handler SDL puts back at its end is ours (see
    // SdlScreen::Open).
    InstallXErrorHandlers();
    if (!screen->video_.start(error)) return nullptr;
    if (OnX()) InstallXErrorHandlers();

    // The screen is the primary monitor, as on a Windows desktop with several: dialogs are
    // centred on it.
    SDL_Rect primary{};
    if (SDL_GetDisplayBounds(0, &primary) != 0 || primary.w <= 0 || primary.h <= 0) {
        error = std::string("SDL cannot tell the desktop's size: ") + SDL_GetError();
        return nullptr;
    }
    screen->originX_ = primary.x;
    screen->originY_ = primary.y;
    // A drag of the caption is handed to the window manager, which moves the window as it
    // moves any other (EWMH _NET_WM_MOVERESIZE); without one that does, the desktop's own
    // title bar (twm) or nothing (no manager: nothing moves any window) is left.
    screen->dragByCaption_ = OnX() && WindowManagerSupports("_NET_WM_MOVERESIZE");
    if (!screen->events_.start(error)) return nullptr;
    screen->frame_ = std::make_unique<Surface>(primary.w, primary.h);
    if (!config.snapshotPath.empty())
        screen->snapshot_ = std::make_unique<SnapshotWriter>(config.snapshotPath, *screen->frame_);
    SDL_StartTextInput();
    int x = 0;
    int y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    screen->events_.setPointer(x - primary.x, y - primary.y);
    screen->present({});
    return screen;
}

SdlDesktopScreen::~SdlDesktopScreen() {
    // Errors still on their way when the windows go (see SdlScreen's end) are taken by ours.
    if (OnX()) InstallXErrorHandlers();
    shown_.clear();
    if (video_.started()) SDL_StopTextInput();
}

void SdlDesktopScreen::present(const std::vector<Layer>& layers) {
    {
        std::unique_lock<std::mutex> frameLock;
        if (snapshot_) frameLock = snapshot_->lockFrame();
        compositor_.compose(layers, kDesktopColor, *frame_);
        if (snapshot_) snapshot_->frameChanged();
    }
    showLayers(layers);
}

void SdlDesktopScreen::showLayers(const std::vector<Layer>& layers) {
    std::vector<Shown> now;
    unsigned active = 0;
    for (const Layer& layer : layers) {
        if (layer.surface == nullptr || layer.window == 0) continue;
        Shown* kept = find(layer.window);
        int w = 0;
        int h = 0;
        if (kept) SDL_GetWindowSize(kept->window.get(), &w, &h);
        if (kept && w == layer.surface->width() && h == layer.surface->height()) {
            now.push_back(std::move(*kept));
        } else {
            // New, or resized: a window of the new size (a dialog's size seldom changes).
            Shown made;
            made.key = layer.window;
            made.x = layer.x;
            made.y = layer.y;
            made.title = layer.title;
            Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
            if (alwaysOnTop_) flags |= SDL_WINDOW_ALWAYS_ON_TOP;
            if (layer.owner != 0) flags |= SDL_WINDOW_SKIP_TASKBAR;
            // Read when the window is made: an owned window is the desktop's dialog.
            SDL_SetHint(SDL_HINT_X11_WINDOW_TYPE,
                        layer.owner != 0 ? "_NET_WM_WINDOW_TYPE_DIALOG" : "_NET_WM_WINDOW_TYPE_NORMAL");
            made.window.reset(SDL_CreateWindow(Cp1252ToUtf8(layer.title).c_str(), originX_ + layer.x,
                                               originY_ + layer.y, layer.surface->width(), layer.surface->height(),
                                               flags));
            SDL_SetHint(SDL_HINT_X11_WINDOW_TYPE, "_NET_WM_WINDOW_TYPE_NORMAL");
            if (!made.window) continue;
            // The owner's window, when it is shown, keeps an owned one above it (transient).
            for (const Shown& other : now)
                if (other.key == layer.owner) SDL_SetWindowModalFor(made.window.get(), other.window.get());
            if (dragByCaption_) SDL_SetWindowHitTest(made.window.get(), &SdlDesktopScreen::HitTest, this);
            SDL_ShowWindow(made.window.get());
            now.push_back(std::move(made));
        }
        Shown& shown = now.back();
        if (layer.x != shown.x || layer.y != shown.y) {
            // Moved by the program (not by the desktop, whose moves are already known here).
            shown.x = layer.x;
            shown.y = layer.y;
            SDL_SetWindowPosition(shown.window.get(), originX_ + layer.x, originY_ + layer.y);
        }
        if (layer.title != shown.title) {
            shown.title = layer.title;
            SDL_SetWindowTitle(shown.window.get(), Cp1252ToUtf8(layer.title).c_str());
        }
        shown.caption = layer.caption;
        copy(shown, layer);
        if (layer.active) active = layer.window;
    }
    shown_ = std::move(now);  // the windows of layers no longer shown go
    if (active != 0 && active != activeKey_) {
        // The active window gets the keyboard; without a window manager nobody else gives it.
        if (Shown* shown = find(active)) {
            SDL_RaiseWindow(shown->window.get());
            SDL_SetWindowInputFocus(shown->window.get());
        }
    }
    activeKey_ = active;
}

void SdlDesktopScreen::copy(Shown& shown, const Layer& layer) {
    const Surface& surface = *layer.surface;
    std::vector<PixelRect> rects;
    if (shown.surfaceId != surface.id() || !surface.changesSince(shown.serial, rects))
        rects.assign(1, surface.bounds());
    shown.surfaceId = surface.id();
    shown.serial = surface.changeSerial();
    Coalesce(rects);
    if (rects.empty()) return;
    SDL_Surface* target = SDL_GetWindowSurface(shown.window.get());
    if (target == nullptr) return;
    SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(surface.pixels()), surface.width(), surface.height(), 32,
        surface.width() * static_cast<int>(sizeof(uint32_t)), SDL_PIXELFORMAT_RGB888);
    if (source == nullptr) return;
    SDL_SetSurfaceBlendMode(source, SDL_BLENDMODE_NONE);
    std::vector<SDL_Rect> areas;
    for (const PixelRect& r : rects) {
        const PixelRect clipped = r.intersect(PixelRect{0, 0, target->w, target->h});
        if (clipped.empty()) continue;
        SDL_Rect from{clipped.left, clipped.top, clipped.width(), clipped.height()};
        SDL_Rect to = from;
        SDL_BlitSurface(source, &from, target, &to);
        areas.push_back(from);
    }
    SDL_FreeSurface(source);
    if (!areas.empty()) SDL_UpdateWindowSurfaceRects(shown.window.get(), areas.data(), static_cast<int>(areas.size()));
}

SdlDesktopScreen::Shown* SdlDesktopScreen::find(unsigned key) {
    for (Shown& shown : shown_)
        if (shown.key == key && shown.window) return &shown;
    return nullptr;
}

SdlDesktopScreen::Shown* SdlDesktopScreen::findById(uint32_t windowId) {
    for (Shown& shown : shown_)
        if (shown.window && SDL_GetWindowID(shown.window.get()) == windowId) return &shown;
    return nullptr;
}

SDL_HitTestResult SdlDesktopScreen::HitTest(SDL_Window* window, const SDL_Point* area, void* data) {
    auto* self = static_cast<SdlDesktopScreen*>(data);
    Shown* shown = self->findById(SDL_GetWindowID(window));
    if (shown && shown->caption.contains(area->x, area->y)) return SDL_HITTEST_DRAGGABLE;
    return SDL_HITTEST_NORMAL;
}

void SdlDesktopScreen::eventPosition(uint32_t windowId, int windowX, int windowY, int& x, int& y) {
    if (Shown* shown = findById(windowId)) {
        // Where the window is as of the events read so far (its last move among them).
        x = shown->x + windowX;
        y = shown->y + windowY;
        return;
    }
    SDL_GetGlobalMouseState(&x, &y);
    x -= originX_;
    y -= originY_;
}

bool SdlDesktopScreen::pollInput(InputEvent& event) { return events_.poll(event); }

void SdlDesktopScreen::windowEvent(const SDL_WindowEvent& e) {
    Shown* shown = findById(e.windowID);
    if (!shown) return;
    InputEvent event;
    if (e.event == SDL_WINDOWEVENT_CLOSE) {
        event.kind = InputEvent::Kind::WindowClose;
        event.window = shown->key;
        events_.push(event);
    } else if (e.event == SDL_WINDOWEVENT_MOVED) {
        const int x = e.data1 - originX_;
        const int y = e.data2 - originY_;
        if (x == shown->x && y == shown->y) return;
        shown->x = x;
        shown->y = y;
        event.kind = InputEvent::Kind::WindowMoved;
        event.window = shown->key;
        event.x = x;
        event.y = y;
        events_.push(event);
    } else if (e.event == SDL_WINDOWEVENT_EXPOSED) {
        SDL_UpdateWindowSurface(shown->window.get());
    }
}

void SdlDesktopScreen::waitForInput(int timeoutMs) { events_.wait(timeoutMs); }

void SdlDesktopScreen::wake() { events_.wake(); }

void SdlDesktopScreen::showCursor(bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }

bool SdlDesktopScreen::cursorVisible() const { return SDL_ShowCursor(SDL_QUERY) == SDL_ENABLE; }

void SdlDesktopScreen::warpCursor(int x, int y) {
    SDL_WarpMouseGlobal(originX_ + x, originY_ + y);
    events_.setPointer(x, y);
}

void SdlDesktopScreen::cursorPosition(int& x, int& y) const { events_.pointer(x, y); }

void SdlDesktopScreen::setAlwaysOnTop(bool onTop) {
    alwaysOnTop_ = onTop;
    for (Shown& shown : shown_) SDL_SetWindowAlwaysOnTop(shown.window.get(), onTop ? SDL_TRUE : SDL_FALSE);
}

void SdlDesktopScreen::beep() {
    ++beeps_;
    beeper_.beep();
}

void SdlDesktopScreen::injectInput(const InputEvent& event) { events_.inject(event); }

void SdlDesktopScreen::writeSnapshot() {
    if (snapshot_) snapshot_->writeNow();
}

}  // namespace dw::video
