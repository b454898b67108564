#include "fileserver/server/server_state.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/kernel/atomic_file.h"
#include "platform/kernel/hex_text.h"
#include "fileserver/server/accounts.h"

namespace dw::fileserver {

namespace {

template <typename Number>
bool ParseNumber(std::string_view text, Number* value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (size_t start = 0;;) {
        size_t colon = line.find(':', start);
        fields.push_back(line.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
        if (colon == std::string_view::npos) return fields;
        start = colon + 1;
    }
}

}  // namespace

std::string DefaultStateDirectory() {
    if (const char* state = std::getenv("STATE_DIRECTORY"); state && *state) {
        // systemd may give several folders, separated by colons: the first is this one's.
        std::string first = state;
        return first.substr(0, first.find(':'));
    }
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg) return std::string(xdg) + "/nwserver";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/state/nwserver";
    return "";
}

bool ServerState::prepare(std::string* problem) const {
    std::error_code error;
    std::filesystem::path folder(directory_);
    if (std::filesystem::is_directory(folder, error)) return true;
    if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), error);
    if (::mkdir(directory_.c_str(), 0700) != 0 && errno != EEXIST) {
        *problem = "cannot make the state folder " + directory_ + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

std::optional<KeyPair> ServerState::loadOrMakeKeys(std::string* problem) const {
    const std::string file = path(kServerKeyFile);
    std::ifstream in(file);
    if (in) {
        std::string line;
        std::getline(in, line);
        std::array<uint8_t, 32> privateKey{};
        std::optional<KeyPair> keys;
        if (kernel::ParseHexText(line, privateKey)) keys = KeyPair::FromPrivateKey(privateKey);
        std::fill(line.begin(), line.end(), '\0');
        privateKey.fill(0);
        if (!keys) *problem = file + " does not hold a usable key";
        return keys;
    }
    if (errno != ENOENT) {
        *problem = "cannot read " + file + ": " + std::strerror(errno);
        return std::nullopt;
    }
    auto keys = KeyPair::Generate();
    auto privateKey = keys ? keys->privateKey() : std::nullopt;
    if (!privateKey) {
        *problem = "cannot make the log-in key";
        return std::nullopt;
    }
    std::string text = kernel::HexText(*privateKey) + "\n";
    privateKey->fill(0);
    bool saved = kernel::WriteFileAtomically(file, text, 0600, problem);
    std::fill(text.begin(), text.end(), '\0');
    if (!saved) return std::nullopt;
    return keys;
}

bool ServerState::loadConnections(ConnectionTable* table, std::string* problem) const {
    const std::string file = path(kConnectionsFile);
    std::ifstream in(file);
    if (!in) {
        if (errno == ENOENT) return true;
        *problem = "cannot read " + file + ": " + std::strerror(errno);
        return false;
    }
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty()) continue;
        auto fields = Fields(line);
        Connection connection;
        long long loginTime = 0;
        bool valid = fields.size() == 7 && ParseNumber(fields[0], &connection.number) && ValidAccountName(fields[1]) &&
                     ParseNumber(fields[2], &connection.objectId) &&
                     kernel::ParseHexText(fields[3], connection.network) &&
                     kernel::ParseHexText(fields[4], connection.node) && ParseNumber(fields[5], &loginTime) &&
                     kernel::ParseHexText(fields[6], connection.keyHash);
        if (valid) {
            connection.loginName = std::string(fields[1]);
            connection.loginTime = static_cast<std::time_t>(loginTime);
            valid = table->restore(connection);
        }
        if (!valid) {
            *problem = file + " line " + std::to_string(number) + " is not a connection of this server";
            return false;
        }
    }
    return true;
}

bool ServerState::saveConnections(const ConnectionTable& table, std::string* problem) const {
    std::ostringstream text;
    for (const Connection& connection : table.all()) {
        text << connection.number << ':' << connection.loginName << ':' << connection.objectId << ':'
             << kernel::HexText(connection.network) << ':' << kernel::HexText(connection.node) << ':'
             << static_cast<long long>(connection.loginTime) << ':' << kernel::HexText(connection.keyHash) << '\n';
    }
    return kernel::WriteFileAtomically(path(kConnectionsFile), text.str(), 0600, problem);
}

}  // namespace dw::fileserver
