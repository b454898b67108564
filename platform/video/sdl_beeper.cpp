#include "platform/video/sdl_beeper.h"

namespace dw::video {

namespace {
constexpr int kSampleRate = 22050;
constexpr int kFrequency = 880;
constexpr int kDurationMs = 120;
constexpr int16_t kAmplitude = 6000;
}  // namespace

SdlBeeper::~SdlBeeper() {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
    if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlBeeper::open() {
    opened_ = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    audioStarted_ = true;
    // Known to have no output at all: do not try (the attempt only fills stderr with the
    // sound library's complaints). -1 means the driver cannot tell, so try then.
    if (SDL_GetNumAudioDevices(0) == 0) return;
    SDL_AudioSpec wanted{};
    wanted.freq = kSampleRate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 1024;
    // No allowed changes: SDL converts from this format to whatever the device takes.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device_ == 0) return;
    const int samples = kSampleRate * kDurationMs / 1000;
    const int halfPeriod = kSampleRate / (2 * kFrequency);
    tone_.resize(samples);
    for (int i = 0; i < samples; ++i) tone_[i] = (i / halfPeriod) % 2 == 0 ? kAmplitude : -kAmplitude;
    SDL_PauseAudioDevice(device_, 0);
}

void SdlBeeper::beep() {
    if (!opened_) open();
    if (device_ == 0 || SDL_GetQueuedAudioSize(device_) > 0) return;
    SDL_QueueAudio(device_, tone_.data(), static_cast<Uint32>(tone_.size() * sizeof(int16_t)));
}

}  // namespace dw::video
