// The resource compiler's script reader (preprocessor, expressions, statements): any script
// compiles or ends with an RcError, within bounded time and memory.
#include <cstdint>
#include <string>
#include <string_view>

#include "diagnostics.h"
#include "scratch_dir.h"
#include "script_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = dwfuzz::ScratchDir() + "/script.rc";
    dwfuzz::WriteScratchFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
    try {
        (void)dw::rc::CompileScript(path);
    } catch (const dw::rc::RcError&) {
    }
    return 0;
}
