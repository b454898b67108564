/*
 * Resets the saver's globals before the platform starts and sets hMainInstance afterwards, since
 * that start is what assigns instance().
 */
#include "tests/support/saver_platform_test.h"

#include "dwtest.h"
#include "host/host.h"

namespace testsupport {

void SaverPlatformTest::StartPlatform() {
    ResetSaverGlobals();
    PlatformTest::StartPlatform();
    hMainInstance = instance();
    dwtest::AnswerMessageBoxes(IDOK);
    dwtest::ClearMessageBoxCalls();
}

}  // namespace testsupport
