#include "platform/user/startup.h"

#include "platform/gdi/draw_target.h"
#include "platform/user/activation.h"
#include "platform/user/builtin_classes.h"
#include "platform/user/classes.h"
#include "platform/user/clean_end.h"
#include "platform/user/cursor.h"
#include "platform/user/input.h"
#include "platform/user/message_box.h"
#include "platform/user/message_queue.h"
#include "platform/user/metrics.h"
#include "platform/user/nonclient.h"
#include "platform/user/painting.h"
#include "platform/user/session.h"
#include "platform/user/system_menu.h"
#include "platform/user/timers.h"
#include "platform/user/window.h"
#include "platform/user/window_state.h"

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
