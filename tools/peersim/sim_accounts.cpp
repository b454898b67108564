/*
 * Makes login names and random passwords, registers them by running the file server program once
 * per account, and stores or reloads them as a private text file. CreateAccounts checks each name,
 * draws a password and passes both to AddUser, which feeds the password through a pipe and judges
 * success by the exit status. Failures come back as a false or empty result with the reason in
 * *problem, which must not be null.
 */
#include "tools/peersim/sim_accounts.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "fileserver/server/accounts.h"

extern char** environ;

namespace dw::peersim {

std::string RandomPassword() {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string password;
    // One draw of 32 bytes nearly always yields 20 usable ones; if too many are skipped, the loop
    // draws again. A byte of 200 gives 200 % 62 = 14, the letter O.
    while (password.size() < 20) {
        unsigned char bytes[32];
        if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) continue;
        for (unsigned char byte : bytes) {
            // 62 * 4 = 248: bytes above that are skipped so that every character is as likely.
            if (byte < 248 && password.size() < 20) password += kAlphabet[byte % 62];
        }
    }
    return password;
}

std::vector<std::string> AccountNames(const std::string& prefix, size_t count) {
    // The width comes from the count, so all names of one call are equally long: a count of 12
    // ends in 012, while a count of 1500 starts at 0001.
    int digits = std::max<int>(3, static_cast<int>(std::to_string(count).size()));
    std::vector<std::string> names;
    for (size_t i = 1; i <= count; ++i) {
        char number[32];
        std::snprintf(number, sizeof number, "%0*zu", digits, i);
        names.push_back(prefix + number);
    }
    return names;
}

namespace {

// Runs `nwserver --accounts FILE --add-user NAME` with `password` on its standard input.
bool AddUser(const std::string& nwserverPath, const std::string& accountsFile, const std::string& name,
             const std::string& password, std::string* problem) {
    int in[2];
    // Close-on-exec keeps the child from inheriting the write end, which would stop it from ever
    // seeing end of file on its own input. The copy that dup2 makes as standard input does not
    // carry the flag and stays open.
    if (::pipe2(in, O_CLOEXEC) != 0) {
        *problem = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    // Only standard output is discarded; the child's error messages still reach the caller's
    // standard error.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> arguments{nwserverPath, "--accounts", accountsFile, "--add-user", name};
    std::vector<char*> argv;
    // The pointers lead into the strings of `arguments`, so that vector must be complete by now
    // and outlive the spawn. The password is not among them, because a command line shows up in
    // process listings.
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    int spawned = posix_spawn(&pid, nwserverPath.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    // posix_spawn returns the error number instead of setting errno.
    if (spawned != 0) {
        ::close(in[1]);
        *problem = "cannot run " + nwserverPath + ": " + std::strerror(spawned);
        return false;
    }
    // This short line fits into an empty pipe's buffer, so the write need not wait for the child
    // to read. Closing the pipe afterwards marks the end of the input.
    std::string line = password + "\n";
    [[maybe_unused]] ssize_t written = ::write(in[1], line.data(), line.size());
    ::close(in[1]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal counts as a failure, just like a nonzero exit status.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *problem = nwserverPath + " could not add the account " + name;
        return false;
    }
    return true;
}

}  // namespace

// Stops at the first failure without undoing anything: accounts added before it stay in the
// accounts file, but their new passwords are not returned.
std::optional<std::vector<SimAccount>> CreateAccounts(const std::string& nwserverPath, const std::string& accountsFile,
                                                      const std::vector<std::string>& names, std::string* problem) {
    std::vector<SimAccount> accounts;
    for (const std::string& name : names) {
        if (!fileserver::ValidAccountName(name)) {
            *problem = "\"" + name + "\" is not a login name";
            return std::nullopt;
        }
        SimAccount account{name, RandomPassword()};
        if (!AddUser(nwserverPath, accountsFile, name, account.password, problem)) return std::nullopt;
        accounts.push_back(std::move(account));
    }
    return accounts;
}

std::optional<std::vector<SimAccount>> ReadCredentials(const std::string& path, std::string* problem) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        *problem = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    // Any group or other permission bit is refused, not just read: 0640 and 0610 fail, 0600 and
    // 0400 pass.
    if (info.st_mode & (S_IRWXG | S_IRWXO)) {
        *problem = path + ": holds passwords, so it must be readable by its owner only (chmod 600)";
        return std::nullopt;
    }
    std::ifstream in(path);
    if (!in) {
        *problem = path + ": cannot be read";
        return std::nullopt;
    }
    std::vector<SimAccount> accounts;
    std::string line;
    // Skipped lines are counted too, so the number in an error message matches the line in the
    // file.
    for (int number = 1; std::getline(in, line); ++number) {
        // Without this, a blank line ending in CR LF would not be empty and would be reported as
        // malformed. A line holding only spaces is still an error.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        SimAccount account;
        std::string extra;
        // Fields are split at white space, so a password cannot contain any, and a third field is
        // an error.
        if (!(fields >> account.name >> account.password) || (fields >> extra) ||
            !fileserver::ValidAccountName(account.name)) {
            *problem = path + ":" + std::to_string(number) + ": expected \"NAME PASSWORD\"";
            return std::nullopt;
        }
        accounts.push_back(std::move(account));
    }
    return accounts;
}

bool WriteCredentials(const std::string& path, const std::vector<SimAccount>& accounts, std::string* problem) {
    // The text goes to a neighbouring file that is then renamed over the target, so the old
    // credentials stay whole until the new ones are completely written.
    std::string temporary = path + ".new";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        *problem = temporary + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    for (const SimAccount& account : accounts) text += account.name + " " + account.password + "\n";
    bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // The mode passed to open applies only to a newly created file; this also covers a leftover
    // ".new" file. Here and at the close, the call stands left of && so that it runs even after an
    // earlier step failed.
    written = ::fchmod(fd, 0600) == 0 && written;
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        *problem = path + ": " + std::strerror(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace dw::peersim
