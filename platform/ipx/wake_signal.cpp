/*
 * Wraps an eventfd that becomes readable on raise() and stays so until clear().
 */
#include "platform/ipx/internal/wake_signal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace dw::ipx {

WakeSignal::WakeSignal() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (fd_ < 0) throw std::runtime_error("eventfd failed");
}

WakeSignal::~WakeSignal() { ::close(fd_); }

void WakeSignal::raise() const {
    uint64_t one = 1;
    [[maybe_unused]] ssize_t written = ::write(fd_, &one, sizeof one);
}

// One read takes the whole count, so several raises are cleared together; with none pending it
// returns at once.
void WakeSignal::clear() const {
    uint64_t count = 0;
    [[maybe_unused]] ssize_t read = ::read(fd_, &count, sizeof count);
}

}  // namespace dw::ipx
