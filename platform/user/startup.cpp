#include "user/startup.h"

#include "gdi/draw_target.h"
#include "user/activation.h"
#include "user/builtin_classes.h"
#include "user/classes.h"
#include "user/clean_end.h"
#include "user/cursor.h"
#include "user/input.h"
#include "user/message_box.h"
#include "user/message_queue.h"
#include "user/metrics.h"
#include "user/nonclient.h"
#include "user/painting.h"
#include "user/session.h"
#include "user/system_menu.h"
#include "user/timers.h"
#include "user/window.h"
#include "user/window_state.h"

namespace dw::user {

namespace {

constexpr char kDesktopClass[] = "#32769";
bool started = false;

void CreateDesktopWindow() {
    auto desktop = std::make_unique<Window>();
    desktop->windowClass = Classes().find(kDesktopClass, 0);
    desktop->proc = DefWindowProc;
    desktop->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    desktop->rect = RECT{0, 0, static_cast<int16_t>(ScreenWidth()), static_cast<int16_t>(ScreenHeight())};
    ++desktop->windowClass->windows;
    Windows().add(std::move(desktop), true);
}

void ResetSession() {
    gdi::SetSurfaceChangedCallback(nullptr);
    DropAllWindows();
    Classes().clear();
    Queue().clear();
    ResetTimers();
    ResetHooks();
    ResetFocus();
    ResetInput();
    ResetMessageLoop();
    ResetRegisteredMessages();
    ResetSystemMenus();
    ResetNonClient();
    ResetSystemColorBrushes();
    ResetWindowProcAddresses();
    ResetMessageBoxes();
    ResetCleanEnd();
    ResetPainting();
}

}  // namespace

void RegisterDesktopClass() {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = kDesktopClass;
    RegisterSystemClass(wc);
}

void Startup() {
    if (started) Shutdown();
    started = true;
    SetMainThread();
    ResetSession();
    RegisterBuiltinClasses();
    CreateDesktopWindow();
    gdi::SetSurfaceChangedCallback(OnSurfaceChanged);
    ResetCursor();
    ScreenChanged();
}

void Shutdown() {
    if (!started) return;
    started = false;
    ResetSession();
}

}  // namespace dw::user
