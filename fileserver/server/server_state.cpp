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
#include "platform/kernel/regular_file.h"
#include "fileserver/server/accounts.h"

namespace dw::fileserver {

namespace {

constexpr size_t kMaxClearRequestsSize = 1 << 20;
constexpr size_t kMaxConnectionsSize = 16 << 20;
// The 64 hexadecimal digits of an older server's session key hash.
using KeyHashText = std::array<uint8_t, 32>;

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

std::optional<KeyPair> ServerState::loadOrMakeKeys(std::string* problem, bool* made) const {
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
    if (made) *made = true;
    return keys;
}

std::optional<std::vector<Connection>> ServerState::readConnections(std::string* problem) const {
    const std::string file = path(kConnectionsFile);
    std::vector<Connection> connections;
    const kernel::FileRead read = kernel::ReadRegularFile(file, kMaxConnectionsSize);
    if (read.status == kernel::FileReadStatus::Missing) return connections;
    if (!read.ok()) {
        *problem = read.problem;
        return std::nullopt;
    }
    std::istringstream in(read.contents);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty()) continue;
        auto fields = Fields(line);
        Connection connection;
        long long loginTime = 0;
        long long lastUse = 0;
        // An older server's line (7 or 8 fields, a hash of the session key in place of the key)
        // cannot check a request's MAC: that connection is not kept, and its workstation logs in
        // again.
        KeyHashText olderHash{};
        if ((fields.size() == 7 || fields.size() == 8) && kernel::ParseHexText(fields[6], olderHash)) continue;
        bool valid = fields.size() == 9 && ParseNumber(fields[0], &connection.number) && connection.number != 0 &&
                     ValidAccountName(fields[1]) && ParseNumber(fields[2], &connection.objectId) &&
                     kernel::ParseHexText(fields[3], connection.network) &&
                     kernel::ParseHexText(fields[4], connection.node) && ParseNumber(fields[5], &loginTime) &&
                     kernel::ParseHexText(fields[6], connection.key) && ParseNumber(fields[7], &lastUse) &&
                     ParseNumber(fields[8], &connection.counterFloor);
        if (!valid) {
            *problem = file + " line " + std::to_string(number) + " is not a connection of this server";
            return std::nullopt;
        }
        connection.loginName = std::string(fields[1]);
        connection.loginTime = static_cast<std::time_t>(loginTime);
        connection.lastUse = static_cast<std::time_t>(lastUse);
        connections.push_back(std::move(connection));
    }
    return connections;
}

namespace {

std::optional<KeyPair> KeyOfLine(std::string line) {
    std::array<uint8_t, 32> privateKey{};
    std::optional<KeyPair> keys;
    if (kernel::ParseHexText(line, privateKey)) keys = KeyPair::FromPrivateKey(privateKey);
    std::fill(line.begin(), line.end(), '\0');
    privateKey.fill(0);
    return keys;
}

}  // namespace

std::vector<KeyPair> ServerState::loadEarlierKeys() const {
    std::vector<KeyPair> keys;
    const kernel::FileRead read = kernel::ReadRegularFile(path(kEarlierKeysFile), 64 * 1024);
    std::istringstream in(read.contents);
    for (std::string line; std::getline(in, line) && keys.size() < kMaxEarlierKeys;) {
        if (auto pair = KeyOfLine(line)) keys.push_back(std::move(*pair));
        std::fill(line.begin(), line.end(), '\0');
    }
    return keys;
}

bool ServerState::makeNewKey(netware::PublicKey* made, netware::PublicKey* earlier, std::string* problem) const {
    const std::string keyFile = path(kServerKeyFile);
    FileLock lock(keyFile, problem);
    if (!lock.held()) return false;
    const kernel::FileRead current = kernel::ReadRegularFile(keyFile, 4096);
    std::string line = current.contents.substr(0, current.contents.find('\n'));
    auto today = current.ok() ? KeyOfLine(line) : std::nullopt;
    if (!today) {
        *problem = keyFile + " does not hold a usable key (the lost-key procedure of nwserver(8) applies)";
        return false;
    }
    // Earlier keys: today's first, then those kept before, at most kMaxEarlierKeys.
    const kernel::FileRead kept = kernel::ReadRegularFile(path(kEarlierKeysFile), 64 * 1024);
    std::string earlierText = line + "\n";
    std::istringstream in(kept.contents);
    size_t count = 1;
    for (std::string old; std::getline(in, old) && count < kMaxEarlierKeys; ++count) earlierText += old + "\n";
    auto fresh = KeyPair::Generate();
    auto privateKey = fresh ? fresh->privateKey() : std::nullopt;
    if (!privateKey) {
        *problem = "cannot make a key";
        return false;
    }
    std::string text = kernel::HexText(*privateKey) + "\n";
    privateKey->fill(0);
    // The earlier keys first: a key that is lost half-way must not be today's.
    bool saved =
        ReplaceSharedFile(path(kEarlierKeysFile), earlierText, problem) && ReplaceSharedFile(keyFile, text, problem);
    std::fill(text.begin(), text.end(), '\0');
    std::fill(earlierText.begin(), earlierText.end(), '\0');
    std::fill(line.begin(), line.end(), '\0');
    if (!saved) return false;
    *made = fresh->publicKey();
    *earlier = today->publicKey();
    return true;
}

