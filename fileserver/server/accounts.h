// The server's user accounts: one line per account, "NAME:OBJECTID:HASH", where HASH is a
// crypt(3) hash (yescrypt by default), or "!" and the hash for an account that is disabled (the
// convention of the shadow file). The file holds no clear password.
//
// Changes are made by several programs at once (admins' nwserver commands, the server itself
// for a user's own password change), so each change holds AccountsLock, reads the file afresh,
// changes it and replaces it atomically (UpdateAccounts). The replaced file keeps the owner and
// mode of the one it replaces, so that root changing the service's accounts leaves them readable
// by the service.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fileserver/common/account_name.h"
#include "platform/kernel/unique_fd.h"

namespace dw::fileserver {

struct Account {
    std::string name;  // as created, case kept
    uint32_t objectId = 0;
    std::string hash;  // "!" first when disabled

    bool disabled() const { return !hash.empty() && hash[0] == '!'; }
};

class AccountFile {
public:
    // The longest account file read: some 100,000 accounts.
    static constexpr size_t kMaxAccountFileSize = 16 << 20;

    // A missing file is an empty account list; a file with a malformed line is refused, as is
    // one that is not a regular file (a FIFO, device or directory), a link to a file of another
    // owner, or a file longer than kMaxAccountFileSize.
    static std::optional<AccountFile> Load(const std::string& path, std::string* problem);
    // The accounts of a file's text; `path` names the file in the problem of a malformed line.
    static std::optional<AccountFile> Parse(std::string_view text, const std::string& path, std::string* problem);

    // The account whose name equals `name` ignoring case, as the server compares log-in names.
    const Account* find(std::string_view name) const;
    // Creates the account, or sets a new password of an existing one (its name keeps the case
    // it was created with; a disabled account stays disabled). false when the password cannot
    // be hashed.
    bool setPassword(std::string_view name, std::string_view password, std::string* problem);
    // Sets an already made hash (hashing is slow, so it is done before the file is locked).
    bool setHash(std::string_view name, const std::string& hash);
    // Creates an account with an already made hash; false when the name is taken (ignoring case).
    bool create(std::string_view name, const std::string& hash);
    void add(Account account) { accounts_.push_back(std::move(account)); }
    // false when there is no such account.
    bool remove(std::string_view name);
    // false when there is no such account; true also when it already was so.
    bool setDisabled(std::string_view name, bool disabled);
    // Writes the file atomically: an existing file keeps its mode (and, when root writes it, its
    // owner); a new one gets mode 0600 and, when root makes it in a folder of another user, that
    // user as its owner. The caller holds AccountsLock.
    bool save(const std::string& path, std::string* problem) const;

    size_t size() const { return accounts_.size(); }
    const std::vector<Account>& all() const { return accounts_; }

private:
    Account* findMutable(std::string_view name);
    std::vector<Account> accounts_;
};

// An exclusive flock on "FILE.lock" beside a file (made with mode 0644 when missing, and opened
// for reading only, so that the service's user can take a lock file root made), held for as
// long as this lives. The file itself is never locked: it is replaced, not written in place.
// With waitMs >= 0 it gives up after that long (the server must not wait on a lock someone
// holds for ever); held() then is false and `problem` says so.
inline constexpr int kServerLockWaitMs = 200;  // how long the running server waits for one
class FileLock {
public:
    FileLock(const std::string& path, std::string* problem, int waitMs = -1);
    bool held() const { return fd_.valid(); }

private:
    kernel::UniqueFd fd_;
};

// Under the accounts file's lock: reads it, lets `change` change it (false: nothing to write,
// `problem` says why when set) and writes it back atomically. false with `problem` on failure.
bool UpdateAccounts(const std::string& path, const std::function<bool(AccountFile&, std::string*)>& change,
                    std::string* problem, int lockWaitMs = -1);

// Replaces `path` with `contents` as AccountFile::save does: the owner and mode of an existing
// file are kept; a new file gets mode 0600 and, when root makes it in another user's folder,
// that user as owner. The caller holds the file's FileLock.
bool ReplaceSharedFile(const std::string& path, const std::string& contents, std::string* problem);

// The rules a new password must meet: at least minLength characters (and at most the wire's
// limit). The default minimum is 8.
inline constexpr size_t kDefaultMinPasswordLength = 8;
struct PasswordPolicy {
    size_t minLength = kDefaultMinPasswordLength;
};
// Why `password` does not meet the policy, in words; nullopt when it does.
std::optional<std::string> PasswordProblem(const PasswordPolicy& policy, std::string_view password);

// A fresh crypt(3) hash of password; `prefix` chooses the method ("" for the library's
// preferred one, "$6$" for SHA-512) and `cost` its cost (0 for the default).
std::optional<std::string> HashPassword(std::string_view password, const char* prefix = "", unsigned long cost = 0);

// Whether password matches the account (never for a disabled one). With no account, the same
// work is done against a dummy hash, so the answer takes as long for an unknown name as for a
// wrong password.
bool CheckPassword(const Account* account, std::string_view password);

}  // namespace dw::fileserver
