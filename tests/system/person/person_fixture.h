// Running Driftwhorl as a person would: a private X server (Xvfb), the real programs as child
// processes, xdotool for the keyboard and mouse, and screenshots of the whole X screen; and
// what the tests look for in a screenshot.
#pragma once

#include <algorithm>
#include <cstdint>

#include "tests/support/child_process.h"
#include "tests/support/wait_for.h"
#include "tests/support/x_server.h"
#include "platform/video/png_file.h"

namespace person {

using testsupport::Which;
using Child = testsupport::ChildProcess;

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
    int centreX() const { return (left + right) / 2; }
    int centreY() const { return (top + bottom) / 2; }
};

// The share of pixels of `colour` (0x00RRGGBB) inside `box`.
inline double ShareOf(const dw::video::Picture& picture, const Box& box, uint32_t colour) {
    int hits = 0, all = 0;
    for (int y = std::max(0, box.top); y < std::min(picture.height, box.bottom); ++y)
        for (int x = std::max(0, box.left); x < std::min(picture.width, box.right); ++x) {
            ++all;
            if (picture.pixels[static_cast<size_t>(y) * picture.width + x] == colour) ++hits;
        }
    return all ? static_cast<double>(hits) / all : 0.0;
}

// Whether two pictures differ anywhere outside `except`.
inline bool DifferOutside(const dw::video::Picture& a, const dw::video::Picture& b, const Box& except) {
    if (a.width != b.width || a.height != b.height) return true;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            if (x >= except.left && x < except.right && y >= except.top && y < except.bottom) continue;
            const size_t i = static_cast<size_t>(y) * a.width + x;
            if (a.pixels[i] != b.pixels[i]) return true;
        }
    return false;
}

}  // namespace person
