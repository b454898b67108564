// How long a question to the file server waits for its answer: the round trip as this
// workstation has measured it (a smoothed time and its variation, after RFC 6298), each try of
// a question waiting twice as long as the one before, and a question as a whole bounded by a
// patience of the caller's. Only an answer to a question sent once is a sample (Karn's rule:
// an answer after a repeat may belong to either try); a question that needed repeats leaves the
// next one starting from the longer wait, until a clean sample comes.
#pragma once

#include <chrono>
#include <mutex>

namespace dw::netware {

using Milliseconds = std::chrono::milliseconds;

// The wait of a first try before anything is measured: a segment answers well within it.
inline constexpr Milliseconds kFirstTryTimeout{250};
inline constexpr Milliseconds kLeastTryTimeout{200};
inline constexpr Milliseconds kMostTryTimeout{4000};
// A question asked on the program's own thread (the program waits for it).
inline constexpr Milliseconds kForegroundPatience{1750};
// A question asked in the background (a sender check): long enough for a round trip of two
// seconds and four tries on a lossy segment.
inline constexpr Milliseconds kBackgroundPatience{2500};
inline constexpr Milliseconds kMostPatience{10000};

class RoundTrip {
public:
    // What one question goes by, fixed when it starts.
    struct Schedule {
        Milliseconds firstTry;  // backed off already, at most half the patience
        Milliseconds patience;
        int backoff;  // doublings in force when the question started

        // The wait of try `attempt` (0 for the first).
        Milliseconds tryTimeout(int attempt) const;
    };

    // The schedule of a question whose caller would wait `least` at the least.
    Schedule begin(Milliseconds least) const;
    // The question is over after `tries` tries; `elapsed` is the time from its first try to
    // its answer (not read when none came).
    void finish(const Schedule& schedule, int tries, bool answered, Milliseconds elapsed);

private:
    Milliseconds timeout() const;  // with mutex_ held

    mutable std::mutex mutex_;
    bool measured_ = false;
    double smoothedMs_ = 0;
    double variationMs_ = 0;
    int backoff_ = 0;
};

}  // namespace dw::netware
