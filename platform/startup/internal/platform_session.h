// One session of the platform: the state of every stand-in, made at start-up in the order they
// depend on each other and destroyed at the end in reverse, so that ending a session (or
// starting the next) is a destructor and no table of it reaches the next session.
//
// Kept out, being the process's: the kernel's memory (global heap, selectors, procedure
// instances, loaded resources), the clock, the signal handlers and the count of clean-end
// requests they write, and the caches of fonts, rendered text and spare surfaces.
#pragma once

#include <string>

#include "platform/controls/controls_state.h"
#include "platform/ctl3d/ctl3d_state.h"
#include "platform/dialogs/dialogs_state.h"
#include "platform/gdi/gdi_state.h"
#include "platform/help/help_state.h"
#include "platform/ipx/ipx_state.h"
#include "platform/kernel/kernel_state.h"
#include "platform/netware/netware_state.h"
#include "platform/user/user_state.h"
#include "platform/video/screen.h"
#include "platform/video/video_state.h"

namespace dw::startup {

class PlatformSession {
public:
    // Windows directory from DW_WINDIR (default ~/.config/driftwhorl) when `windowsDirectory`
    // is empty.
    PlatformSession(const std::string& windowsDirectory, const video::ScreenConfig& screen);
    PlatformSession(const PlatformSession&) = delete;
    PlatformSession& operator=(const PlatformSession&) = delete;

    const kernel::KernelState& kernel() const { return kernel_; }

private:
    // Members are made in this order and destroyed in the reverse one. The threads (NetWare's
    // background questions, IPX's receiving thread) call into USER and the program, so their
    // records come last and go first.
    kernel::KernelState kernel_;
    video::VideoState video_;
    gdi::GdiState gdi_;
    user::UserState user_;
    controls::ControlsState controls_;
    dialogs::DialogsState dialogs_;
    ctl3d::Ctl3dState ctl3d_;
    help::HelpState help_;
    ipx::IpxState ipx_;
    netware::NetWareState netware_;
};

}  // namespace dw::startup
