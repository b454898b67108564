#include "whorl.h"

#include <cmath>

namespace dw::paint {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Nearest {
    double distance = 1e9;
    double theta = 0;
    double px = 0, py = 0;  // nearest point of the arm's centre line, relative to the centre
};

// The point of the arm r = a * theta (theta from start to end) nearest to (x, y), both relative
// to the centre, with y up.
Nearest NearestOnArm(double x, double y, double a, double start, double end, double rotation) {
    const double rho = std::hypot(x, y);
    double phi = std::atan2(y, x) - rotation;
    while (phi < 0) phi += 2 * kPi;
    while (phi >= 2 * kPi) phi -= 2 * kPi;
    Nearest best;
    auto consider = [&](double theta) {
        const double r = a * theta;
        const double ex = r * std::cos(theta + rotation), ey = r * std::sin(theta + rotation);
        const double d = std::hypot(x - ex, y - ey);
        if (d < best.distance) best = Nearest{d, theta, ex, ey};
    };
    for (int k = 0; k < 12; ++k) {
        const double theta = phi + 2 * kPi * k;
        if (theta >= start && theta <= end) consider(theta);
        if (a * theta > rho + a * 2 * kPi) break;
    }
    consider(start);  // the ends of the arm are round
    consider(end);
    return best;
}

}  // namespace

void DrawWhorl(Canvas& canvas, double cx, double cy, const WhorlStyle& style, std::vector<bool>* covered) {
    const double end = style.turns * 2 * kPi;
    const double start = 0.5 * kPi;
    const double a = style.radius / end;
    // Turn the spiral so that its outer end points at endAngle.
    const double rotation = style.endAngle * kPi / 180.0 - end;
    const int reach = static_cast<int>(style.radius + style.thickness + 2);
    for (int y = static_cast<int>(cy) - reach; y <= static_cast<int>(cy) + reach; ++y) {
        for (int x = static_cast<int>(cx) - reach; x <= static_cast<int>(cx) + reach; ++x) {
            if (x < 0 || y < 0 || x >= canvas.Width() || y >= canvas.Height()) continue;
            const double dx = x + 0.5 - cx, dy = cy - (y + 0.5);  // y up
            const Nearest n = NearestOnArm(dx, dy, a, start, end, rotation);
            const double t = (n.theta - start) / (end - start);
            const double half = (style.innerThickness + (style.thickness - style.innerThickness) * t) / 2;
            bool painted = false;
            if (n.distance <= half) {
                // How far the surface faces the light at the top left: the offset from the centre
                // line projected on the light's direction.
                const double facing = ((dx - n.px) * -1.0 + (dy - n.py) * 1.0) / (std::sqrt(2.0) * half);
                const Colour c = facing > 0.3 ? style.light : facing < -0.3 ? style.dark : style.base;
                canvas.Plot(x, y, c);
                painted = true;
            } else if (style.hasOutline && n.distance <= half + 1.0) {
                canvas.Plot(x, y, style.outline);
                painted = true;
            }
            if (painted && covered != nullptr) (*covered)[static_cast<size_t>(y * canvas.Width() + x)] = true;
        }
    }
}

}  // namespace dw::paint
