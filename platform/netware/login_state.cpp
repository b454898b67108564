#include "netware/login_state.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <map>
#include <sstream>

#include "win16/kernel.h"

namespace dw::netware {

namespace {

constexpr size_t kMaxStateSize = 4096;

std::string Hex(std::span<const uint8_t> bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

bool FromHex(std::string_view text, std::span<uint8_t> bytes) {
    if (text.size() != bytes.size() * 2) return false;
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned value = 0;
        auto [end, error] = std::from_chars(text.data() + 2 * i, text.data() + 2 * i + 2, value, 16);
        if (error != std::errc() || end != text.data() + 2 * i + 2) return false;
        bytes[i] = static_cast<uint8_t>(value);
    }
    return true;
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

std::string DirectoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

}  // namespace

std::string LoginStatePath() {
    char directory[1024] = {};
    GetWindowsDirectory(directory, sizeof directory);
    std::string path = directory;
    if (!path.empty() && path.back() != '/') path += '/';
    return path + kLoginStateFile;
}

std::optional<LoginState> ReadLoginState(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return std::nullopt;
    std::string text(kMaxStateSize + 1, '\0');
    size_t size = 0;
    while (size < text.size()) {
        ssize_t got = ::read(fd, text.data() + size, text.size() - size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        size += static_cast<size_t>(got);
    }
    ::close(fd);
    if (size > kMaxStateSize) return std::nullopt;
    text.resize(size);

    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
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
    if (!ValidName(state.serverName) || !ValidName(state.loginName) || !address || !port || !network ||
        connection.empty() || error != std::errc() || end != connection.data() + connection.size() ||
        state.connection == 0 || !FromHex(values["SessionKey"], state.key)) {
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
         << "SessionKey=" << Hex(state.key) << "\n";

    std::string temporary = path + ".XXXXXX";
    int fd = ::mkstemp(temporary.data());   // created with mode 0600
    if (fd < 0) {
        *problem = "cannot create a file in " + DirectoryOf(path) + ": " + std::strerror(errno);
        return false;
    }
    bool written = ::fchmod(fd, 0600) == 0 && WriteAll(fd, text.str()) && ::fsync(fd) == 0;
    int error = errno;
    written = (::close(fd) == 0) && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        if (written) error = errno;
        ::unlink(temporary.c_str());
        *problem = "cannot write " + path + ": " + std::strerror(error);
        return false;
    }
    int directory = ::open(DirectoryOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        ::fsync(directory);
        ::close(directory);
    }
    return true;
}

bool RemoveLoginState(const std::string& path) { return ::unlink(path.c_str()) == 0 || errno == ENOENT; }

}  // namespace dw::netware
