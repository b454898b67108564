// Waiting for a condition with a bound, for tests that cross threads, processes or the network.
#pragma once

#include <functional>

namespace testsupport {

// Asks `done` until it holds or `timeoutMs` pass; whether it held. It is asked often at first
// and less often the longer the wait, so that quick conditions are seen at once and slow ones
// (a screenshot, a program run) do not take a core.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000);

}  // namespace testsupport
