#include "platform/netware/internal/round_trip.h"

#include <algorithm>
#include <cmath>

namespace dw::netware {

namespace {

// Beyond this many doublings every try waits kMostTryTimeout anyway.
constexpr int kMostBackoff = 5;

Milliseconds Doubled(Milliseconds base, int times) {
    Milliseconds value = base;
    for (int i = 0; i < times && value < kMostTryTimeout; ++i) value *= 2;
    return std::clamp(value, kLeastTryTimeout, kMostTryTimeout);
}

}  // namespace

Milliseconds RoundTrip::Schedule::tryTimeout(int attempt) const { return Doubled(firstTry, attempt); }

Milliseconds RoundTrip::timeout() const {
    if (!measured_) return kFirstTryTimeout;
    // RFC 6298: SRTT + 4 RTTVAR, bounded.
    auto value = Milliseconds(static_cast<long long>(smoothedMs_ + 4 * variationMs_ + 0.5));
    return std::clamp(value, kLeastTryTimeout, kMostTryTimeout);
}

RoundTrip::Schedule RoundTrip::begin(Milliseconds least) const {
    std::lock_guard lock(mutex_);
    Schedule schedule{timeout(), least, backoff_};
    // A measured round trip longer than the caller's patience would never be answered in time:
    // the patience grows to two round trips and the variation, within kMostPatience.
    if (measured_) {
        auto needed = Milliseconds(static_cast<long long>(2 * smoothedMs_ + 4 * variationMs_ + 0.5));
        schedule.patience = std::clamp(needed, least, std::max(least, kMostPatience));
    }
    // Backed off; but once the round trip is known, never so far that a question has only one
    // try: a lost datagram on a segment that answers would otherwise cost the whole question.
    // (Before a measurement the backed-off wait is what lets the first clean sample come in.)
    schedule.firstTry = Doubled(schedule.firstTry, backoff_);
    if (measured_) schedule.firstTry = std::min(schedule.firstTry, std::max(kLeastTryTimeout, schedule.patience / 2));
    return schedule;
}

void RoundTrip::finish(const Schedule& schedule, int tries, bool answered, Milliseconds elapsed) {
    std::lock_guard lock(mutex_);
    if (answered && tries == 1) {
        const double sample = static_cast<double>(elapsed.count());
        if (!measured_) {
            smoothedMs_ = sample;
            variationMs_ = sample / 2;
            measured_ = true;
        } else {
            variationMs_ = 0.75 * variationMs_ + 0.25 * std::abs(smoothedMs_ - sample);
            smoothedMs_ = 0.875 * smoothedMs_ + 0.125 * sample;
        }
        backoff_ = 0;
        return;
    }
    // Repeated, or never answered: the next question starts from the wait the last try had.
    // Questions that ran side by side raise it once, not once each.
    const int reached = schedule.backoff + (answered ? tries - 1 : tries);
    backoff_ = std::max(backoff_, std::min(reached, kMostBackoff));
}

}  // namespace dw::netware
