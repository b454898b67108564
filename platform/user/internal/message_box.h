// Recording of message boxes and beeps for tests (dwtest), and their reset.
#pragma once

#include <string>
#include <vector>

#include "dwtest.h"

namespace dw::user {

struct MessageBoxRecord {
    std::vector<dwtest::MessageBoxCall> calls;
    int answer = 0;  // nonzero: every box returns it at once
    std::vector<UINT> beeps;
};

MessageBoxRecord& MessageBoxes();

}  // namespace dw::user
