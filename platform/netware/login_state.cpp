/*
 * Turns the details of a login into a small text file and back, and finds and removes that file.
 * LoginStatePath gives the place, WriteLoginState puts the whole text there in one replacement,
 * and ReadLoginState loads it and leaves the judging to ParseLoginState. A state comes back
 * complete or not at all. No copy is kept here between calls, so each read shows the file as it is
 * then.
 */
#include "platform/netware/login_state.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <sstream>

#include "platform/kernel/atomic_file.h"
#include "platform/kernel/hex_text.h"
#include "platform/kernel/regular_file.h"
#include "win16/kernel.h"

namespace dw::netware {

namespace {

constexpr size_t kMaxStateSize = 4096;

}  // namespace

std::string LoginStatePath() {
    char directory[1024] = {};
    GetWindowsDirectory(directory, sizeof directory);
    std::string path = directory;
    // Adds a slash only when one is missing; an empty directory leaves the bare file name, a
    // relative path.
    if (!path.empty() && path.back() != '/') path += '/';
    return path + kLoginStateFile;
}

std::optional<LoginState> ReadLoginState(const std::string& path) {
    // Never a link: the state holds a session key, and nwlogin writes it as a file of its own.
    const kernel::FileRead read = kernel::ReadRegularFile(path, kMaxStateSize, kernel::LinkRule::Refuse);
    // A missing file just means that nobody is logged in, so it is not reported as a problem.
    if (read.status == kernel::FileReadStatus::Missing) return std::nullopt;
    if (!read.ok()) {
        kernel::ReportProblemOnce(read.problem);
        return std::nullopt;
    }
    return ParseLoginState(read.contents);
}

std::optional<LoginState> ParseLoginState(std::string_view text) {
    std::map<std::string, std::string> values;
    std::istringstream lines{std::string(text)};
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        // Splits at the first '=', so a value may contain more of them; when a key is repeated,
        // its last line wins.
        values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    LoginState state;
    state.serverName = values["Server"];
    state.loginName = values["LoginName"];
    auto address = ipx::ParseIpv4(values["ServerAddress"]);
    auto port = ipx::ParsePort(values["ServerPort"]);
    auto network = ipx::ParseNetworkNumber(values["Network"]);
    const std::string& connection = values["Connection"];
    auto [end, error] = std::from_chars(connection.data(), connection.data() + connection.size(), state.connection);
    // A key that had no line reads as an empty string and fails here. The number must use up its
    // whole text: "12x" stops at the x, 4294967296 overflows 32 bits, and 0 is refused.
    if (!ValidName(state.serverName) || !ValidName(state.loginName) || !address || !port || !network ||
        connection.empty() || error != std::errc() || end != connection.data() + connection.size() ||
        state.connection == 0 || !kernel::ParseHexText(values["SessionKey"], state.key)) {
        return std::nullopt;
    }
    state.server = {*address, *port};
    state.network = *network;
    return state;
}

bool WriteLoginState(const std::string& path, const LoginState& state, std::string* problem) {
    std::ostringstream text;
    text << "Server=" << state.serverName << "\n"
         << "ServerAddress=" << ipx::FormatIpv4(state.server.address) << "\n"
         << "ServerPort=" << state.server.port << "\n"
         << "Network=" << ipx::FormatNetworkNumber(state.network) << "\n"
         << "Connection=" << state.connection << "\n"
         << "LoginName=" << state.loginName << "\n"
         << "SessionKey=" << kernel::HexText(state.key) << "\n";

    return kernel::WriteFileAtomically(path, text.str(), 0600, problem);
}

// A file that was already gone counts as removed, so logging out twice succeeds.
bool RemoveLoginState(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

}  // namespace dw::netware
