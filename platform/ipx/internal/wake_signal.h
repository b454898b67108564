// A descriptor that a poll() loop watches so that other threads can wake it (an eventfd).
#pragma once

namespace dw::ipx {

class WakeSignal {
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    int fd() const { return fd_; }
    void raise() const;
    void clear() const;

private:
    int fd_;
};

}  // namespace dw::ipx
