// The program's icon: the whorl, with a note drifting away from its outer end.
#include "pictures.h"
#include "whorl.h"

namespace dw::paint {

Canvas PaintIcon(std::vector<bool>& transparent) {
    Canvas c(32, 32, Black);
    std::vector<bool> covered(32 * 32, false);
    WhorlStyle whorl{1.75, 40.0, 14.0, 1.5, 4.5, Aqua, Blue, Navy, true, Black};
    DrawWhorl(c, 14.0, 17.0, whorl, &covered);
    // A small note drifting off the whorl's outer end.
    c.Sprite(24, 1,
             {
                 "kkkkkkk",
                 "kwwwwwk",
                 "kwbbbwk",
                 "kwwwwwk",
                 "kwbbbwk",
                 "kwwwwwk",
                 "kkkkkkk",
             });
    for (int y = 1; y < 8; ++y) {
        for (int x = 24; x < 31; ++x) covered[static_cast<size_t>(y * 32 + x)] = true;
    }
    transparent.assign(32 * 32, false);
    for (size_t i = 0; i < covered.size(); ++i) transparent[i] = !covered[i];
    return c;
}

}  // namespace dw::paint
