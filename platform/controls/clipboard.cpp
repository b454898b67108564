/*
 * Keeps the clipboard text in a table of the current State(), looked up again on each call;
 * setting a text replaces the previous one.
 */
#include "platform/controls/clipboard.h"

#include "platform/controls/controls_state.h"

namespace dw::controls {
namespace {

struct Clipboard {
    std::optional<std::string> text;
};

std::optional<std::string>& Contents() { return State().table<Clipboard>().text; }

}  // namespace

void SetClipboardText(std::string_view text) { Contents() = std::string(text); }

std::optional<std::string> ClipboardText() { return Contents(); }

}  // namespace dw::controls
