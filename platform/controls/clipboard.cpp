#include "platform/controls/clipboard.h"

namespace dw::controls {
namespace {

std::optional<std::string>& Contents()
{
    static auto* contents = new std::optional<std::string>;
    return *contents;
}

}  // namespace

void SetClipboardText(std::string_view text)
{
    Contents() = std::string(text);
}

std::optional<std::string> ClipboardText()
{
    return Contents();
}

void ClearClipboard()
{
    Contents().reset();
}

}  // namespace dw::controls
