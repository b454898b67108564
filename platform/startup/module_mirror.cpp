#include "platform/startup/module_mirror.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>

#include "platform/kernel/startup.h"
#include "platform/kernel/windows_directory.h"
#include "platform/user/clean_end.h"
#include "platform/video/frame_share.h"
#include "platform/video/sdl_foreign_screen.h"

namespace dw::startup {

namespace {

// How often a module showing the owner's frames looks for a new frame, and for the owner's end.
constexpr int kLookEveryMs = 40;
constexpr int kOwnerLookEveryMs = 200;

// Bytes of the kernel's instance lock file (after the kernel's own 0 and 1): the owner holds
// a write lock on kOwnerByte for its whole life, so the lock goes when the process does,
// however it ends, and only after its IPX socket has closed; every module showing the owner's
// frames holds a read lock on kShowingByte.
constexpr off_t kOwnerByte = 2;
constexpr off_t kShowingByte = 3;

// This module's place among the modules of its Windows directory, through open-file-
// description locks on the instance lock file.
class ModuleRole {
public:
    ModuleRole() : fd_(::open(kernel::InstanceLockPath().c_str(), O_RDWR | O_CLOEXEC)) {}
    ~ModuleRole() {
        if (fd_ >= 0) ::close(fd_);
    }
    ModuleRole(const ModuleRole&) = delete;
    ModuleRole& operator=(const ModuleRole&) = delete;

    // Takes the owner's lock when no other module holds it; true while this one does. Without
    // the lock file (a directory nobody can write to) every module is its own owner.
    bool takeOwnership() { return fd_ < 0 || lock(F_WRLCK, kOwnerByte); }
    void showOwnersFrames(bool showing) { lock(showing ? F_RDLCK : F_UNLCK, kShowingByte); }
    // Whether another module shows this one's frames now.
    bool othersShow() const {
        if (fd_ < 0) return false;
        struct flock probe {};
        probe.l_type = F_WRLCK;
        probe.l_whence = SEEK_SET;
        probe.l_start = kShowingByte;
        probe.l_len = 1;
        return ::fcntl(fd_, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    }

private:
    bool lock(short type, off_t byte) {
        struct flock request {};
        request.l_type = type;
        request.l_whence = SEEK_SET;
        request.l_start = byte;
        request.l_len = 1;
        while (::fcntl(fd_, F_OFD_SETLK, &request) != 0) {
            if (errno != EINTR) return false;
        }
        return true;
    }

    int fd_;
};

enum class Shown { Ended, BecameOwner };

// Shows the owner's frames until this module ends or takes the owner's place.
Shown ShowOwnersFrames(ModuleRole& role, const std::string& name) {
    video::Screen* screen = video::TheScreen();
    video::Surface picture(screen->width(), screen->height());
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) picture.row(y)[x] = 0;
    video::FrameShare share;
    share.readNewer(name, picture);
    screen->present({video::Layer{&picture, 0, 0}});
    int sinceOwnerLook = 0;
    while (!user::CleanEndRequested()) {
        video::InputEvent event;
        bool quit = false;
        while (screen->pollInput(event)) quit = quit || event.kind == video::InputEvent::Kind::Quit;
        if (quit) return Shown::Ended;
        if (share.readNewer(name, picture)) screen->present({video::Layer{&picture, 0, 0}});
        sinceOwnerLook += kLookEveryMs;
        if (sinceOwnerLook >= kOwnerLookEveryMs) {
            sinceOwnerLook = 0;
            if (role.takeOwnership()) return Shown::BecameOwner;
        }
        screen->waitForInput(kLookEveryMs);
    }
    return Shown::Ended;
}

}  // namespace

std::string ModuleFrameName() {
    char hash[32];
    std::snprintf(hash, sizeof hash, "%016zx", std::hash<std::string>{}(kernel::WindowsDirectory()));
    return "/driftwhorl-" + std::to_string(::getuid()) + "-" + hash;
}

int RunModule(const std::function<int()>& runSaver) {
    video::Screen* screen = video::TheScreen();
    if (screen == nullptr) return 1;
    ModuleRole role;
    const std::string name = ModuleFrameName();
    if (!role.takeOwnership()) {
        role.showOwnersFrames(true);
        if (ShowOwnersFrames(role, name) == Shown::Ended) return 0;
        role.showOwnersFrames(false);
    }
    if (auto* foreign = dynamic_cast<video::SdlForeignScreen*>(screen))
        foreign->shareFrames(name, [&role] { return role.othersShow(); });
    const int exitValue = runSaver();
    video::FrameShare::Remove(name);
    return exitValue;
}

}  // namespace dw::startup
