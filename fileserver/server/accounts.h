// The server's user accounts: one line per account, "NAME:OBJECTID:HASH", where HASH is a
// crypt(3) hash (yescrypt by default). The file holds no clear password; it is replaced
// atomically and kept at mode 0600.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fileserver/common/account_name.h"

namespace dw::fileserver {

struct Account {
    std::string name;  // as created, case kept
    uint32_t objectId = 0;
    std::string hash;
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

    // The account whose name equals `name` ignoring case.
    const Account* find(std::string_view name) const;
    // Creates the account, or sets a new password of an existing one (its name keeps the case
    // it was created with). false when the password cannot be hashed.
    bool setPassword(std::string_view name, std::string_view password, std::string* problem);
    void add(Account account) { accounts_.push_back(std::move(account)); }
    bool save(const std::string& path, std::string* problem) const;

    size_t size() const { return accounts_.size(); }

private:
    std::vector<Account> accounts_;
};

// A fresh crypt(3) hash of password; `prefix` chooses the method ("" for the library's
// preferred one, "$6$" for SHA-512) and `cost` its cost (0 for the default).
std::optional<std::string> HashPassword(std::string_view password, const char* prefix = "", unsigned long cost = 0);

// Whether password matches the account. With no account, the same work is done against a
// dummy hash, so the answer takes as long for an unknown name as for a wrong password.
bool CheckPassword(const Account* account, std::string_view password);

}  // namespace dw::fileserver
