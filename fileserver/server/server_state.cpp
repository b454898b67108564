/*
 * Keeps a server's lasting state as small text files in one folder and reads it back with checks
 * on owner, mode and size. ServerState holds just the folder's path, so each load goes to the disk
 * again and each save replaces a whole file. prepare comes first, since it makes and checks the
 * folder that the other methods work in. Loads go through read, which turns a file that fails the
 * checks into an unreadable one with empty contents. A key change and the clear requests are a
 * read followed by a rewrite, so they hold a file lock across both steps.
 */
#include "fileserver/server/server_state.h"

#include <sys/stat.h>

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "platform/kernel/atomic_file.h"
#include "platform/kernel/hex_text.h"
#include "platform/kernel/regular_file.h"
#include "fileserver/server/accounts.h"

namespace dw::fileserver {

namespace {

// The size limits are given to read, one for each kind of file, so that an overgrown file cannot
// fill the memory. This one is 1 MiB (1 << 20), the limits for connections and last log-ins are 16
// MiB.
constexpr size_t kMaxClearRequestsSize = 1 << 20;
constexpr size_t kMaxConnectionsSize = 16 << 20;
// The 64 hexadecimal digits of an older server's session key hash.
using KeyHashText = std::array<uint8_t, 32>;
constexpr size_t kMaxKeyFileSize = 4096;
constexpr size_t kMaxEarlierKeysSize = 64 * 1024;
constexpr size_t kMaxLastLoginsSize = 16 << 20;

// The mask keeps the permission, set-id and sticky bits and drops the file type: a regular file's
// 0100644 becomes "0644". Four digits and the final null fit the buffer.
std::string ModeText(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Whether `info` (of `what`, for the message) is fit to be trusted: owned by `owner` (or by
// root, who can replace it anyway) and writable by nobody else; with `secret`, readable by nobody
// else either.
bool Trusted(const struct stat& info, const std::string& what, uid_t owner, bool secret, std::string* problem) {
    // Root's files pass even when the server runs as another user, so an admin may put a file in
    // place by hand.
    if (info.st_uid != owner && info.st_uid != 0) {
        *problem = what + " belongs to user " + std::to_string(info.st_uid) + ", not to the server's user " +
                   std::to_string(owner) + "; it is not used";
        return false;
    }
    if (info.st_mode & (S_IWGRP | S_IWOTH)) {
        *problem = what + " is writable by others (mode " + ModeText(info.st_mode) + "); it is not used";
        return false;
    }
    // Any bit for group or others counts here, not just reading: 0600 passes, 0640 does not.
    // Without `secret`, 0640 passes, as the check above looks at write bits alone.
    if (secret && (info.st_mode & (S_IRWXG | S_IRWXO))) {
        *problem = what + " is open to others (mode " + ModeText(info.st_mode) + "); it is not used";
        return false;
    }
    return true;
}

}  // namespace

// The server's user: the state folder's owner when root asks (an admin's command beside the
// service), else this process's.
uid_t ServerState::owner() const {
    // Without this, root running an admin command would compare the files with uid 0 and refuse
    // those of the service's own user. If the folder cannot be looked at, the process's user
    // stands.
    const uid_t self = ::geteuid();
    struct stat info {};
    if (self == 0 && ::stat(directory_.c_str(), &info) == 0) return info.st_uid;
    return self;
}

kernel::FileRead ServerState::read(const char* file, size_t limit, bool secret) const {
    const std::string name = path(file);
    kernel::FileRead result = kernel::ReadRegularFile(name, limit, kernel::LinkRule::Refuse);
    if (!result.ok()) return result;
    // Checked after the read: in a folder only the server's user can write, nobody swaps it.
    struct stat info {};
    std::string problem;
    // lstat looks at the name itself and not at a link's target. `problem` stays empty when lstat
    // fails, which is how the message below picks between errno and the refusal.
    if (::lstat(name.c_str(), &info) != 0 || !Trusted(info, name, owner(), secret, &problem)) {
        // The bytes may be a private key: clear() alone would set the length to zero and leave
        // them in the buffer. Callers that look just at the contents then see an empty file.
        std::fill(result.contents.begin(), result.contents.end(), '\0');
        result.contents.clear();
        result.status = kernel::FileReadStatus::Unreadable;
        result.problem = problem.empty() ? "cannot read " + name + ": " + std::strerror(errno) : problem;
    }
    return result;
}

namespace {

// The whole text must be the number: "12" passes, while "", "12x", "+5" and a value too large for
// Number fail. On failure *value may already be changed ("12x" leaves 12), so callers must drop
// it.
template <typename Number>
bool ParseNumber(std::string_view text, Number* value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// Splits at each colon and keeps empty fields: "a::b" gives three, an empty line gives one. The
// views point into the caller's line and are valid just until that line changes.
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
    // In all three cases a variable that is set but empty counts as unset, and the next one is
    // tried.
    if (const char* state = std::getenv("STATE_DIRECTORY"); state && *state) {
        // systemd may give several folders, separated by colons: the first is this one's.
        std::string first = state;
        // "/var/lib/a:/var/lib/b" gives "/var/lib/a"; without a colon, find returns npos and the
        // whole text is taken.
        return first.substr(0, first.find(':'));
    }
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg) return std::string(xdg) + "/nwserver";
    if (const char* home = std::getenv("HOME"); home && *home) return std::string(home) + "/.local/state/nwserver";
    return "";
}

bool ServerState::prepare(std::string* problem) const {
    struct stat info {};
    // lstat, so that a link is seen as a link and its own owner can be checked before it is
    // followed.
    if (::lstat(directory_.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            *problem = "cannot use the state folder " + directory_ + ": " + std::strerror(errno);
            return false;
        }
        // A failure to make the parents is not reported here: mkdir then fails too and gives the
        // reason. The folder itself is left to mkdir, which sets its mode at creation, with no
        // moment of wider access.
        std::error_code error;
        std::filesystem::path folder(directory_);
        if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), error);
        if (::mkdir(directory_.c_str(), 0700) != 0 && errno != EEXIST) {
            *problem = "cannot make the state folder " + directory_ + ": " + std::strerror(errno);
            return false;
        }
        // Made now, or by someone else in between: checked as any folder found.
        if (::lstat(directory_.c_str(), &info) != 0) {
            *problem = "cannot use the state folder " + directory_ + ": " + std::strerror(errno);
            return false;
        }
    }
    const uid_t self = ::geteuid();
    const std::string what = "the state folder " + directory_;
    if (S_ISLNK(info.st_mode)) {
        // A link the server's user or root made (systemd's for a dynamic user) leads to the
        // folder; anyone else's could lead anywhere.
        if (info.st_uid != self && info.st_uid != 0) {
            *problem = what + " is a link of user " + std::to_string(info.st_uid) + "; it is not followed";
            return false;
        }
        // From here on `info` describes the link's target, so the checks below judge the real
        // folder and not the link.
        if (::stat(directory_.c_str(), &info) != 0) {
            *problem = "cannot use " + what + ": " + std::strerror(errno);
            return false;
        }
    }
    if (!S_ISDIR(info.st_mode)) {
        *problem =
            what + " is " + (S_ISREG(info.st_mode) ? "a file" : kernel::FileKindName(info.st_mode)) + ", not a folder";
        return false;
    }
    // Stricter than Trusted, which would accept root's folder: the server must own the folder to
    // write in it. Root itself passes just with a folder of its own.
    if (info.st_uid != self) {
        *problem = what + " belongs to user " + std::to_string(info.st_uid) + ", not to the server's user " +
                   std::to_string(self) + "; it is not used";
        return false;
    }
    // The folder may be readable by others, as each secret file has its own mode: 0755 passes,
    // 0775 does not.
    return Trusted(info, what, self, false, problem);
}

std::optional<KeyPair> ServerState::loadOrMakeKeys(std::string* problem, bool* made) const {
    const std::string file = path(kServerKeyFile);
    kernel::FileRead read = this->read(kServerKeyFile, kMaxKeyFileSize, true);
    if (read.ok()) {
        // Just the first line is the key. The text, the line and the raw bytes are each
        // overwritten once the pair is built, so that fewer copies of the key stay in memory.
        std::string line = read.contents.substr(0, read.contents.find('\n'));
        std::fill(read.contents.begin(), read.contents.end(), '\0');
        std::array<uint8_t, 32> privateKey{};
        std::optional<KeyPair> keys;
        if (kernel::ParseHexText(line, privateKey)) keys = KeyPair::FromPrivateKey(privateKey);
        std::fill(line.begin(), line.end(), '\0');
        privateKey.fill(0);
        if (!keys) *problem = file + " does not hold a usable key";
        return keys;
    }
    // A new key is made just when the file is missing. Replacing one that is merely unreadable or
    // refused would lose the key that workstations have pinned.
    if (read.status != kernel::FileReadStatus::Missing) {
        *problem = read.problem;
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
    // A pair that could not be saved is not used: it would be gone at the next start, and
    // workstations would have pinned a key that no longer exists.
    if (!saved) return std::nullopt;
    if (made) *made = true;
    return keys;
}

// No file gives an empty list, while nullopt means a failure with `problem` set; callers must keep
// the two apart. One bad line refuses the whole list.
std::optional<std::vector<Connection>> ServerState::readConnections(std::string* problem) const {
    const std::string file = path(kConnectionsFile);
    std::vector<Connection> connections;
    const kernel::FileRead read = this->read(kConnectionsFile, kMaxConnectionsSize);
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
        // The hash's 64 digits tell these lines from damaged ones: a line of 7 or 8 fields without
        // such a hash goes on to the check below and is refused.
        if ((fields.size() == 7 || fields.size() == 8) && kernel::ParseHexText(fields[6], olderHash)) continue;
        // The field count comes first because && stops there, so no index below goes past the end.
        // Number 0 is refused, as a clear request uses it to mean "no connection".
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

// Takes the line by value and wipes just this copy; the caller still has to wipe its own.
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
    kernel::FileRead read = this->read(kEarlierKeysFile, kMaxEarlierKeysSize, true);
    std::istringstream in(read.contents);
    std::fill(read.contents.begin(), read.contents.end(), '\0');
    // Unusable lines do not count towards the limit, since it is compared with the keys built. An
    // unreadable file has empty contents and so gives no keys.
    for (std::string line; std::getline(in, line) && keys.size() < kMaxEarlierKeys;) {
        if (auto pair = KeyOfLine(line)) keys.push_back(std::move(*pair));
        std::fill(line.begin(), line.end(), '\0');
    }
    return keys;
}

bool ServerState::makeNewKey(netware::PublicKey* made, netware::PublicKey* earlier, std::string* problem) const {
    const std::string keyFile = path(kServerKeyFile);
    // Held until return, so that two admins changing the key at once cannot both start from the
    // same key and drop one of the new ones.
    FileLock lock(keyFile, problem);
    if (!lock.held()) return false;
    const kernel::FileRead current = read(kServerKeyFile, kMaxKeyFileSize, true);
    std::string line = current.contents.substr(0, current.contents.find('\n'));
    auto today = current.ok() ? KeyOfLine(line) : std::nullopt;
    if (!today) {
        *problem = current.ok() || current.problem.empty() ? keyFile + " does not hold a usable key" : current.problem;
        *problem += " (the lost-key procedure of nwserver(8) applies)";
        return false;
    }
    // Earlier keys: today's first, then those kept before, at most kMaxEarlierKeys.
    const kernel::FileRead kept = read(kEarlierKeysFile, kMaxEarlierKeysSize, true);
    std::string earlierText = line + "\n";
    std::istringstream in(kept.contents);
    // Starts at 1 for today's key, already in the text. With 8 lines kept before, the first 7 are
    // copied and the last, the oldest, is dropped, leaving 8 again.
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

// Compares fingerprints, so no key is written here. With no readable fingerprint, as at a first
// start, the answer is false but the present one is noted. A changed key is reported once, because
// the call that reports it also replaces the note.
bool ServerState::keyChangedSinceLastStart(const netware::PublicKey& key) const {
    const std::string file = path(kKeyFingerprintFile);
    const kernel::FileRead read = this->read(kKeyFingerprintFile, kMaxKeyFileSize);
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
        // The file has been parsed in full by now, so a malformed line never gets this far.
        // Connections restored before a refused one stay in the table.
        if (!table->restore(connection)) {
            *problem = path(kConnectionsFile) + ": connection " + std::to_string(connection.number) +
                       " is twice there or beyond the table's size";
            return false;
        }
    }
    return true;
}

// Writes the nine fields in the order readConnections expects. The highest counter goes out as the
// last field and comes back as counterFloor, so an old request cannot be replayed after a restart.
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
    const kernel::FileRead read = this->read(kLastLoginsFile, kMaxLastLoginsSize);
    // A missing or refused file gives an empty map, with no message to the caller.
    std::istringstream in(read.ok() ? read.contents : std::string());
    for (std::string line; std::getline(in, line);) {
        // The last colon parts name and time: "ALICE:1700000000" gives "ALICE" and 1700000000. If
        // a name stands twice, the later line wins.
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
    // The new request is added by rewriting the whole file, so the lock must cover reading and
    // replacing. Otherwise a request added in between, or one the server has just taken, would be
    // lost or come back.
    FileLock lock(file, problem);
    if (!lock.held()) return false;
    const kernel::FileRead read = this->read(kClearRequestsFile, kMaxClearRequestsSize);
    if (!read.ok() && read.status != kernel::FileReadStatus::Missing) {
        *problem = read.problem;
        return false;
    }
    std::string contents = read.ok() ? read.contents : "";
    // A last line without its newline would run together with the new request.
    if (!contents.empty() && contents.back() != '\n') contents += '\n';
    // A connection number other than 0 takes precedence and the account is then ignored. Number 12
    // gives "connection 12", number 0 with ALICE gives "account ALICE".
    contents += request.connection ? "connection " + std::to_string(request.connection) : "account " + request.account;
    contents += '\n';
    return ReplaceSharedFile(file, contents, problem);
}

// Takes no lock, as the answer is just a hint: takeClearRequests reads the file again under the
// lock. A missing file counts as no request.
bool ServerState::clearRequested() const {
    struct stat info {};
    return ::stat(path(kClearRequestsFile).c_str(), &info) == 0 && info.st_size > 0;
}

std::vector<ClearRequest> ServerState::takeClearRequests(std::string* problem) const {
    std::vector<ClearRequest> requests;
    const std::string file = path(kClearRequestsFile);
    // The same lock as in requestClear, but with a bounded wait, so that an admin's command
    // holding it cannot stall the server.
    FileLock lock(file, problem, kServerLockWaitMs);
    if (!lock.held()) return requests;
    const kernel::FileRead read = this->read(kClearRequestsFile, kMaxClearRequestsSize);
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
    // Emptied while the lock is still held, so a request added after the read cannot be wiped
    // unseen. An already empty file is not rewritten.
    if (!read.contents.empty()) ReplaceSharedFile(file, "", problem);
    return requests;
}

}  // namespace dw::fileserver
