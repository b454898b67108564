/*
 * Keeps the user accounts as a list parsed from a text file and written back to it, and makes and
 * checks their password hashes. A change goes through UpdateAccounts, which locks, loads, changes
 * and saves. The lock has to span all of that, or two programs that loaded the same text would
 * each write it back and one change would be lost. Load itself takes no lock, because the file is
 * replaced as a whole and a reader gets either the old text or the new.
 */
#include "fileserver/server/accounts.h"

#include <crypt.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <memory>
#include <sstream>

#include "platform/kernel/atomic_file.h"
#include "platform/kernel/regular_file.h"
#include "platform/netware/fileserver_protocol.h"

namespace dw::fileserver {

namespace {

// Compares without stopping at the first difference.
bool SameBytes(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    // XOR gives zero only for equal bytes, and OR keeps any bit that differed: 'a' against 'b' is
    // 0x61 ^ 0x62 = 0x03, which stays set to the end.
    for (size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

std::optional<std::string> Crypt(std::string_view password, const std::string& setting) {
    auto data = std::make_unique<crypt_data>();
    std::string phrase(password);
    const char* hash = crypt_r(phrase.c_str(), setting.c_str(), data.get());
    std::fill(phrase.begin(), phrase.end(), '\0');
    // libxcrypt reports failure as null or as a string starting with '*', which no valid hash
    // does. Both become nullopt, so a failure is never compared or stored as a hash.
    if (!hash || hash[0] == '*') return std::nullopt;
    return std::string(hash);
}

}  // namespace

std::optional<AccountFile> AccountFile::Load(const std::string& path, std::string* problem) {
    // Read only as a regular file of bounded size: a FIFO, device or directory put in its place
    // is refused at once rather than hanging or being taken for an empty account list.
    const kernel::FileRead read = kernel::ReadRegularFile(path, kMaxAccountFileSize);
    if (read.status == kernel::FileReadStatus::Missing) return AccountFile();
    if (!read.ok()) {
        *problem = read.problem;
        return std::nullopt;
    }
    return Parse(read.contents, path, problem);
}

std::optional<AccountFile> AccountFile::Parse(std::string_view text, const std::string& path, std::string* problem) {
    AccountFile file;
    std::istringstream in{std::string(text)};
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // Comments and empty lines are not kept, so a later save writes the file without them.
        if (line.empty() || line[0] == '#') continue;
        size_t first = line.find(':');
        size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        Account account;
        if (second != std::string::npos) {
            account.name = line.substr(0, first);
            std::string_view id(line.data() + first + 1, second - first - 1);
            auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), account.objectId);
            account.hash = line.substr(second + 1);
            // The id must be used up to its last character, so "12x" is refused, as is 4294967296,
            // which does not fit 32 bits. A name already taken is refused as well. One bad line
            // fails the whole file, so that no account silently goes missing.
            if (error == std::errc() && end == id.data() + id.size() && !id.empty() && ValidAccountName(account.name) &&
                !account.hash.empty() && !file.find(account.name)) {
                file.accounts_.push_back(std::move(account));
                continue;
            }
        }
        *problem = path + " line " + std::to_string(number) + " is not NAME:OBJECTID:HASH";
        return std::nullopt;
    }
    return file;
}

// The pointer leads into accounts_, so it holds only until an account is added or removed.
const Account* AccountFile::find(std::string_view name) const {
    auto it = std::find_if(accounts_.begin(), accounts_.end(),
                           [&](const Account& account) { return netware::SameName(account.name, name); });
    return it == accounts_.end() ? nullptr : &*it;
}

Account* AccountFile::findMutable(std::string_view name) { return const_cast<Account*>(find(name)); }

bool AccountFile::setPassword(std::string_view name, std::string_view password, std::string* problem) {
    auto hash = HashPassword(password);
    if (!hash) {
        *problem = "the password cannot be hashed";
        return false;
    }
    // setHash fails only when the name has no account, which is just the case in which create
    // succeeds.
    return setHash(name, *hash) || create(name, *hash);
}

bool AccountFile::create(std::string_view name, const std::string& hash) {
    if (find(name)) return false;
    // A new id is one above the highest in use, and 65536 in an empty list. After 65536 and 65540
    // comes 65541; gaps are not filled.
    uint32_t objectId = 0x00010000;
    for (const Account& account : accounts_) objectId = std::max(objectId, account.objectId + 1);
    accounts_.push_back({std::string(name), objectId, hash});
    return true;
}

bool AccountFile::setHash(std::string_view name, const std::string& hash) {
    Account* account = findMutable(name);
    if (!account) return false;
    // The "!" is carried over, so a new password does not enable a disabled account.
    account->hash = account->disabled() ? "!" + hash : hash;
    return true;
}

bool AccountFile::remove(std::string_view name) {
    auto it = std::find_if(accounts_.begin(), accounts_.end(),
                           [&](const Account& account) { return netware::SameName(account.name, name); });
    if (it == accounts_.end()) return false;
    accounts_.erase(it);
    return true;
}

