// The clipboard of this desktop as the edit controls use it: one text, kept in the process.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dw::controls {

void SetClipboardText(std::string_view text);
// Nothing when no text has been put on the clipboard.
std::optional<std::string> ClipboardText();

}  // namespace dw::controls
