// The admins' commands of nwserver, safe to run while the server runs and several at once:
//
//   nwserver user add|passwd|remove|disable|enable NAME
//   nwserver user list [NAME]
//   nwserver conn list
//   nwserver conn clear N
//   nwserver conn clear-user NAME
//   nwserver key new
//
// Account changes lock the accounts file, read it afresh and replace it atomically; the running
// server reads it again within a second and ends the connections of an account removed,
// disabled or given a new password. Connections are cleared through a request file in the
// server's state folder, which the running server takes within a second (or the next one to
// start, before it answers anyone). Passwords are read from the terminal (twice, without echo),
// or as one line of standard input when that is not a terminal; never from the command line.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "fileserver/server/accounts.h"

namespace dw::fileserver {

struct AdminOptions {
    std::string accountsPath;
    std::string stateDirectory;
    PasswordPolicy policy;
};

// Whether `word` begins an admin's command ("user", "conn", "key").
bool IsAdminCommand(const std::string& word);

// Runs the command `words` ({"user", "add", "JSmith"}); the exit value: 0 done, 1 failed (the
// reason on `err`), 2 a wrong command line.
int RunAdminCommand(const std::vector<std::string>& words, const AdminOptions& options, std::ostream& out,
                    std::ostream& err);

// The old spelling, `nwserver --add-user NAME`: creates the account or gives it a new password.
int AddOrSetPassword(const std::string& name, const AdminOptions& options, std::ostream& out, std::ostream& err);

}  // namespace dw::fileserver
