// What dwdesk does: watch the idle time and run the saver, or run the saver once.
#pragma once

#include <string>

namespace dwdesk {

// Watches the session until SIGTERM or SIGINT (or the session's end): after the idle time
// of WIN.INI it runs the selected saver with /s and waits for it, then counts again. The
// profiles are read again whenever a file of the Windows directory changes (and on SIGHUP).
// Returns the exit value.
int WatchDesk();

// The named pipe through which `dwdesk --activate` reaches the watching dwdesk.
std::string ActivatePipePath();
// Asks the dwdesk watching this Windows directory to start the saver now. 0 when asked, 1
// when none is watching.
int AskToActivate();

// Runs the selected saver with `argument` (/s or /c) and waits for it; SIGTERM and SIGINT
// are passed on to it. Returns its exit value (128 + signal when a signal ended it), or
// kCouldNotRun (said on stderr) when there is no saver to run.
inline constexpr int kCouldNotRun = -1;
int RunSelectedSaver(const std::string& argument);

// A saver that failed is not started again before this much time has passed: from
// kFirstBackoffMs after the first failure in a row, doubling up to kLongestBackoffMs.
inline constexpr long kFirstBackoffMs = 5000;
inline constexpr long kLongestBackoffMs = 300000;
long BackoffMs(int failuresInARow);

}  // namespace dwdesk
