/*
 * Packs a DialogTemplate into the byte layout of a 16-bit dialog resource: a header, font data if
 * the style asks for it, then the controls one after another. EncodeDialog sets the order of the
 * fields, and ByteWriter appends them without padding, least significant byte first, so changing
 * the order of the calls changes the format. Values that do not fit the layout are thrown as
 * RcError.
 */
#include "dialog_template.h"

#include "resources.h"
#include "win16/user.h"

namespace dw::rc {

namespace {

class ByteWriter {
public:
    void Byte(uint8_t b) { out_.push_back(b); }
    void Word(uint16_t w) {
        Byte(static_cast<uint8_t>(w & 0xFF));
        Byte(static_cast<uint8_t>(w >> 8));
    }
    // Low word first: 0x80C80000 is written as 00 00 C8 80.
    void Dword(uint32_t d) {
        Word(static_cast<uint16_t>(d & 0xFFFF));
        Word(static_cast<uint16_t>(d >> 16));
    }
    void Text(const std::string& s, const Location& where, const char* what) {
        // Texts are stored without a length, so a zero inside one would end it early and shift
        // every field after it.
        if (s.find('\0') != std::string::npos) {
            throw RcError(where, std::string("the ") + what + " may not contain a zero byte");
        }
        for (char c : s) Byte(static_cast<uint8_t>(c));
        Byte(0);
    }
    // A leading 0xFF marks a number: ordinal 0x0102 becomes FF 02 01. With no ordinal and an empty
    // text, a single zero byte is written.
    void NameOrId(const NameOrOrdinal& n, const Location& where, const char* what) {
        if (n.ordinal) {
            Byte(0xFF);
            Word(*n.ordinal);
        } else {
            Text(n.text, where, what);
        }
    }
    // Moves the buffer out, so this must be the last call on the writer.
    std::vector<unsigned char> Take() { return std::move(out_); }

private:
    std::vector<unsigned char> out_;
};

}  // namespace

// Matches without regard to case. A result of 0 means the class has no atom and must be written by
// name.
uint8_t PredefinedClassAtom(const std::string& className) {
    const std::string upper = UpperName(className);
    if (upper == "BUTTON") return 0x80;
    if (upper == "EDIT") return 0x81;
    if (upper == "STATIC") return 0x82;
    if (upper == "LISTBOX") return 0x83;
    if (upper == "SCROLLBAR") return 0x84;
    if (upper == "COMBOBOX") return 0x85;
    return 0;
}

std::vector<unsigned char> EncodeDialog(const DialogTemplate& dialog) {
    // The count is stored in one byte, so 256 controls would be written as 0.
    if (dialog.items.size() > 255) {
        throw RcError(dialog.where,
                      "a dialog holds at most 255 controls, this one has " + std::to_string(dialog.items.size()));
    }
    ByteWriter w;
    w.Dword(dialog.style);
    w.Byte(static_cast<uint8_t>(dialog.items.size()));
    w.Word(static_cast<uint16_t>(dialog.x));
    w.Word(static_cast<uint16_t>(dialog.y));
    w.Word(static_cast<uint16_t>(dialog.cx));
    w.Word(static_cast<uint16_t>(dialog.cy));
    w.NameOrId(dialog.menu, dialog.where, "menu name");
    w.Text(dialog.className, dialog.where, "class name");
    w.Text(dialog.caption, dialog.where, "caption");
    // This bit tells a reader whether font data follows, so both must depend on the same test.
    if (dialog.style & DS_SETFONT) {
        w.Word(dialog.pointSize);
        w.Text(dialog.faceName, dialog.where, "font name");
    }
    for (const DialogItem& item : dialog.items) {
        w.Word(static_cast<uint16_t>(item.x));
        w.Word(static_cast<uint16_t>(item.y));
        w.Word(static_cast<uint16_t>(item.cx));
        w.Word(static_cast<uint16_t>(item.cy));
        w.Word(item.id);
        w.Dword(item.style);
        // The atoms are all 0x80 or above, which sets them apart from the first byte of an ASCII
        // class name.
        if (item.classAtom != 0) {
            w.Byte(item.classAtom);
        } else {
            w.Text(item.className, item.where, "class name");
        }
        w.NameOrId(item.text, item.where, "control text");
        // Each control closes with this zero byte, in addition to the terminator of its text; the
        // next control follows directly.
        w.Byte(0);
    }
    return w.Take();
}

}  // namespace dw::rc
