#include "fileserver/server/server_loop.h"

#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/ipx/ipx_transport.h"
#include "fileserver/server/file_server.h"
#include "fileserver/server/server_state.h"

namespace dw::fileserver {

namespace {

// Tells when the accounts file has changed since it was last read.
class FileWatch {
public:
    explicit FileWatch(std::string path) : path_(std::move(path)) {}
    bool changed() {
        struct stat info {};
        Stamp now{};
        if (::stat(path_.c_str(), &info) == 0)
            now = {info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_size, info.st_ino};
        bool different = !known_ || now != stamp_;
        stamp_ = now;
        known_ = true;
        return different;
    }

private:
    struct Stamp {
        long seconds = 0, nanoseconds = 0, size = 0;
        unsigned long inode = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    std::string path_;
    Stamp stamp_;
    bool known_ = false;
};

bool ReloadAccounts(FileServer& server, FileWatch& watch, const std::string& path) {
    if (!watch.changed()) return true;
    std::string problem;
    auto accounts = AccountFile::Load(path, &problem);
    if (!accounts) {
        server.events().write("accounts-refused", {{"problem", problem}, {"kept", "the accounts read before"}});
        return false;
    }
    server.setAccounts(std::move(*accounts));
    return true;
}

void TakeClearRequests(FileServer& server, const ServerState& state) {
    if (!state.clearRequested()) return;
    std::string problem;
    for (const ClearRequest& request : state.takeClearRequests(&problem)) {
        if (request.connection) {
            server.clearConnection(request.connection, "admin");
        } else {
            server.clearAccount(request.account, "admin");
        }
    }
    if (!problem.empty()) server.events().write("clear-requests-refused", {{"problem", problem}});
}

}  // namespace

int RunServer(const ServerOptions& options, int stopFd, std::ostream& log) {
    EventLog events(&log);
    std::string problem;
    auto accounts = AccountFile::Load(options.accountsPath, &problem);
    if (!accounts) {
        events.write("accounts-refused", {{"problem", problem}});
        return 1;
    }
    std::optional<ServerState> state;
    if (!options.stateDirectory.empty()) {
        state.emplace(options.stateDirectory);
        if (!state->prepare(&problem)) {
            events.write("state-refused", {{"problem", problem}});
            return 1;
        }
    }
    bool madeKey = false;
    auto keys = state ? state->loadOrMakeKeys(&problem, &madeKey) : KeyPair::Generate();
    if (!keys) {
        events.write("state-refused", {{"problem", state ? problem : "cannot make the log-in key"}});
        return 1;
    }
    if (madeKey || !state) {
        events.write("key-made", {{"fingerprint", KeyFingerprint(keys->publicKey())},
                                  {"kept", state ? state->path(kServerKeyFile) : "nowhere"}});
    }
    int error = 0;
    auto transport = ipx::IpxTransport::Open(options.config, ipx::IpxTransport::Kind::WellKnown, &error);
    if (!transport) {
        events.write("address-refused", {{"address", ipx::FormatIpv4(options.config.address)},
                                         {"port", std::to_string(options.config.port)},
                                         {"broadcast", ipx::FormatIpv4(options.config.broadcast)},
                                         {"problem", std::strerror(error)}});
        return 1;
    }
    FileServer server(options.name, std::move(*keys), options.capacity ? options.capacity : kDefaultConnectionCapacity);
    server.events().setStream(&log);
    server.setAccountsFile(options.accountsPath);
    if (state) {
        server.setEarlierKeys(state->loadEarlierKeys());
        if (!madeKey && state->keyChangedSinceLastStart(server.keys().publicKey())) {
            server.events().write("key-changed", {{"fingerprint", KeyFingerprint(server.keys().publicKey())}});
        }
        if (madeKey) state->keyChangedSinceLastStart(server.keys().publicKey());
    }
    server.setPasswordPolicy(options.policy);
    if (state && !state->loadConnections(&server.connections(), &problem)) {
        server.events().write("state-refused", {{"problem", problem}});
        return 1;
    }
    server.rememberWorkstations();
    if (state) server.lastLogins() = state->loadLastLogins();
    FileWatch watch(options.accountsPath);
    watch.changed();
    // Connections of accounts removed or disabled while the server was down end now.
    server.setAccounts(std::move(*accounts));
    if (state) TakeClearRequests(server, *state);
    // Every change of the table is on disk before its answer goes out; a failed write is told
    // once and tried again at the next change. The last use of connections alone is written at
    // most every kUsageInterval, so that a busy server does not write once a second.
    constexpr auto kUsageInterval = std::chrono::seconds(30);
    auto usageSaved = std::chrono::steady_clock::now();
    bool saveFailed = false;
    auto save = [&](bool usageToo) {
        if (!state) {
            server.takeChanged();
            server.takeUsed();
            server.takeLoginsChanged();
            return;
        }
        const auto now = std::chrono::steady_clock::now();
        bool write = server.takeChanged();
        if (usageToo && now - usageSaved >= kUsageInterval && server.takeUsed()) write = true;
        bool saved = true;
        if (write) {
            usageSaved = now;
            saved = state->saveConnections(server.connections(), &problem);
        }
        if (saved && server.takeLoginsChanged()) saved = state->saveLastLogins(server.lastLogins(), &problem);
        if (saved) {
            saveFailed = false;
        } else if (!saveFailed) {
            saveFailed = true;
            server.events().write("state-unsaved", {{"problem", problem}, {"effect", "not kept across a restart"}});
        }
    };
    save(false);
    server.events().write("started", {{"server", options.name},
                                      {"address", ipx::FormatIpv4(options.config.address)},
                                      {"port", std::to_string(options.config.port)},
                                      {"network", ipx::FormatNetworkNumber(options.config.network)},
                                      {"connections", std::to_string(server.connections().size())}});

    // Once a second, whatever comes in: admins' changes of the accounts and requests to clear
    // connections are taken within a second.
    constexpr auto kTick = std::chrono::seconds(1);
    auto nextTick = std::chrono::steady_clock::now() + kTick;
    std::vector<pollfd> fds{{stopFd, POLLIN, 0}, {server.loginsReadyFd(), POLLIN, 0}};
    for (int fd : transport->fds()) fds.push_back({fd, POLLIN, 0});
    for (;;) {
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - std::chrono::steady_clock::now());
        int ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(0, wait.count())));
        if (ready < 0) {
            if (errno == EINTR) continue;
            server.events().write("stopped", {{"problem", std::string("poll: ") + std::strerror(errno)}});
            return 1;
        }
        if (fds[0].revents) {
            save(true);
            server.events().write("stopped", {});
            return 0;
        }
        if (std::chrono::steady_clock::now() >= nextTick) {
            nextTick = std::chrono::steady_clock::now() + kTick;
            ReloadAccounts(server, watch, options.accountsPath);
            if (state) TakeClearRequests(server, *state);
            save(true);
        }
        if (fds[1].revents & POLLIN) {
            auto answers = server.finishLogins();
            save(false);
            for (const Outgoing& answer : answers) transport->send(answer.header, answer.data, answer.to);
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            transport->drain(fds[i].fd, [&](ipx::IpxPacket&& packet) {
                ReloadAccounts(server, watch, options.accountsPath);
                auto reply = server.handle(packet);
                save(false);
                if (reply) transport->send(reply->header, reply->data, reply->to);
            });
        }
    }
}

}  // namespace dw::fileserver
