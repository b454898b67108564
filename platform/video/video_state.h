// What the video stand-in keeps for one session: the screen. Made by the platform session after
// the kernel and destroyed before it.
//
// Not in it, being the process's: the pool of spare surfaces and the surface numbers, the
// damage-tracking switch, the X error handler's watch and the snapshot file counter.
#pragma once

#include <memory>

#include "platform/video/screen.h"

namespace dw::video {

class VideoState {
public:
    // Makes the configured screen the session's (see video/startup.h for what happens when it
    // cannot be opened).
    explicit VideoState(const ScreenConfig& config);
    VideoState(const VideoState&) = delete;
    VideoState& operator=(const VideoState&) = delete;
    // Writes the last snapshot (when one is configured) and tears the screen down.
    ~VideoState();

    Screen* screen() const { return screen_.get(); }

private:
    std::unique_ptr<Screen> screen_;
};

}  // namespace dw::video
