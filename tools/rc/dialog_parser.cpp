/*
 * Parses a DIALOG statement from a token cursor into a DialogTemplate, which EncodeDialog later
 * turns into bytes. ParseDialog reads the rectangle, lets ParseOptions take the statements before
 * BEGIN, then looks up each control keyword in kKinds and hands the entry to ParseControl, whose
 * Shape decides the order of operands. The functions share one cursor and each leaves it just
 * after what it has read, so the order of calls is the grammar itself. Faults in the input are
 * thrown as RcError.
 */
#include "dialog_parser.h"

#include "win16/user.h"

namespace dw::rc {

namespace {

// Every control is a visible child; its keyword adds the rest.
constexpr uint32_t kControlBase = WS_CHILD | WS_VISIBLE;
// A dialog without a STYLE statement.
constexpr uint32_t kDialogDefault = WS_POPUP | WS_BORDER | WS_SYSMENU;

// The operand orders a control statement can have; ParseControl has one case for each.
enum class Shape {
    TextFirst,  // text, id, x, y, cx, cy [, style]
    NoText,     // id, x, y, cx, cy [, style]
    Icon,       // text, id, x, y [, cx, cy [, style]]
    Control,    // text, id, class, style, x, y, cx, cy
};

// What a keyword fixes in advance: its operand order, its window class as a predefined atom and
// its default style bits.
struct ControlKind {
    const char* keyword;
    Shape shape;
    uint8_t classAtom;
    uint32_t style;  // added to kControlBase
};

// The atoms must agree with those of PredefinedClassAtom. CONTROL has atom 0 because its class is
// an operand, filled in by ControlClass.
constexpr ControlKind kKinds[] = {
    {"LTEXT", Shape::TextFirst, 0x82, SS_LEFT | WS_GROUP},
    {"RTEXT", Shape::TextFirst, 0x82, SS_RIGHT | WS_GROUP},
    {"CTEXT", Shape::TextFirst, 0x82, SS_CENTER | WS_GROUP},
    {"ICON", Shape::Icon, 0x82, SS_ICON},
    {"PUSHBUTTON", Shape::TextFirst, 0x80, BS_PUSHBUTTON | WS_TABSTOP},
    {"DEFPUSHBUTTON", Shape::TextFirst, 0x80, BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"CHECKBOX", Shape::TextFirst, 0x80, BS_CHECKBOX | WS_TABSTOP},
    {"AUTOCHECKBOX", Shape::TextFirst, 0x80, BS_AUTOCHECKBOX | WS_TABSTOP},
    {"RADIOBUTTON", Shape::TextFirst, 0x80, BS_RADIOBUTTON | WS_TABSTOP},
    {"AUTORADIOBUTTON", Shape::TextFirst, 0x80, BS_AUTORADIOBUTTON},
    {"STATE3", Shape::TextFirst, 0x80, BS_3STATE | WS_TABSTOP},
    {"AUTO3STATE", Shape::TextFirst, 0x80, BS_AUTO3STATE | WS_TABSTOP},
    {"GROUPBOX", Shape::TextFirst, 0x80, BS_GROUPBOX},
    {"EDITTEXT", Shape::NoText, 0x81, ES_LEFT | WS_BORDER | WS_TABSTOP},
    {"LISTBOX", Shape::NoText, 0x83, LBS_NOTIFY | WS_BORDER},
    {"SCROLLBAR", Shape::NoText, 0x84, SBS_HORZ},
    {"CONTROL", Shape::Control, 0, 0},
};

// Reads an expression that must fit a signed 16-bit field; `what` names it in the error message.
int16_t Coordinate(TokenCursor& cursor, const char* what) {
    const Location where = cursor.Here();
    int64_t v = ParseExpression(cursor);
    // Only the low 32 bits count, read as signed: 0xFFFFFFFF becomes -1 and is accepted, while
    // 40000 is out of range.
    int32_t value = static_cast<int32_t>(static_cast<uint32_t>(v));
    if (value < -32768 || value > 32767) {
        throw RcError(where, std::string(what) + " " + std::to_string(value) + " does not fit in 16 bits");
    }
    return static_cast<int16_t>(value);
}

uint16_t ControlId(TokenCursor& cursor) {
    const Location where = cursor.Here();
    int32_t value = static_cast<int32_t>(static_cast<uint32_t>(ParseExpression(cursor)));
    // The range covers both the signed and the unsigned spelling of a 16-bit id: -2 and 65534 both
    // give 0xFFFE.
    if (value < -32768 || value > 65535) {
        throw RcError(where, "control id " + std::to_string(value) + " does not fit in 16 bits");
    }
    return static_cast<uint16_t>(value);  // -1 becomes 0xFFFF, as the dialog manager expects
}

// A control's text: a quoted string, a number (a resource id, for icons) or a bare name.
NameOrOrdinal ControlText(TokenCursor& cursor) {
    if (cursor.AtEnd()) cursor.Fail("expected the control's text");
    NameOrOrdinal text;
    const Token& t = cursor.Peek();
    if (t.kind == TokenKind::String) {
        text.text = cursor.ExpectString("for the control's text");
    } else if (t.kind == TokenKind::Identifier) {
        // A bare name is stored as text and not evaluated here.
        text.text = cursor.Next().text;
    } else if (StartsExpression(cursor)) {
        // Taken before parsing, which moves the cursor on, so that the error points at the number
        // itself.
        const Location where = t.where;
        int64_t value = ParseExpression(cursor);
        // Unlike a control id, a resource id may not be negative. An ICON whose text is 1 gets
        // ordinal 1, which EncodeDialog writes as FF 01 00.
        if (value < 0 || value > 0xFFFF) throw RcError(where, "resource id out of range");
        text.ordinal = static_cast<uint16_t>(value);
    } else {
        cursor.Fail("expected the control's text");
    }
    return text;
}

// Sets either the atom or the name: "Button" gives atom 0x80 and leaves className alone, while an
// unknown class is kept by name with atom 0, the value that tells EncodeDialog to write the name.
// Numbers are not accepted as a class.
void ControlClass(TokenCursor& cursor, DialogItem& item) {
    if (cursor.AtEnd()) cursor.Fail("expected a control class");
    const Token& t = cursor.Peek();
    if (t.kind != TokenKind::String && t.kind != TokenKind::Identifier) cursor.Fail("expected a control class");
    std::string name = t.kind == TokenKind::String ? cursor.ExpectString("") : cursor.Next().text;
    if (name.empty()) throw RcError(t.where, "empty control class name");
    item.classAtom = PredefinedClassAtom(name);
    if (item.classAtom == 0) item.className = name;
}

void Rectangle(TokenCursor& cursor, DialogItem& item) {
    item.x = Coordinate(cursor, "x");
    cursor.ExpectPunct(",", "after x");
    item.y = Coordinate(cursor, "y");
    cursor.ExpectPunct(",", "after y");
    item.cx = Coordinate(cursor, "width");
    cursor.ExpectPunct(",", "after the width");
    item.cy = Coordinate(cursor, "height");
}

DialogItem ParseControl(TokenCursor& cursor, const ControlKind& kind) {
    DialogItem item;
    // The keyword has already been consumed, so this is the place of the first operand;
    // EncodeDialog reports faults in the item's texts there.
    item.where = cursor.Here();
    item.classAtom = kind.classAtom;
    // The default style is in place before the operands are read, so it stands when the optional
    // style is left out, and it is passed to ParseStyle when one is given.
    item.style = kControlBase | kind.style;
    switch (kind.shape) {
    case Shape::TextFirst:
        item.text = ControlText(cursor);
        cursor.ExpectPunct(",", "after the control's text");
        item.id = ControlId(cursor);
        cursor.ExpectPunct(",", "after the control id");
        Rectangle(cursor, item);
        if (cursor.AcceptPunct(",")) item.style = ParseStyle(cursor, item.style);
        break;
    case Shape::NoText:
        item.id = ControlId(cursor);
        cursor.ExpectPunct(",", "after the control id");
        Rectangle(cursor, item);
        if (cursor.AcceptPunct(",")) item.style = ParseStyle(cursor, item.style);
        break;
    // The size is optional, but a style can only follow a size: "ICON 1, 100, 8, 8" may end after
    // y, while a comma there makes both width and height mandatory. Without them, cx and cy keep
    // the values a new DialogItem has.
    case Shape::Icon:
        item.text = ControlText(cursor);
        cursor.ExpectPunct(",", "after the icon's name");
        item.id = ControlId(cursor);
        cursor.ExpectPunct(",", "after the control id");
        item.x = Coordinate(cursor, "x");
        cursor.ExpectPunct(",", "after x");
        item.y = Coordinate(cursor, "y");
        if (cursor.AcceptPunct(",")) {
            item.cx = Coordinate(cursor, "width");
            cursor.ExpectPunct(",", "after the width");
            item.cy = Coordinate(cursor, "height");
            if (cursor.AcceptPunct(",")) item.style = ParseStyle(cursor, item.style);
        }
        break;
    // The only shape where the style is mandatory and comes before the rectangle.
    case Shape::Control:
        item.text = ControlText(cursor);
        cursor.ExpectPunct(",", "after the control's text");
        item.id = ControlId(cursor);
        cursor.ExpectPunct(",", "after the control id");
        ControlClass(cursor, item);
        cursor.ExpectPunct(",", "after the control class");
        item.style = ParseStyle(cursor, item.style);
        cursor.ExpectPunct(",", "after the style");
        Rectangle(cursor, item);
        break;
    }
    return item;
}

// The statements between the header and BEGIN.
void ParseOptions(TokenCursor& cursor, DialogTemplate& dialog) {
    // CAPTION and FONT are only noted here and turned into style bits after the loop, so a STYLE
    // statement that follows them cannot wipe those bits out.
    bool hasCaption = false, hasFont = false;
    uint32_t style = kDialogDefault;
    for (;;) {
        // End of input also ends the loop without an error; ParseDialog then reports the missing
        // BEGIN.
        if (cursor.AtEnd() || cursor.PeekKeyword("BEGIN") || cursor.PeekPunct("{")) break;
        const Token keyword = cursor.Next();
        if (keyword.IsKeyword("STYLE")) {
            // Starts from 0, so a STYLE statement replaces kDialogDefault entirely, and the last
            // of several wins.
            style = ParseStyle(cursor, 0);
        } else if (keyword.IsKeyword("CAPTION")) {
            dialog.caption = cursor.ExpectString("after CAPTION");
            hasCaption = true;
        } else if (keyword.IsKeyword("FONT")) {
            const Location where = cursor.Here();
            int64_t points = ParseExpression(cursor);
            // Tested on the 64-bit value, before the cast to 16 bits could hide an excess.
            if (points < 1 || points > 0x7FFF) throw RcError(where, "font size out of range");
            dialog.pointSize = static_cast<uint16_t>(points);
            cursor.ExpectPunct(",", "after the font size");
            dialog.faceName = cursor.ExpectString("for the font name");
            hasFont = true;
        } else if (keyword.IsKeyword("CLASS")) {
            dialog.className = cursor.ExpectString("after CLASS");
        } else if (keyword.IsKeyword("MENU")) {
            // A menu takes the same forms as a control's text: a string, a bare name or a number
            // from 0 to 65535.
            dialog.menu = ControlText(cursor);
        } else {
            throw RcError(keyword.where, "unknown dialog statement '" + keyword.spelling + "'");
        }
    }
    dialog.style = style;
    if (hasCaption) dialog.style |= WS_CAPTION;
    // The bit must match the presence of FONT, even if STYLE says otherwise, because EncodeDialog
    // writes the point size and face name exactly when it is set.
    if (hasFont) dialog.style |= DS_SETFONT;
    else dialog.style &= ~static_cast<uint32_t>(DS_SETFONT);  // no font data follows
}

}  // namespace

DialogTemplate ParseDialog(TokenCursor& cursor, const Location& where) {
    DialogTemplate dialog;
    dialog.where = where;
    dialog.x = Coordinate(cursor, "x");
    cursor.ExpectPunct(",", "after x");
    dialog.y = Coordinate(cursor, "y");
    cursor.ExpectPunct(",", "after y");
    dialog.cx = Coordinate(cursor, "width");
    cursor.ExpectPunct(",", "after the width");
    dialog.cy = Coordinate(cursor, "height");
    ParseOptions(cursor, dialog);

    // The opening token decides the closing one: after { only } ends the list, and an END there is
    // reported as an unknown control statement.
    const bool brace = cursor.PeekPunct("{");
    if (!brace && !cursor.PeekKeyword("BEGIN")) cursor.Fail("expected BEGIN or { to start the controls");
    cursor.Next();
    for (;;) {
        // Tested before anything else, so a dialog without controls is valid.
        if (brace ? cursor.AcceptPunct("}") : cursor.AcceptKeyword("END")) break;
        if (cursor.AtEnd()) cursor.Fail(brace ? "expected '}'" : "expected END");
        const Token keyword = cursor.Peek();
        const ControlKind* kind = nullptr;
        for (const ControlKind& k : kKinds) {
            if (keyword.IsKeyword(k.keyword)) kind = &k;
        }
        if (kind == nullptr) {
            throw RcError(keyword.where, "unknown control statement '" + keyword.spelling + "'");
        }
        // The keyword is consumed only once it is known; ParseControl expects the cursor at the
        // first operand.
        cursor.Next();
        dialog.items.push_back(ParseControl(cursor, *kind));
    }
    return dialog;
}

}  // namespace dw::rc
