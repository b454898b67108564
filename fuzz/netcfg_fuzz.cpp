// NET.CFG as nwlogin and the saver read it: any text gives a configuration or a problem that
// says what is wrong, never a crash; [Shell] keys are read the same way.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ipx/net_config.h"
#include "platform/kernel/windows_directory.h"
#include "scratch_dir.h"
#include "win16/kernel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        dw::kernel::SetWindowsDirectory(dwfuzz::ScratchDir());
        return true;
    }();
    (void)ready;
    dwfuzz::WriteScratchFile(dwfuzz::ScratchDir() + "/" + dw::ipx::kNetCfgFile,
                             std::string_view(reinterpret_cast<const char*>(data), size));
    std::string problem;
    const auto config = dw::ipx::LoadIpxConfig(&problem);
    if (!config && problem.empty()) __builtin_trap();  // a refusal always says why
    char value[128];
    GetPrivateProfileString("Shell", "PreferredServer", "", value, sizeof value, dw::ipx::kNetCfgFile);
    GetPrivateProfileString("Shell", "ServerAddress", "", value, sizeof value, dw::ipx::kNetCfgFile);
    return 0;
}
