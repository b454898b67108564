// The four desktop tiles. Each is a raised light-grey tile; the drawing fills the upper part
// (rows 3 to 37) and the label panel the lower part.
#include "lettering.h"
#include "pictures.h"

namespace dw::paint {

namespace {

constexpr int kTile = 58;

Canvas Tile() {
    Canvas c(kTile, kTile, Silver);
    c.Bevel(0, 0, kTile, kTile, White, Black);
    c.Bevel(1, 1, kTile - 2, kTile - 2, Silver, Grey);
    // The label panel, sunken: its inside is columns 4 to 54, rows 41 to 54.
    c.Bevel(3, 40, 53, 16, Grey, White);
    return c;
}

// An index card with its title line and the red rule below it.
void IndexCard(Canvas& c, int x, int y, int w, int h, int titleLength) {
    c.Fill(x, y, w, h, White);
    c.Frame(x, y, w, h, Black);
    c.HLine(x + 3, x + 2 + titleLength, y + 2, Black);
    c.HLine(x + 3, x + 2 + titleLength - 3, y + 3, Grey);
    c.HLine(x + 1, x + w - 2, y + 5, Red);
}

// A line of handwriting: words of the given lengths, a blank apart, each a run of joined
// letters with a rising stroke every few pixels.
void Scribble(Canvas& c, int x, int y, std::initializer_list<int> words, Colour colour = Navy) {
    for (int length : words) {
        for (int i = 0; i < length; ++i) {
            c.Plot(x + i, y + 1, colour);
            if ((x + i) % 3 == 0) c.Plot(x + i, y, colour);
            if ((x + i) % 7 == 2) c.Plot(x + i, y - 1, colour);
        }
        x += length + 2;
    }
}

}  // namespace

Canvas PaintCardData() {
    Canvas c = Tile();
    // A card file: three index cards fanned up and to the right.
    IndexCard(c, 17, 4, 35, 23, 14);
    IndexCard(c, 12, 8, 35, 23, 18);
    IndexCard(c, 7, 12, 35, 24, 11);
    // The front card's ruled lines with a few words written on them.
    for (int y = 12 + 10; y < 12 + 23; y += 4) c.HLine(8, 40, y, Aqua);
    c.HLine(10, 20, 21, Navy);
    c.HLine(23, 31, 21, Navy);
    c.HLine(10, 16, 25, Navy);
    c.HLine(18, 29, 25, Navy);
    c.HLine(31, 36, 25, Navy);
    c.HLine(10, 24, 29, Navy);
    // The cards' shadow on the tile.
    c.VLine(42, 14, 36, Grey);
    c.HLine(9, 42, 36, Grey);
    c.VLine(47, 10, 31, Grey);
    c.VLine(52, 6, 27, Grey);
    return c;
}

Canvas PaintNotes() {
    Canvas c = Tile();
    // A pad of yellow notes: a few sheets below the top one, and a red glued edge.
    const int x = 7, y = 5, w = 34, h = 31;
    c.Fill(x + 3, y + 3, w, h, Grey);   // shadow
    c.Fill(x + 2, y + 2, w, h, Olive);  // the sheets beneath
    c.Frame(x + 2, y + 2, w, h, Black);
    c.Fill(x, y, w, h, Yellow);
    c.Frame(x, y, w, h, Black);
    c.Fill(x + 1, y + 1, w - 2, 3, Red);
    c.HLine(x + 1, x + w - 2, y + 4, Maroon);
    for (int ly = y + 9; ly < y + h - 2; ly += 4) c.HLine(x + 2, x + w - 3, ly, Olive);
    // Handwriting on the first lines.
    Scribble(c, x + 3, y + 7, {7, 4, 9, 5});
    Scribble(c, x + 3, y + 11, {5, 10, 6});
    Scribble(c, x + 3, y + 15, {8, 6});
    Scribble(c, x + 3, y + 19, {4, 7});
    // A pencil lying across the pad.
    c.Sprite(29, 17,
             {
                 "...............kk.",
                 "..............kffk",
                 ".............kfffk",
                 "............kdffk.",
                 "...........kyydk..",
                 "..........kyyyk...",
                 ".........kyyyk....",
                 "........kyyyk.....",
                 ".......kyyyk......",
                 "......koyyk.......",
                 ".....kooyk........",
                 "....kooyk.........",
                 "...kwoyk..........",
                 "..kwwwk...........",
                 "..kwwk............",
                 ".kkkk.............",
                 ".kk...............",
                 "kk................",
             });
    return c;
}

Canvas PaintPhone() {
    Canvas c = Tile();
    // A telephone message pad: a white slip with a red heading, tick boxes and a note.
    const int x = 5, y = 4, w = 32, h = 33;
    c.Fill(x + 2, y + 2, w, h, Grey);
    c.Fill(x, y, w, h, White);
    c.Frame(x, y, w, h, Black);
    c.Fill(x + 1, y + 1, w - 2, 9, Red);
    DrawText(c, Face::Small, x + 4, y + 2, "PHONE", White);
    // Tick boxes, the first two ticked, each with its line of text.
    for (int i = 0; i < 3; ++i) {
        const int by = y + 12 + i * 6;
        c.Frame(x + 3, by, 5, 5, Black);
        if (i < 2) c.Sprite(x + 4, by + 1, {"r.r", ".r.", "r.r"});
        Scribble(c, x + 10, by + 1, {i == 1 ? 5 : 8, 6}, Black);
    }
    // A desk telephone standing beside the pad.
    c.Sprite(30, 22,
             {
                 "..kkkkkkkkkkkkkkkkkkk...",
                 ".kmmmmmmmmmmmmmmmmmmmk..",
                 "kmrmmkkkkkkkkkkkkkmmmmk.",
                 "kmmmk............kmmmmk.",
                 ".kkk......kk......kkkk..",
                 "........kkmmkk..........",
                 "......kkmmmmmmkk........",
                 ".....kmmmwwwwmmmk.......",
                 "....kmmmwkwwkwmmmk......",
                 "....kmmwwwkkwwwmmk......",
                 "...kmmmwkwwwwkwmmmk.....",
                 "...kmmmmwwwwwwmmmmk.....",
                 "..kmmmmmmwwwwmmmmmmk....",
                 "..kmmmmmmmmmmmmmmmmk....",
                 "..kkkkkkkkkkkkkkkkkk....",
             });
    return c;
}

Canvas PaintChat() {
    Canvas c = Tile();
    // A computer with a smiling face on its screen, holding a telephone handset to its side.
    // The case and its screen.
    c.Fill(6, 4, 30, 24, Silver);
    c.Frame(6, 4, 30, 24, Black);
    c.Bevel(7, 5, 28, 22, White, Grey);
    c.Fill(10, 7, 22, 16, Black);
    c.Fill(11, 8, 20, 14, Aqua);
    c.Plot(29, 9, White);
    c.Plot(29, 10, White);
    c.Plot(28, 9, White);
    // The face.
    c.Fill(16, 11, 2, 3, Black);
    c.Fill(24, 11, 2, 3, Black);
    c.Sprite(14, 16,
             {
                 "kk..........kk",
                 ".kk........kk.",
                 "..kkk....kkk..",
                 "....kkkkkk....",
             });
    c.Plot(8, 25, Lime);
    c.HLine(27, 31, 25, Grey);
    // Stand and keyboard.
    c.Fill(16, 28, 10, 2, Grey);
    c.HLine(16, 25, 28, Black);
    c.Fill(4, 31, 34, 5, Silver);
    c.Frame(4, 31, 34, 5, Black);
    for (int kx = 6; kx < 36; kx += 2) c.Plot(kx, 33, Grey);
    c.HLine(5, 36, 32, White);
    // The arm reaching out to the handset.
    c.Fill(36, 16, 5, 2, Black);
    // The handset, red, its ear and mouth pieces turned toward the screen.
    c.Sprite(
        41, 3,
        {
            "..kkkkkk...", ".krrrrrrk..", "krwrrrrrrk.", "krrrrrrrrk.", ".kkkkkrrrrk", ".....krrrrk", "......krrrk",
            "......krrrk", "......krrrk", "......krrrk", "......krrrk", "......krrrk", "......krrrk", "......krrrk",
            "......krrrk", "......krrrk", "......krrrk", "......krrrk", "......krrrk", ".....krrrrk", ".kkkkkrrrrk",
            "krrrrrrrrk.", "krrrrrrrrk.", ".kmmmmmmk..", "..kkkkkk...",
        });
    // The hand, in a white glove, closed round the handle.
    c.Sprite(39, 12,
             {
                 "..kkkkkk..",
                 ".kwwwwwwk.",
                 "kwwwwwwwsk",
                 "kwkwwwwwsk",
                 "kwwwwwwwsk",
                 "kwkwwwwwsk",
                 ".kwwwwwsk.",
                 "..kkkkkk..",
             });
    return c;
}

}  // namespace dw::paint
