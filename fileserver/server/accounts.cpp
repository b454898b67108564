#include "fileserver/server/accounts.h"

#include <crypt.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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
    for (size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

std::optional<std::string> Crypt(std::string_view password, const std::string& setting) {
    auto data = std::make_unique<crypt_data>();
    std::string phrase(password);
    const char* hash = crypt_r(phrase.c_str(), setting.c_str(), data.get());
    std::fill(phrase.begin(), phrase.end(), '\0');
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
        if (line.empty() || line[0] == '#') continue;
        size_t first = line.find(':');
        size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        Account account;
        if (second != std::string::npos) {
            account.name = line.substr(0, first);
            std::string_view id(line.data() + first + 1, second - first - 1);
            auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), account.objectId);
            account.hash = line.substr(second + 1);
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

const Account* AccountFile::find(std::string_view name) const {
    auto it = std::find_if(accounts_.begin(), accounts_.end(),
                           [&](const Account& account) { return netware::SameName(account.name, name); });
    return it == accounts_.end() ? nullptr : &*it;
}

bool AccountFile::setPassword(std::string_view name, std::string_view password, std::string* problem) {
    auto hash = HashPassword(password);
    if (!hash) {
        *problem = "the password cannot be hashed";
        return false;
    }
    auto it = std::find_if(accounts_.begin(), accounts_.end(),
                           [&](const Account& account) { return netware::SameName(account.name, name); });
    if (it != accounts_.end()) {
        it->hash = *hash;
        return true;
    }
    uint32_t objectId = 0x00010000;
    for (const Account& account : accounts_) objectId = std::max(objectId, account.objectId + 1);
    accounts_.push_back({std::string(name), objectId, *hash});
    return true;
}

bool AccountFile::save(const std::string& path, std::string* problem) const {
    std::ostringstream text;
    for (const Account& account : accounts_)
        text << account.name << ':' << account.objectId << ':' << account.hash << '\n';
    std::string contents = text.str();

    return kernel::WriteFileAtomically(path, contents, 0600, problem);
}

std::optional<std::string> HashPassword(std::string_view password, const char* prefix, unsigned long cost) {
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn(prefix && *prefix ? prefix : nullptr, cost, nullptr, 0, setting, sizeof setting)) {
        return std::nullopt;
    }
    return Crypt(password, setting);
}

bool CheckPassword(const Account* account, std::string_view password) {
    // A yescrypt hash of a password nobody has, for names that have no account.
    static const std::string dummy = HashPassword("no such account").value_or("");
    const std::string& hash = account ? account->hash : dummy;
    auto computed = Crypt(password, hash);
    return account && computed && SameBytes(*computed, hash);
}

}  // namespace dw::fileserver