bool AccountFile::setDisabled(std::string_view name, bool disabled) {
    Account* account = findMutable(name);
    if (!account) return false;
    // A second "!" must not be added, because enabling takes off just one.
    if (disabled && !account->disabled()) account->hash.insert(0, 1, '!');
    if (!disabled && account->disabled()) account->hash.erase(0, 1);
    return true;
}

bool AccountFile::save(const std::string& path, std::string* problem) const {
    std::ostringstream text;
    for (const Account& account : accounts_)
        text << account.name << ':' << account.objectId << ':' << account.hash << '\n';
    return ReplaceSharedFile(path, text.str(), problem);
}

bool ReplaceSharedFile(const std::string& path, const std::string& contents, std::string* problem) {
    struct stat before {};
    // This has to be asked before the replacement, after which the file exists either way. lstat
    // counts a link itself as existing.
    const bool existed = ::lstat(path.c_str(), &before) == 0;
    if (!kernel::ReplaceFileAtomically(path, contents, problem)) return false;
    if (!existed && ::geteuid() == 0) {
        // Root making the file in a service's folder (an admin's first "user add") gives it to
        // the folder's owner, who is the one to read it.
        const size_t slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
        struct stat owner {};
        if (::stat(folder.c_str(), &owner) == 0 && owner.st_uid != 0 &&
            ::lchown(path.c_str(), owner.st_uid, owner.st_gid) != 0) {
            if (problem) *problem = "cannot give " + path + " to the owner of " + folder + ": " + std::strerror(errno);
            return false;
        }
    }
    return true;
}

// A negative waitMs blocks until the lock is free, 0 tries once, and 200 tries about every 10 ms
// for that long. The descriptor moves to fd_ only once the lock is taken, so held() is false after
// each early return. Closing the descriptor releases the lock.
FileLock::FileLock(const std::string& path, std::string* problem, int waitMs) {
    const std::string lockPath = path + ".lock";
    // Read-only, so that a lock file made by root (mode 0644) serves the service's user too.
    kernel::UniqueFd fd(::open(lockPath.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644));
    if (!fd.valid()) {
        if (problem) *problem = "cannot open the lock file " + lockPath + ": " + std::strerror(errno);
        return;
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    while (::flock(fd.get(), waitMs < 0 ? LOCK_EX : LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        if (errno == EWOULDBLOCK && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (problem) {
            *problem = errno == EWOULDBLOCK ? lockPath + " is held by another program"
                                            : "cannot lock " + lockPath + ": " + std::strerror(errno);
        }
        return;
    }
    fd_ = std::move(fd);
}

// The lock lasts until the function returns, after the save. change must not lock the same file
// again: flock treats a second open as another holder, so with a negative wait it would block for
// ever.
bool UpdateAccounts(const std::string& path, const std::function<bool(AccountFile&, std::string*)>& change,
                    std::string* problem, int lockWaitMs) {
    FileLock lock(path, problem, lockWaitMs);
    if (!lock.held()) return false;
    auto accounts = AccountFile::Load(path, problem);
    if (!accounts || !change(*accounts, problem)) return false;
    return accounts->save(path, problem);
}

std::optional<std::string> PasswordProblem(const PasswordPolicy& policy, std::string_view password) {
    // Even with a minLength of 0 an empty password is refused, and the message then asks for at
    // least 1.
    if (password.size() < policy.minLength || password.empty()) {
        return "the password must have at least " + std::to_string(std::max<size_t>(policy.minLength, 1)) +
               " characters";
    }
    if (password.size() > netware::kMaxPasswordLength)
        return "the password must have at most " + std::to_string(netware::kMaxPasswordLength) + " characters";
    // crypt reads a C string, so "abc\0def" would be hashed as "abc" alone.
    if (password.find('\0') != std::string_view::npos) return "the password must not hold a zero byte";
    return std::nullopt;
}

std::optional<std::string> HashPassword(std::string_view password, const char* prefix, unsigned long cost) {
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // A null prefix makes libxcrypt choose its default method, and null random bytes make it draw
    // the salt from the system, so hashing the same password twice gives different strings.
    if (!crypt_gensalt_rn(prefix && *prefix ? prefix : nullptr, cost, nullptr, 0, setting, sizeof setting)) {
        return std::nullopt;
    }
    return Crypt(password, setting);
}

bool CheckPassword(const Account* account, std::string_view password) {
    // A yescrypt hash of a password nobody has, for names that have no account.
    static const std::string dummy = HashPassword("no such account").value_or("");
    // A disabled account is checked against its hash all the same, so that the time taken does
    // not tell it apart, and then refused.
    const std::string& stored = account ? account->hash : dummy;
    const std::string hash = account && account->disabled() ? stored.substr(1) : stored;
    // The stored hash serves as the setting, since crypt reads method, cost and salt from its
    // start. The right password therefore yields the same string again.
    auto computed = Crypt(password, hash);
    // The account tests come only after the slow hash; made earlier, they would let an unknown or
    // disabled name be answered sooner.
    return account && !account->disabled() && computed && SameBytes(*computed, hash);
}

}  // namespace dw::fileserver
