// The DIALOG statement: its header, its optional statements (STYLE, CAPTION, FONT, CLASS,
// MENU) and its controls, with the default styles the resource compiler gives each kind.
#pragma once

#include "dialog_template.h"
#include "token_cursor.h"

namespace dw::rc {

// Parses from just after the DIALOG keyword (and its load options) to the closing END.
DialogTemplate ParseDialog(TokenCursor& cursor, const Location& where);

}  // namespace dw::rc
