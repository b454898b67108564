// The pictures of the saver's scene: the flying note, the message balloon and the banner.
#include "lettering.h"
#include "pictures.h"
#include "whorl.h"

namespace dw::paint {

Canvas PaintNote() {
    // A sheet of ruled paper with a red margin and its top right corner folded over.
    Canvas c(21, 27, White);
    c.Frame(0, 0, 21, 27, Black);
    for (int y = 6; y < 26; y += 3) c.HLine(1, 19, y, Aqua);
    c.VLine(4, 1, 25, Red);
    // The folded corner: cut away above the diagonal, the flap below it.
    c.Sprite(15, 0,
             {
                 "kkkkkk",
                 "dkkkkk",
                 "dskkkk",
                 "dsskkk",
                 "dssskk",
                 "dddddk",
             });
    // A few written words.
    c.HLine(6, 12, 5, Navy);
    c.HLine(6, 9, 8, Navy);
    c.HLine(11, 17, 8, Navy);
    c.HLine(6, 14, 11, Navy);
    c.HLine(6, 8, 14, Navy);
    c.HLine(10, 16, 14, Navy);
    return c;
}

Canvas PaintInfoWindow() {
    // A cyan bar in a thin black frame, lit from the top left.
    Canvas c(200, 20, Aqua);
    c.Frame(0, 0, 200, 20, Black);
    c.Bevel(1, 1, 198, 18, White, Teal);
    return c;
}

Canvas PaintAdvertise() {
    // A raised grey frame around a deep blue panel with the whorl and the product's name.
    Canvas c(180, 50, Silver);
    c.Frame(0, 0, 180, 50, Black);
    c.Bevel(1, 1, 178, 48, White, Grey, 2);
    c.Bevel(4, 4, 172, 42, Grey, White);
    c.Fill(5, 5, 170, 40, Navy);

    WhorlStyle whorl{2.5, 30.0, 17.0, 1.6, 4.0, White, Aqua, Teal, false, Black};
    DrawWhorl(c, 26.0, 25.0, whorl);

    const std::string name = "Driftwhorl";
    const int nameWidth = TextWidth(Face::Display, name, 2);
    const int left = 48 + (172 - 48 - nameWidth) / 2;
    DrawText(c, Face::Display, left + 2, 10, name, Black, 2);
    DrawText(c, Face::Display, left, 8, name, White, 2);

    const std::string tag = "Distributed Screen Saver";
    const int tagWidth = TextWidth(Face::Small, tag, 1);
    DrawText(c, Face::Small, 48 + (172 - 48 - tagWidth) / 2, 33, tag, Yellow, 1);
    return c;
}

}  // namespace dw::paint
