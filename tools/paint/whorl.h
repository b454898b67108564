// The whorl: a spiral of a few turns, the product's emblem, in the banner and the icon. Its
// arm is shaded like a tube lit from the top left.
#pragma once

#include <vector>

#include "canvas.h"

namespace dw::paint {

struct WhorlStyle {
    double turns;           // how many times the arm winds around the centre
    double endAngle;        // where the outer end points, degrees counter-clockwise from east
    double radius;          // outer end of the arm, in pixels
    double innerThickness;  // width of the arm at the centre
    double thickness;       // width of the arm at its outer end
    Colour light, base, dark;
    bool hasOutline;
    Colour outline;  // drawn one pixel around the arm
};

// Paints the whorl centred at (cx, cy). `covered`, when not null, is set for every pixel the
// whorl (and its outline) paints.
void DrawWhorl(Canvas& canvas, double cx, double cy, const WhorlStyle& style, std::vector<bool>* covered = nullptr);

}  // namespace dw::paint
