#include "platform/user/startup.h"

#include "platform/gdi/draw_target.h"
#include "platform/user/internal/activation.h"
#include "platform/user/internal/builtin_classes.h"
#include "platform/user/classes.h"
#include "platform/user/clean_end.h"
#include "platform/user/internal/cursor.h"
#include "platform/user/internal/input.h"
#include "platform/user/internal/message_box.h"
#include "platform/user/internal/message_queue.h"
#include "platform/user/metrics.h"
#include "platform/user/internal/nonclient.h"
#include "platform/user/internal/painting.h"
#include "platform/user/internal/system_menu.h"
#include "platform/user/internal/timers.h"
#include "platform/user/internal/window.h"
#include "platform/user/internal/window_state.h"
#include "platform/user/user_state.h"

namespace dw::user {

namespace {

constexpr char kDesktopClass[] = "#32769";

void CreateDesktopWindow() {
    auto desktop = std::make_unique<Window>();
    desktop->windowClass = Classes().find(kDesktopClass, 0);
    desktop->proc = DefWindowProc;
    desktop->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    desktop->rect = RECT{0, 0, static_cast<int16_t>(ScreenWidth()), static_cast<int16_t>(ScreenHeight())};
    ++desktop->windowClass->windows;
    Windows().add(std::move(desktop), true);
}

}  // namespace

void RegisterDesktopClass() {
    WNDCLASS wc{};
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = kDesktopClass;
    RegisterSystemClass(wc);
}

UserState::UserState() {
    SetMainThread();
    StartCleanEnd();
    RegisterBuiltinClasses();
    CreateDesktopWindow();
    gdi::SetSurfaceChangedCallback(OnSurfaceChanged);
    StartCursor();
    ScreenChanged();
}

UserState::~UserState() {
    // Windows first, while every table they refer to (classes, system menus, GDI's DCs) is
    // there; then every table, the last made first, while this record is still current.
    gdi::SetSurfaceChangedCallback(nullptr);
    DropAllWindows();
    tables_.clear();
}

UserState& State() {
    if (UserState* state = kernel::CurrentRecord<UserState>::Get()) return *state;
    // USER outside a session only answers questions (IsWindow of a stale handle, a post to
    // nothing): an empty record without desktop serves them. Never destroyed, as it may hold
    // GDI objects, which are not torn down at exit either.
    static auto* alone = new UserState(UserState::Alone{});
    return *alone;
}

}  // namespace dw::user
