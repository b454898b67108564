// The system icons, drawn here in 16 colours at 32x32: a red stop sign, a question mark, an
// exclamation mark on a yellow warning triangle, an information "i", and a plain window for
// applications.
#include <array>
#include <cmath>
#include <string_view>

#include "platform/gdi/internal/colors.h"
#include "platform/gdi/icons.h"

namespace dw::gdi {
namespace {

constexpr int kSize = 32;
constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kRed = 0xFF0000, kDarkRed = 0x800000;
constexpr uint32_t kYellow = 0xFFFF00, kNavy = 0x000080, kBlue = 0x0000FF, kGray = 0x808080;
constexpr uint32_t kSilver = 0xC0C0C0;

class IconPainter {
public:
    IconPainter() {
        icon_.width = icon_.height = kSize;
        icon_.pixels.assign(kSize * kSize, kBlack);
        icon_.mask.assign(kSize * kSize, 1);
    }
    void set(int x, int y, uint32_t color) {
        if (x < 0 || y < 0 || x >= kSize || y >= kSize) return;
        icon_.pixels[static_cast<size_t>(y) * kSize + x] = color;
        icon_.mask[static_cast<size_t>(y) * kSize + x] = 0;
    }
    // Paints every pixel whose centre satisfies `inside` (coordinates relative to the icon's
    // centre).
    template <class F>
    void shape(uint32_t color, F inside) {
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                if (inside(x + 0.5 - kSize / 2.0, y + 0.5 - kSize / 2.0)) set(x, y, color);
            }
        }
    }
    // Stamps a drawing: 'X' pixels in `color`, anything else left alone.
    void stamp(int left, int top, std::initializer_list<std::string_view> rows, uint32_t color) {
        int y = top;
        for (std::string_view row : rows) {
            for (size_t x = 0; x < row.size(); ++x) {
                if (row[x] == 'X') set(left + static_cast<int>(x), y, color);
            }
            ++y;
        }
    }
    DecodedIcon take() { return std::move(icon_); }

private:
    DecodedIcon icon_;
};

auto Disc(double radius) {
    return [radius](double x, double y) { return x * x + y * y <= radius * radius; };
}

auto Octagon(double half) {
    return [half](double x, double y) {
        return std::abs(x) <= half && std::abs(y) <= half && std::abs(x) + std::abs(y) <= half * 1.42;
    };
}

// A triangle standing on its base, apex up, shrunk by `inset` pixels on every side.
auto Triangle(double inset) {
    return [inset](double x, double y) {
        const double top = -14.5 + inset * 2.2, bottom = 13.5 - inset;
        if (y < top || y > bottom) return false;
        const double half = (y - (-14.5)) * 15.0 / 28.0 - inset * 1.1;
        return std::abs(x) <= half;
    };
}

DecodedIcon StopIcon() {
    IconPainter p;
    p.shape(kDarkRed, Octagon(15.5));
    p.shape(kWhite, Octagon(14.5));
    p.shape(kRed, Octagon(12.5));
    // A white cross, three pixels thick.
    p.shape(kWhite, [](double x, double y) {
        return std::abs(x) <= 7.0 && std::abs(y) <= 7.0 && (std::abs(x - y) <= 1.6 || std::abs(x + y) <= 1.6);
    });
    return p.take();
}

DecodedIcon ExclamationIcon() {
    IconPainter p;
    p.shape(kBlack, Triangle(0));
    p.shape(kYellow, Triangle(1.5));
    p.stamp(14, 8,
            {"XXXX", "XXXX", "XXXX", "XXXX", "XXXX", ".XX.", ".XX.", ".XX.", ".XX.", "", "", ".XX.", "XXXX", "XXXX",
             ".XX."},
            kBlack);
    return p.take();
}

DecodedIcon QuestionIcon() {
    IconPainter p;
    p.shape(kBlack, Disc(15.5));
    p.shape(kWhite, Disc(14.3));
    p.stamp(
        10, 6,
        {"...XXXXXX...", ".XXXXXXXXXX.", "XXXX....XXXX", "XXX......XXX", "........XXXX", ".......XXXX.", "......XXXX..",
         ".....XXXX...", ".....XXX....", ".....XXX....", "", "", ".....XXX....", ".....XXX....", ".....XXX...."},
        kNavy);
    // A shade along the lower right rim gives the disc some depth.
    p.shape(kSilver, [](double x, double y) {
        const double d = x * x + y * y;
        return d <= 14.3 * 14.3 && d > 12.8 * 12.8 && x + y > 6.0;
    });
    return p.take();
}

DecodedIcon InformationIcon() {
    IconPainter p;
    p.shape(kNavy, Disc(15.5));
    p.shape(kBlue, Disc(14.3));
    p.stamp(12, 5,
            {"..XXX...", "..XXX...", "..XXX...", "", "", "XXXXX...", "..XXX...", "..XXX...", "..XXX...", "..XXX...",
             "..XXX...", "..XXX...", "..XXX...", "..XXX...", "..XXX...", "XXXXXXX.", "XXXXXXX."},
            kWhite);
    return p.take();
}

DecodedIcon ApplicationIcon() {
    IconPainter p;
    for (int y = 4; y < 28; ++y) {
        for (int x = 2; x < 30; ++x) {
            const bool border = x == 2 || x == 29 || y == 4 || y == 27;
            uint32_t color = kWhite;
            if (border) color = kBlack;
            else if (y <= 8) color = (x <= 6) ? kSilver : kNavy;  // system box and title bar
            else if (y == 9) color = kBlack;
            p.set(x, y, color);
        }
    }
    p.stamp(3, 6, {"XXX"}, kGray);
    return p.take();
}

}  // namespace

std::optional<DecodedIcon> SystemIcon(WORD id) {
    switch (id) {
    case 32512: return ApplicationIcon();
    case 32513: return StopIcon();
    case 32514: return QuestionIcon();
    case 32515: return ExclamationIcon();
    case 32516: return InformationIcon();
    default: return std::nullopt;
    }
}

}  // namespace dw::gdi
