// Counts refused log-ins per key (a workstation address, an account name) over a sliding
// window; a key that reached the limit is refused without any costly work until its oldest
// refusal leaves the window. Safe to use from several threads.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace dw::fileserver {

class RefusalLimits {
public:
    using Clock = std::chrono::steady_clock;

    RefusalLimits(size_t limit, std::chrono::seconds window, size_t maxKeys = 4096)
        : limit_(limit), window_(window), maxKeys_(maxKeys) {}

    bool allowed(const std::string& key, Clock::time_point now = Clock::now());
    void refused(const std::string& key, Clock::time_point now = Clock::now());
    // A successful log-in clears the key's count.
    void clear(const std::string& key);

private:
    void expire(std::deque<Clock::time_point>& times, Clock::time_point now) const;

    std::mutex mutex_;
    size_t limit_;
    std::chrono::seconds window_;
    size_t maxKeys_;
    std::map<std::string, std::deque<Clock::time_point>> refusals_;
};

}  // namespace dw::fileserver
