// The accounts the simulated desktops log in with: made through the file server program
// (`nwserver --accounts FILE --add-user NAME`) with fresh random passwords, or read from a
// credentials file that the caller keeps private.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dw::peersim {

struct SimAccount {
    std::string name;
    std::string password;
};

// 20 random letters and digits from the system's random source.
std::string RandomPassword();

// PREFIX001, PREFIX002, ... (at least three digits, more when count needs them).
std::vector<std::string> AccountNames(const std::string& prefix, size_t count);

// Creates (or gives a new password to) each account by running the file server program,
// which reads the password from its standard input. nullopt with *problem on the first failure.
std::optional<std::vector<SimAccount>> CreateAccounts(const std::string& nwserverPath, const std::string& accountsFile,
                                                      const std::vector<std::string>& names, std::string* problem);

// A credentials file: one "NAME PASSWORD" line per account; blank lines and lines starting
// with '#' are skipped. The file must be readable by its owner only (mode 0600 or stricter).
std::optional<std::vector<SimAccount>> ReadCredentials(const std::string& path, std::string* problem);
// Writes such a file with mode 0600, replacing any earlier one.
bool WriteCredentials(const std::string& path, const std::vector<SimAccount>& accounts, std::string* problem);

}  // namespace dw::peersim
