// The saver's frame as GDI sees it: two memory DCs and a window-sized bitmap made, filled,
// drawn into and deleted every frame, then one transfer to the window.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "platform/gdi/draw_target.h"
#include "platform/video/surface.h"
#include "win16.h"

namespace {

// Keeps what outlives a frame, so that frame() pays only for the objects it makes itself. The
// window DC is made from the address of the member surface and the destructor deletes the handles,
// so a Scene has to stay where it was built.
struct Scene {
    int width;
    int height;
    // Outlives windowDc, which points at it: members are destroyed only after the destructor's
    // body has run.
    dw::video::Surface window;
    HDC windowDc;
    HBITMAP picture;
    HBITMAP balloon;
    HFONT labelFont;

    Scene(int w, int h) : width(w), height(h), window(w, h) {
        dw::gdi::DrawTarget target;
        target.window = 0x0100;
        target.surface = &window;
        target.clip = RECT{0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)};
        windowDc = dw::gdi::CreateWindowDC(target);
        picture = CreateCompatibleBitmap(windowDc, 58, 58);
        balloon = CreateCompatibleBitmap(windowDc, 200, 20);
        LOGFONT lf{};
        lf.lfHeight = 12;
        lf.lfWeight = FW_NORMAL;
        lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
        std::strcpy(lf.lfFaceName, "MS Sans Serif");
        labelFont = CreateFontIndirect(&lf);
    }
    ~Scene() {
        DeleteObject(labelFont);
        DeleteObject(balloon);
        DeleteObject(picture);
        dw::gdi::DeleteWindowDC(windowDc);
    }

    // Width and height must exceed 58 when icons are drawn, since the positions are taken modulo
    // the room left beside a picture.
    void frame(int icons) {
        HDC a = CreateCompatibleDC(windowDc);
        // Made from the window's DC, because a new memory DC holds a monochrome bitmap and a
        // bitmap compatible with that would be monochrome too.
        HBITMAP bitmap = CreateCompatibleBitmap(windowDc, width, height);
        HDC b = CreateCompatibleDC(windowDc);
        HGDIOBJ former = SelectObject(a, bitmap);
        RECT all{0, 0, static_cast<int16_t>(width), static_cast<int16_t>(height)};
        FillRect(a, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        for (int i = 0; i < icons; ++i) {
            // Spreads the pictures repeatably and keeps them whole inside the frame: at 640x480,
            // icon 7 lands at 679 % 582 = 97 and 427 % 422 = 5.
            const int x = (i * 97) % (width - 58), y = (i * 61) % (height - 58);
            HGDIOBJ old = SelectObject(b, picture);
            BitBlt(a, x, y, 58, 58, b, 0, 0, SRCCOPY);
            SelectObject(b, old);
            if (i % 4 == 0) {
                old = SelectObject(b, balloon);
                // 71 centres the balloon on the picture (200 / 2 - 58 / 2). Icon 0 is at x = 0, so
                // its balloon starts at -71 and is clipped.
                BitBlt(a, x - 71, y + 10, 200, 20, b, 0, 0, SRCCOPY);
                SelectObject(b, old);
            }
            HGDIOBJ oldFont = SelectObject(a, labelFont);
            SetTextColor(a, RGB(0, 0, 0));
            SetBkMode(a, TRANSPARENT);
            RECT label{static_cast<int16_t>(x + 4), static_cast<int16_t>(y + 41), static_cast<int16_t>(x + 53),
                       static_cast<int16_t>(y + 54)};
            DrawText(a, "someone (12)", -1, &label, DT_SINGLELINE | DT_VCENTER);
            SelectObject(a, oldFont);
        }
        BitBlt(windowDc, 0, 0, width, height, a, 0, 0, SRCCOPY);
        // A bitmap still selected into a DC cannot be deleted, so the former one goes back first,
        // and only after the transfer has read the frame.
        SelectObject(a, former);
        DeleteDC(b);
        DeleteObject(bitmap);
        DeleteDC(a);
    }
};

void BM_ComposeFrame(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const int icons = static_cast<int>(state.range(2));
    for (auto _ : state) scene.frame(icons);
    // An item is a whole frame, whatever the number of icons.
    state.SetItemsProcessed(state.iterations());
}
// Arguments are width, height and icons; zero icons leaves the fixed cost of setup, fill and
// transfer.
BENCHMARK(BM_ComposeFrame)
    ->Args({640, 480, 0})
    ->Args({640, 480, 20})
    ->Args({1920, 1080, 50})
    ->Unit(benchmark::kMicrosecond);

void BM_BitBltFullFrame(benchmark::State& state) {
    Scene scene(1920, 1080);
    HDC a = CreateCompatibleDC(scene.windowDc);
    HBITMAP bitmap = CreateCompatibleBitmap(scene.windowDc, 1920, 1080);
    HGDIOBJ former = SelectObject(a, bitmap);
    for (auto _ : state) BitBlt(scene.windowDc, 0, 0, 1920, 1080, a, 0, 0, SRCCOPY);
    // Four bytes a pixel, 8,294,400 bytes a transfer.
    state.SetBytesProcessed(state.iterations() * 1920 * 1080 * 4);
    SelectObject(a, former);
    DeleteObject(bitmap);
    DeleteDC(a);
}
BENCHMARK(BM_BitBltFullFrame)->Unit(benchmark::kMicrosecond);

void BM_DrawTextDialogLine(benchmark::State& state) {
    Scene scene(400, 100);
    LOGFONT lf{};
    // Negative asks for a character height of 11, where the positive height in Scene is that of
    // the whole cell.
    lf.lfHeight = -11;
    std::strcpy(lf.lfFaceName, "MS Sans Serif");
    HFONT font = CreateFontIndirect(&lf);
    HGDIOBJ old = SelectObject(scene.windowDc, font);
    RECT r{0, 0, 400, 100};
    for (auto _ : state) {
        DrawText(scene.windowDc,
                 "The screen saver you are using is password protected.  You must type in the "
                 "screen saver password to turn off the screen saver.",
                 -1, &r, DT_WORDBREAK);
    }
    SelectObject(scene.windowDc, old);
    DeleteObject(font);
}
BENCHMARK(BM_DrawTextDialogLine)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
