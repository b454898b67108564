// The saver on its own platform: the saver's records as a new process has them, and message
// boxes answered with OK at once (and recorded). Apart from the platform fixture: only the
// tests of the saver link the saver.
#pragma once

#include "tests/support/platform_test.h"

namespace testsupport {

class SaverPlatformTest : public PlatformTest {
protected:
    using PlatformTest::PlatformTest;

    void StartPlatform() override;
};

}  // namespace testsupport
