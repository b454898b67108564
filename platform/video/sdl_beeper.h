// The beep as a short square-wave tone through SDL audio.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace dw::video {

class SdlBeeper {
public:
    SdlBeeper() = default;
    ~SdlBeeper();
    SdlBeeper(const SdlBeeper&) = delete;
    SdlBeeper& operator=(const SdlBeeper&) = delete;

    // Plays the tone unless one is still playing. The audio device is opened on the first
    // beep; without one (no sound hardware, no sound server) beeps are silent.
    void beep();
    bool hasDevice() const { return device_ != 0; }

private:
    void open();

    bool opened_ = false;
    bool audioStarted_ = false;
    SDL_AudioDeviceID device_ = 0;
    std::vector<int16_t> tone_;
};

}  // namespace dw::video
