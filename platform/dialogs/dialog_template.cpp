/*
 * Turns the bytes of a dialog template into a DialogTemplate in one pass. ParseDialogTemplate
 * draws the fields from a TemplateReader whose position advances with each read, so the reads must
 * keep the order of the layout. A read past the end gives 0 and sets a flag that stays set, which
 * lets the fields be read without a test after each one. The flag is tested before each item and
 * once at the end.
 */
#include "platform/dialogs/dialog_template.h"

#include "win16/user.h"

namespace dw::dialogs {
namespace {

// Reads the template front to back; any read past the end marks the reader as failed.
class TemplateReader {
public:
    explicit TemplateReader(std::span<const unsigned char> bytes) : bytes_(bytes) {}

    bool failed() const { return failed_; }

    uint8_t byte() {
        if (pos_ >= bytes_.size()) {
            failed_ = true;
            return 0;
        }
        return bytes_[pos_++];
    }
    uint16_t word() {
        // The low byte is read in its own statement because C++ does not fix the order in which
        // the operands of | are evaluated. Bytes 0x34, 0x12 give 0x1234.
        const uint16_t lo = byte();
        return static_cast<uint16_t>(lo | (byte() << 8));
    }
    uint32_t dword() {
        const uint32_t lo = word();
        return lo | (static_cast<uint32_t>(word()) << 16);
    }
    std::string text() {
        std::string s;
        for (;;) {
            const uint8_t c = byte();
            if (c == 0 || failed_) return s;
            s.push_back(static_cast<char>(c));
        }
    }
    // A text, or 0xFF and a numeric id.
    void textOrId(std::string& text, std::optional<uint16_t>& id) {
        // The byte is only peeked at, so a text keeps its first character and 0xFF is consumed
        // just for an id.
        if (pos_ < bytes_.size() && bytes_[pos_] == 0xFF) {
            ++pos_;
            id = word();
        } else {
            text = this->text();
        }
    }

private:
    std::span<const unsigned char> bytes_;
    size_t pos_ = 0;
    bool failed_ = false;
};

}  // namespace

const char* PredefinedClassName(uint8_t classByte) {
    switch (classByte) {
    case 0x80: return "BUTTON";
    case 0x81: return "EDIT";
    case 0x82: return "STATIC";
    case 0x83: return "LISTBOX";
    case 0x84: return "SCROLLBAR";
    case 0x85: return "COMBOBOX";
    default: return nullptr;
    }
}

std::optional<DialogTemplate> ParseDialogTemplate(std::span<const unsigned char> bytes) {
    TemplateReader in(bytes);
    DialogTemplate dialog;
    dialog.style = in.dword();
    const int count = in.byte();
    // The cast restores the sign: 0xFFFF becomes -1, so positions left of or above the origin
    // survive.
    dialog.x = static_cast<int16_t>(in.word());
    dialog.y = static_cast<int16_t>(in.word());
    dialog.cx = static_cast<int16_t>(in.word());
    dialog.cy = static_cast<int16_t>(in.word());
    in.textOrId(dialog.menu, dialog.menuId);
    dialog.className = in.text();
    dialog.caption = in.text();
    if (dialog.style & DS_SETFONT) {
        dialog.pointSize = in.word();
        dialog.faceName = in.text();
    }
    for (int i = 0; i < count && !in.failed(); ++i) {
        DialogItemTemplate item;
        item.x = static_cast<int16_t>(in.word());
        item.y = static_cast<int16_t>(in.word());
        item.cx = static_cast<int16_t>(in.word());
        item.cy = static_cast<int16_t>(in.word());
        item.id = in.word();
        item.style = in.dword();
        const uint8_t first = in.byte();
        // The high bit marks a predefined class. 0x80 to 0x85 have names; a byte such as 0x86
        // rejects the whole template. A zero byte leaves the class name empty.
        if (first & 0x80) {
            const char* name = PredefinedClassName(first);
            if (!name) return std::nullopt;
            item.className = name;
        } else if (first != 0) {
            // Appended: string + string makes GCC 12 at -O3 warn of an overlap its inlined
            // copy cannot have.
            item.className.assign(1, static_cast<char>(first));
            item.className += in.text();
        }
        in.textOrId(item.text, item.textId);
        // One byte holds the length, so an item carries at most 255 bytes of creation data.
        const int extra = in.byte();
        for (int k = 0; k < extra; ++k) item.creationData.push_back(in.byte());
        dialog.items.push_back(std::move(item));
    }
    // The last item may have been filled partly with zeros, so a cut template is dropped whole.
    if (in.failed()) return std::nullopt;
    return dialog;
}

}  // namespace dw::dialogs
