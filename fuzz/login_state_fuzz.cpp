// The workstation's login state (NWSHELL.DAT): any text is a state or nothing, and a state that
// is written and read again is the same state.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/netware/login_state.h"
#include "scratch_dir.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto state = dw::netware::ParseLoginState(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!state) return 0;
    const std::string path = dwfuzz::ScratchDir() + "/NWSHELL.DAT";
    std::string problem;
    if (!dw::netware::WriteLoginState(path, *state, &problem)) __builtin_trap();
    const auto again = dw::netware::ReadLoginState(path);
    if (!again || again->serverName != state->serverName || again->loginName != state->loginName ||
        again->server.address != state->server.address || again->server.port != state->server.port ||
        again->network != state->network || again->connection != state->connection || again->key != state->key) {
        __builtin_trap();
    }
    return 0;
}
