#include "fileserver/server/server_loop.h"

#include <poll.h>
#include <sys/stat.h>

#include <cerrno>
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

bool ReloadAccounts(FileServer& server, FileWatch& watch, const std::string& path, std::ostream& log) {
    if (!watch.changed()) return true;
    std::string problem;
    auto accounts = AccountFile::Load(path, &problem);
    if (!accounts) {
        log << "nwserver: " << problem << " (keeping the accounts read before)\n";
        return false;
    }
    server.setAccounts(std::move(*accounts));
    return true;
}

}  // namespace

int RunServer(const ServerOptions& options, int stopFd, std::ostream& log) {
    std::string problem;
    auto accounts = AccountFile::Load(options.accountsPath, &problem);
    if (!accounts) {
        log << "nwserver: " << problem << "\n";
        return 1;
    }
    std::optional<ServerState> state;
    if (!options.stateDirectory.empty()) {
        state.emplace(options.stateDirectory);
        if (!state->prepare(&problem)) {
            log << "nwserver: " << problem << "\n";
            return 1;
        }
    }
    auto keys = state ? state->loadOrMakeKeys(&problem) : KeyPair::Generate();
    if (!keys) {
        log << "nwserver: " << (state ? problem : "cannot make the log-in key") << "\n";
        return 1;
    }
    int error = 0;
    auto transport = ipx::IpxTransport::Open(options.config, ipx::IpxTransport::Kind::WellKnown, &error);
    if (!transport) {
        log << "nwserver: cannot use " << ipx::FormatIpv4(options.config.address) << " port " << options.config.port
            << " (broadcast " << ipx::FormatIpv4(options.config.broadcast) << "): " << std::strerror(error) << "\n";
        return 1;
    }
    FileServer server(options.name, std::move(*keys), options.capacity ? options.capacity : kDefaultConnectionCapacity);
    if (state && !state->loadConnections(&server.connections(), &problem)) {
        log << "nwserver: " << problem << "\n";
        return 1;
    }
    FileWatch watch(options.accountsPath);
    watch.changed();
    server.setAccounts(std::move(*accounts));
    // Every change of the table is on disk before its answer goes out; a failed write is told
    // once and tried again at the next change.
    bool saveFailed = false;
    auto save = [&] {
        if (!server.takeChanged() || !state) return;
        if (state->saveConnections(server.connections(), &problem)) {
            saveFailed = false;
        } else if (!saveFailed) {
            saveFailed = true;
            log << "nwserver: " << problem << " (connections will not survive a restart)\n" << std::flush;
        }
    };
    log << "nwserver: " << options.name << " at " << ipx::FormatIpv4(options.config.address) << " port "
        << options.config.port << ", network " << ipx::FormatNetworkNumber(options.config.network) << "\n"
        << std::flush;

    std::vector<pollfd> fds{{stopFd, POLLIN, 0}, {server.loginsReadyFd(), POLLIN, 0}};
    for (int fd : transport->fds()) fds.push_back({fd, POLLIN, 0});
    for (;;) {
        int ready = ::poll(fds.data(), fds.size(), -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            log << "nwserver: poll: " << std::strerror(errno) << "\n";
            return 1;
        }
        if (fds[0].revents) return 0;
        if (fds[1].revents & POLLIN) {
            auto answers = server.finishLogins();
            save();
            for (const Outgoing& answer : answers) transport->send(answer.header, answer.data, answer.to);
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            transport->drain(fds[i].fd, [&](ipx::IpxPacket&& packet) {
                ReloadAccounts(server, watch, options.accountsPath, log);
                auto reply = server.handle(packet);
                save();
                if (reply) transport->send(reply->header, reply->data, reply->to);
            });
        }
    }
}

}  // namespace dw::fileserver