bool ServerState::keyChangedSinceLastStart(const netware::PublicKey& key) const {
    const std::string file = path(kKeyFingerprintFile);
    const kernel::FileRead read = kernel::ReadRegularFile(file, 4096);
    const std::string now = KeyFingerprint(key);
    const bool changed = read.ok() && read.contents.substr(0, read.contents.find('\n')) != now;
    if (!read.ok() || changed) {
        std::string ignored;
        kernel::WriteFileAtomically(file, now + "\n", 0600, &ignored);
    }
    return changed;
}

bool ServerState::loadConnections(ConnectionTable* table, std::string* problem) const {
    auto connections = readConnections(problem);
    if (!connections) return false;
    for (const Connection& connection : *connections) {
        if (!table->restore(connection)) {
            *problem = path(kConnectionsFile) + ": connection " + std::to_string(connection.number) +
                       " is twice there or beyond the table's size";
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
             << static_cast<long long>(connection.loginTime) << ':' << kernel::HexText(connection.key) << ':'
             << static_cast<long long>(connection.lastUse) << ':' << connection.highestCounter() << '\n';
    }
    return kernel::WriteFileAtomically(path(kConnectionsFile), text.str(), 0600, problem);
}

LastLogins ServerState::loadLastLogins() const {
    LastLogins logins;
    std::ifstream in(path(kLastLoginsFile));
    for (std::string line; std::getline(in, line);) {
        const size_t colon = line.rfind(':');
        long long when = 0;
        if (colon == std::string::npos || !ValidAccountName(line.substr(0, colon)) ||
            !ParseNumber(std::string_view(line).substr(colon + 1), &when)) {
            continue;
        }
        logins[line.substr(0, colon)] = static_cast<std::time_t>(when);
    }
    return logins;
}

bool ServerState::saveLastLogins(const LastLogins& logins, std::string* problem) const {
    std::ostringstream text;
    for (const auto& [name, when] : logins) text << name << ':' << static_cast<long long>(when) << '\n';
    return kernel::WriteFileAtomically(path(kLastLoginsFile), text.str(), 0600, problem);
}

bool ServerState::requestClear(const ClearRequest& request, std::string* problem) const {
    const std::string file = path(kClearRequestsFile);
    FileLock lock(file, problem);
    if (!lock.held()) return false;
    const kernel::FileRead read = kernel::ReadRegularFile(file, kMaxClearRequestsSize);
    if (!read.ok() && read.status != kernel::FileReadStatus::Missing) {
        *problem = read.problem;
        return false;
    }
    std::string contents = read.ok() ? read.contents : "";
    if (!contents.empty() && contents.back() != '\n') contents += '\n';
    contents += request.connection ? "connection " + std::to_string(request.connection) : "account " + request.account;
    contents += '\n';
    return ReplaceSharedFile(file, contents, problem);
}

bool ServerState::clearRequested() const {
    struct stat info {};
    return ::stat(path(kClearRequestsFile).c_str(), &info) == 0 && info.st_size > 0;
}

std::vector<ClearRequest> ServerState::takeClearRequests(std::string* problem) const {
    std::vector<ClearRequest> requests;
    const std::string file = path(kClearRequestsFile);
    FileLock lock(file, problem, kServerLockWaitMs);
    if (!lock.held()) return requests;
    const kernel::FileRead read = kernel::ReadRegularFile(file, kMaxClearRequestsSize);
    if (!read.ok()) {
        if (read.status != kernel::FileReadStatus::Missing) *problem = read.problem;
        return requests;
    }
    std::istringstream in(read.contents);
    for (std::string kind, what; in >> kind >> what;) {
        ClearRequest request;
        if (kind == "connection" && ParseNumber(what, &request.connection) && request.connection != 0) {
            requests.push_back(request);
        } else if (kind == "account" && ValidAccountName(what)) {
            request.account = what;
            requests.push_back(request);
        }
    }
    if (!read.contents.empty()) ReplaceSharedFile(file, "", problem);
    return requests;
}

}  // namespace dw::fileserver
