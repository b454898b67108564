// Helpers for the GDI tests: colour memory DCs and reading their pixels back.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "win16.h"

namespace gditest {

// A memory DC holding a colour bitmap of the given size, filled with `fill`; both are deleted
// at the end of the scope.
class ColorDc {
public:
    ColorDc(int width, int height, COLORREF fill = RGB(255, 255, 255)) : width_(width), height_(height) {
        dc_ = CreateCompatibleDC(0);
        bitmap_ = CreateCompatibleBitmap(0, width, height);
        old_ = SelectObject(dc_, bitmap_);
        HBRUSH brush = CreateSolidBrush(fill);
        RECT all{0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height)};
        FillRect(dc_, &all, brush);
        DeleteObject(brush);
    }
    ~ColorDc() {
        SelectObject(dc_, old_);
        DeleteObject(bitmap_);
        DeleteDC(dc_);
    }
    ColorDc(const ColorDc&) = delete;
    ColorDc& operator=(const ColorDc&) = delete;

    HDC dc() const { return dc_; }
    HBITMAP bitmap() const { return bitmap_; }
    int width() const { return width_; }
    int height() const { return height_; }
    COLORREF at(int x, int y) const { return GetPixel(dc_, x, y); }
    std::vector<COLORREF> pixels() const {
        std::vector<COLORREF> out;
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) out.push_back(at(x, y));
        return out;
    }
    // The smallest rectangle holding every pixel that is not `background`; empty if none.
    RECT inkBounds(COLORREF background) const {
        RECT r{static_cast<int16_t>(width_), static_cast<int16_t>(height_), 0, 0};
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                if (at(x, y) == background) continue;
                r.left = std::min<int16_t>(r.left, static_cast<int16_t>(x));
                r.top = std::min<int16_t>(r.top, static_cast<int16_t>(y));
                r.right = std::max<int16_t>(r.right, static_cast<int16_t>(x + 1));
                r.bottom = std::max<int16_t>(r.bottom, static_cast<int16_t>(y + 1));
            }
        }
        if (r.right <= r.left) r = RECT{};
        return r;
    }

private:
    int width_;
    int height_;
    HDC dc_ = 0;
    HBITMAP bitmap_ = 0;
    HGDIOBJ old_ = 0;
};

}  // namespace gditest
