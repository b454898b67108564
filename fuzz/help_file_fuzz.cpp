// The help file parser: any text gives topics whose context numbers can be looked up.
#include <cstdint>
#include <string_view>

#include "platform/help/help_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto file = dw::help::ParseHelpFile(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const dw::help::HelpTopic& topic : file.topics) {
        const dw::help::HelpTopic* found = file.topic(topic.context);
        if (!found || found->context != topic.context) __builtin_trap();
    }
    (void)file.firstTopic();
    return 0;
}
