#include "fileserver/server/refusal_limits.h"

namespace dw::fileserver {

void RefusalLimits::expire(std::deque<Clock::time_point>& times, Clock::time_point now) const {
    while (!times.empty() && now - times.front() >= window_) times.pop_front();
}

bool RefusalLimits::allowed(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    auto it = refusals_.find(key);
    if (it == refusals_.end()) return true;
    expire(it->second, now);
    if (it->second.empty()) {
        refusals_.erase(it);
        return true;
    }
    return it->second.size() < limit_;
}

void RefusalLimits::refused(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    if (refusals_.size() >= maxKeys_ && !refusals_.count(key)) {
        // Full: keys whose refusals have all left the window go first, else any one.
        for (auto it = refusals_.begin(); it != refusals_.end();) {
            expire(it->second, now);
            it = it->second.empty() ? refusals_.erase(it) : std::next(it);
        }
        if (refusals_.size() >= maxKeys_) refusals_.erase(refusals_.begin());
    }
    auto& times = refusals_[key];
    expire(times, now);
    times.push_back(now);
    if (times.size() > limit_) times.pop_front();
}

void RefusalLimits::clear(const std::string& key) {
    std::lock_guard lock(mutex_);
    refusals_.erase(key);
}

}  // namespace dw::fileserver
