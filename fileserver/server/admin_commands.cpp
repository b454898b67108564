/*
 * Carries out the admins' commands through the accounts file and the server's state folder, so it
 * needs no link to the running server. RunAdminCommand picks a handler by the first two words; the
 * handler checks its input, reads or changes the files and returns the exit value. Account changes
 * go through UpdateAccounts with a callback that looks the account up again, so the change never
 * rests on an earlier look. Clearing connections leaves a request in the state folder and polls
 * until it is gone. Results go to `out`, failures and hints to `err`.
 */
#include "fileserver/server/admin_commands.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <iomanip>
#include <optional>
#include <thread>

#include "fileserver/common/login_seal.h"
#include "fileserver/common/terminal.h"
#include "fileserver/server/server_state.h"
#include "platform/ipx/ipv4_endpoint.h"
#include "platform/netware/fileserver_protocol.h"

namespace dw::fileserver {

namespace {

// How long `conn clear` waits for the running server to take its request.
constexpr auto kClearWait = std::chrono::seconds(5);

// What ChangePassword accepts: Create refuses a name that exists, SetPassword one that does not,
// and CreateOrSet takes either.
enum class Change { Create, SetPassword, CreateOrSet };

// Local time as 19 characters, such as 2001-02-03 04:05:06, which fits the columns of 21 used
// below. Zero stands for a time that was never recorded.
std::string TimeText(std::time_t when) {
    if (when == 0) return "never";
    std::tm local{};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return text;
}

// Gives "unknown" when no IPv4 address can be had from the node, so a listing never fails because
// of one odd connection.
std::string Workstation(const Connection& connection) {
    auto address = ipx::Ipv4OfNode(connection.node);
    return address ? ipx::FormatIpv4(*address) : "unknown";
}

// Callers return 2 on false, since a malformed name is a mistake in the command line and not a
// failed change.
bool CheckName(const std::string& name, std::ostream& err) {
    if (ValidAccountName(name)) return true;
    err << "nwserver: \"" << name << "\" is not a login name (1 to 47 characters, no blank or colon)\n";
    return false;
}

// The new password: twice without echo on a terminal, else one line of standard input.
std::optional<std::string> ReadNewPassword(const PasswordPolicy& policy, std::ostream& err) {
    auto password = ReadPassword("New password: ");
    if (!password) {
        err << "nwserver: no password given\n";
        return std::nullopt;
    }
    // The policy is checked before the second prompt, so a password that breaks it is refused
    // without being asked for again.
    if (auto problem = PasswordProblem(policy, *password)) {
        err << "nwserver: " << *problem << " (--min-password-length sets the least length)\n";
        return std::nullopt;
    }
    // Input from a pipe or file has no typing errors to catch, so only a terminal is asked twice.
    if (isatty(STDIN_FILENO)) {
        auto again = ReadPassword("Retype new password: ");
        if (!again || *again != *password) {
            err << "nwserver: the passwords do not match\n";
            return std::nullopt;
        }
    }
    return password;
}

// Runs in four stages: check the name, look at the accounts once without changing them, read and
// hash the password, then apply the hash through UpdateAccounts. Another admin may change the file
// between the look and the update, so both apply the same rules for `change`.
int ChangePassword(const std::string& name, Change change, const AdminOptions& options, std::ostream& out,
                   std::ostream& err) {
    if (!CheckName(name, err)) return 2;
    std::string problem;
    // A first look, so that a taken or missing name is told before the password is asked; the
    // change itself looks again under the lock.
    auto accounts = AccountFile::Load(options.accountsPath, &problem);
    if (!accounts) {
        err << "nwserver: " << problem << "\n";
        return 1;
    }
    if (change == Change::Create && accounts->find(name)) {
        err << "nwserver: the account " << accounts->find(name)->name << " exists already (names are the same "
            << "whatever their case); `nwserver user passwd` gives it a new password\n";
        return 1;
    }
    if (change == Change::SetPassword && !accounts->find(name)) {
        err << "nwserver: there is no account " << name << "\n";
        return 1;
    }
    auto password = ReadNewPassword(options.policy, err);
    if (!password) return 1;
    // Hashing takes a while: it is done before the lock is taken.
    auto hash = HashPassword(*password);
    std::fill(password->begin(), password->end(), '\0');
    if (!hash) {
        err << "nwserver: the password cannot be hashed\n";
        return 1;
    }
    // Only the callback sets these two, because what it finds in the file decides whether the
    // account is new and how its name is written. With JSmith on file and jsmith typed, the
    // message names JSmith.
    bool created = false;
    std::string spelled = name;
    bool done = UpdateAccounts(
        options.accountsPath,
        [&](AccountFile& file, std::string* why) {
            // With CreateOrSet both tests on `change` are passed over, so a known name gets the
            // new hash and an unknown one is created.
            if (const Account* existing = file.find(name)) {
                if (change == Change::Create) {
                    *why = "the account " + existing->name + " exists already (names are the same whatever their case)";
                    return false;
                }
                spelled = existing->name;
                return file.setHash(name, *hash);
            }
            if (change == Change::SetPassword) {
                *why = "there is no account " + name;
                return false;
            }
            created = true;
            // A new account keeps the spelling typed here, which later messages and listings show.
            return file.create(name, *hash);
        },
        &problem);
    if (!done) {
        err << "nwserver: " << problem << "\n";
        return 1;
    }
    if (created) {
        out << "Account created: " << spelled << "\n";
    } else {
        out << "Password set for " << spelled << "; its connections end\n";
    }
    return 0;
}

// `verb` has to be remove, disable or enable, which RunAdminCommand sees to: any other word would
// end in setDisabled with false and so enable the account.
int ChangeAccount(const std::string& verb, const std::string& name, const AdminOptions& options, std::ostream& out,
                  std::ostream& err) {
    if (!CheckName(name, err)) return 2;
    std::string problem;
    std::string spelled = name;
    bool done = UpdateAccounts(
        options.accountsPath,
        [&](AccountFile& file, std::string* why) {
            const Account* account = file.find(name);
            if (!account) {
                *why = "there is no account " + name;
                return false;
            }
            // Copied out before the change, because after a removal there is no record left to
            // take the name from.
            spelled = account->name;
            if (verb == "remove") return file.remove(name);
            // One call serves both verbs: "disable" passes true, "enable" passes false.
            return file.setDisabled(name, verb == "disable");
        },
        &problem);
    if (!done) {
        err << "nwserver: " << problem << "\n";
        return 1;
    }
    if (verb == "remove") out << "Account removed: " << spelled << "; its connections end\n";
    if (verb == "disable") out << "Account disabled: " << spelled << "; its connections end\n";
    if (verb == "enable") out << "Account enabled: " << spelled << "\n";
    return 0;
}

// The state folder's connections; an empty list when there is no state folder to read.
std::optional<std::vector<Connection>> Connections(const AdminOptions& options, std::ostream& err) {
    if (options.stateDirectory.empty()) return std::vector<Connection>{};
    std::string problem;
    // An empty optional means that reading failed and the reason has been printed, so callers just
    // return 1. An empty list is a valid result.
    auto connections = ServerState(options.stateDirectory).readConnections(&problem);
    if (!connections) err << "nwserver: " << problem << "\n";
    return connections;
}

// Joins three sources by name for each row: the accounts file, the recorded last log-ins and the
// present connections. An empty `name` lists all accounts.
int ListAccounts(const std::string& name, const AdminOptions& options, std::ostream& out, std::ostream& err) {
    std::string problem;
    auto accounts = AccountFile::Load(options.accountsPath, &problem);
    if (!accounts) {
        err << "nwserver: " << problem << "\n";
        return 1;
    }
    // Without this test a mistyped name would print a bare heading and exit with 0.
    if (!name.empty() && !accounts->find(name)) {
        err << "nwserver: there is no account " << name << "\n";
        return 1;
    }
    auto connections = Connections(options, err);
    if (!connections) return 1;
    // Without a state folder the accounts are still listed, with "never" and 0 in the last two
    // columns.
    const LastLogins logins =
        options.stateDirectory.empty() ? LastLogins{} : ServerState(options.stateDirectory).loadLastLogins();
    // setw holds for the next item only, so it is repeated for each column, while left stays in
    // force. A name longer than its column is not cut; it pushes the rest of its row to the right.
    out << std::left << std::setw(24) << "NAME" << std::setw(10) << "DISABLED" << std::setw(21) << "LAST LOG-IN"
        << "CONNECTIONS\n";
    for (const Account& account : accounts->all()) {
        if (!name.empty() && !netware::SameName(account.name, name)) continue;
        std::time_t last = 0;
        // Entries whose names are the same to SameName count as one account and the latest wins:
        // JSmith at 100 and jsmith at 200 give 200. With no entry `last` stays 0 and prints as
        // "never".
        for (const auto& [who, when] : logins) {
            if (netware::SameName(who, account.name)) last = std::max(last, when);
        }
        size_t count = 0;
        // Each match adds true, that is 1.
        for (const Connection& connection : *connections)
            count += netware::SameName(connection.loginName, account.name);
        out << std::left << std::setw(24) << account.name << std::setw(10) << (account.disabled() ? "yes" : "no")
            << std::setw(21) << TimeText(last) << count << "\n";
    }
    return 0;
}

// Unlike the account list, this one has nothing to show without a state folder, so a missing
// folder counts as a wrong command line.
int ListConnections(const AdminOptions& options, std::ostream& out, std::ostream& err) {
    if (options.stateDirectory.empty()) {
        err << "nwserver: no state folder: give --state DIR (or set HOME)\n";
        return 2;
    }
    auto connections = Connections(options, err);
    if (!connections) return 1;
    out << std::left << std::setw(8) << "NUMBER" << std::setw(24) << "ACCOUNT" << std::setw(17) << "WORKSTATION"
        << std::setw(21) << "LOG-IN"
        << "LAST USE\n";
    for (const Connection& connection : *connections) {
        out << std::left << std::setw(8) << connection.number << std::setw(24) << connection.loginName << std::setw(17)
            << Workstation(connection) << std::setw(21) << TimeText(connection.loginTime)
            << TimeText(connection.lastUse) << "\n";
    }
    return 0;
}

// Finds the connections meant, files one request for them and waits a short while for the server
// to take it. `verb` decides how `what` is read: a number for "clear", an account name otherwise.
int ClearConnections(const std::string& verb, const std::string& what, const AdminOptions& options, std::ostream& out,
                     std::ostream& err) {
    if (options.stateDirectory.empty()) {
        err << "nwserver: no state folder: give --state DIR (or set HOME)\n";
        return 2;
    }
    ClearRequest request;
    if (verb == "clear") {
        try {
            size_t used = 0;
            unsigned long number = std::stoul(what, &used);
            // stoul stops at the first character that is no digit, so "12x" gives 12 with `used` 2
            // of 3 and is refused here. For "abc" or a number too large stoul throws by itself;
            // the throw here brings the range errors to the same message.
            if (used != what.size() || number < 1 || number > 65535) throw std::out_of_range("number");
            request.connection = static_cast<uint32_t>(number);
        } catch (const std::exception&) {
            err << "nwserver: \"" << what << "\" is not a connection number (1 to 65535)\n";
            return 2;
        }
    } else {
        if (!CheckName(what, err)) return 2;
        request.account = what;
    }
    // Read before the request is filed, since the server may drop these connections as soon as it
    // sees it. The copies in `ending` supply the account and workstation for the report.
    auto connections = Connections(options, err);
    if (!connections) return 1;
    std::vector<Connection> ending;
    for (const Connection& connection : *connections) {
        // Connection numbers start at 1, so a `connection` of 0 means that the request goes by
        // account name.
        if (request.connection ? connection.number == request.connection
                               : netware::SameName(connection.loginName, request.account))
            ending.push_back(connection);
    }
    // No request is filed when nothing matches, so none is left behind to hit a connection made
    // later.
    if (ending.empty()) {
        if (request.connection) {
            err << "nwserver: there is no connection " << request.connection << "\n";
        } else {
            err << "nwserver: " << request.account << " has no connection\n";
        }
        return 1;
    }
    const ServerState state(options.stateDirectory);
    std::string problem;
    if (!state.requestClear(request, &problem)) {
        err << "nwserver: " << problem << "\n";
        return 1;
    }
    // The steady clock keeps the wait at five seconds even if the system time is set meanwhile.
    const auto until = std::chrono::steady_clock::now() + kClearWait;
    while (state.clearRequested() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Asked once more after the loop, so a request taken just as the time ran out still counts as
    // cleared.
    const bool taken = !state.clearRequested();
    for (const Connection& connection : ending) {
        out << "Connection " << connection.number << " (" << connection.loginName << " at " << Workstation(connection)
            << ") " << (taken ? "cleared" : "will be cleared when the server next starts") << "\n";
    }
    // Still exit value 0: the request stays in the folder and takes effect at the server's next
    // start, so the command has done its part.
    if (!taken) err << "nwserver: the server did not take the request within 5 s: is it running?\n";
    return 0;
}

// Both fingerprints are printed so that an admin can compare them with what workstations show or
// know. The running server goes on with its present key until it is restarted.
int NewKey(const AdminOptions& options, std::ostream& out, std::ostream& err) {
    if (options.stateDirectory.empty()) {
        err << "nwserver: no state folder: give --state DIR (or set HOME)\n";
        return 2;
    }
    netware::PublicKey made{}, earlier{};
    std::string problem;
    if (!ServerState(options.stateDirectory).makeNewKey(&made, &earlier, &problem)) {
        err << "nwserver: " << problem << "\n";
        return 1;
    }
    out << "New key " << KeyFingerprint(made) << ", vouched for by the key before it, " << KeyFingerprint(earlier)
        << ".\nThe server uses it once restarted; workstations that know the key before take the new one at "
           "their next log-in.\n";
    return 0;
}

// Returns 2 so that callers can write `return Usage(err)` and give the exit value for a wrong
// command line.
int Usage(std::ostream& err) {
    err << "nwserver: wrong command: nwserver user add|passwd|remove|disable|enable NAME, nwserver user list "
           "[NAME],\n          nwserver conn list, nwserver conn clear N, nwserver conn clear-user NAME "
           "nwserver key new (nwserver --help)\n";
    return 2;
}

}  // namespace

bool IsAdminCommand(const std::string& word) { return word == "user" || word == "conn" || word == "key"; }

int AddOrSetPassword(const std::string& name, const AdminOptions& options, std::ostream& out, std::ostream& err) {
    return ChangePassword(name, Change::CreateOrSet, options, out, err);
}

int RunAdminCommand(const std::vector<std::string>& words, const AdminOptions& options, std::ostream& out,
                    std::ostream& err) {
    if (words.size() < 2 || words.size() > 3) return Usage(err);
    const std::string& verb = words[1];
    // Empty when no third word was given, which ListAccounts takes as a request for all accounts.
    const std::string argument = words.size() == 3 ? words[2] : "";
    if (words[0] == "key") return verb == "new" && words.size() == 2 ? NewKey(options, out, err) : Usage(err);
    if (words[0] == "user") {
        // Comes before the test for three words, because "list" is the only user verb whose name
        // may be left out.
        if (verb == "list") return ListAccounts(argument, options, out, err);
        if (words.size() != 3) return Usage(err);
        if (verb == "add") return ChangePassword(argument, Change::Create, options, out, err);
        if (verb == "passwd") return ChangePassword(argument, Change::SetPassword, options, out, err);
        if (verb == "remove" || verb == "disable" || verb == "enable")
            return ChangeAccount(verb, argument, options, out, err);
        return Usage(err);
    }
    // Anything that is neither "key" nor "user" is treated as "conn" from here on, so the first
    // word has to be one that IsAdminCommand accepts.
    if (verb == "list" && words.size() == 2) return ListConnections(options, out, err);
    if ((verb == "clear" || verb == "clear-user") && words.size() == 3)
        return ClearConnections(verb, argument, options, out, err);
    return Usage(err);
}

}  // namespace dw::fileserver
