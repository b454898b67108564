// dwpaint: paints the program's pictures and writes them into a folder as .bmp and .ico
// files. Run by hand when a picture changes:  dwpaint resources/
#include <filesystem>
#include <iostream>

#include "image_files.h"
#include "pictures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: dwpaint <output folder>\n";
        return 2;
    }
    using namespace dw::paint;
    const std::filesystem::path dir = argv[1];
    try {
        WriteBitmapFile(dir / "carddata.bmp", PaintCardData());
        WriteBitmapFile(dir / "notes.bmp", PaintNotes());
        WriteBitmapFile(dir / "phone.bmp", PaintPhone());
        WriteBitmapFile(dir / "chat.bmp", PaintChat());
        WriteBitmapFile(dir / "note.bmp", PaintNote());
        WriteBitmapFile(dir / "infowindow.bmp", PaintInfoWindow());
        WriteBitmapFile(dir / "advertise.bmp", PaintAdvertise());
        WriteBitmapFile(dir / "checkkit.bmp", PaintCheckKit());
        std::vector<bool> mask;
        const Canvas icon = PaintIcon(mask);
        WriteIconFile(dir / "driftwhorl.ico", icon, mask);
    } catch (const std::exception& e) {
        std::cerr << "dwpaint: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
