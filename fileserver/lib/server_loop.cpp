/*
 * Starts the file server and runs its loop on one thread. Accounts, key pair and transport are
 * made in turn, then poll waits on the stop descriptor and the transport's descriptors together.
 * Each packet drained passes an accounts check, goes to FileServer::handle, and its reply, if
 * there is one, leaves by the same transport. A failed start or poll returns 1, a stop returns 0.
 */
#include "lib/server_loop.h"

#include <poll.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "ipx/ipx_transport.h"
#include "lib/file_server.h"

namespace dw::fileserver {

namespace {

// Tells when the accounts file has changed since it was last read.
class FileWatch {
public:
    explicit FileWatch(std::string path) : path_(std::move(path)) {}
    // A failed stat leaves the zero stamp, so a file that vanishes counts as one change and its
    // return as another. The first call is true, as nothing is known yet.
    bool changed() {
        struct stat info{};
        Stamp now{};
        if (::stat(path_.c_str(), &info) == 0) now = {info.st_mtim.tv_sec, info.st_mtim.tv_nsec, info.st_size, info.st_ino};
        bool different = !known_ || now != stamp_;
        stamp_ = now;
        known_ = true;
        return different;
    }

private:
    struct Stamp {
        long seconds = 0, nanoseconds = 0, size = 0;
        // A file replaced by rename usually has another inode, which shows the change even where
        // size and time are equal.
        unsigned long inode = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    std::string path_;
    Stamp stamp_;
    bool known_ = false;
};

bool ReloadAccounts(FileServer& server, FileWatch& watch, const std::string& path, std::ostream& log) {
    // changed() has already stored the new stamp, so a malformed file is logged once, not again
    // for each packet, until it changes again.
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
    auto keys = KeyPair::Generate();
    if (!keys) {
        log << "nwserver: cannot make the log-in key\n";
        return 1;
    }
    int error = 0;
    auto transport = ipx::IpxTransport::Open(options.config, ipx::IpxTransport::Kind::WellKnown, &error);
    if (!transport) {
        log << "nwserver: cannot use " << ipx::FormatIpv4(options.config.address) << " port " << options.config.port
            << " (broadcast " << ipx::FormatIpv4(options.config.broadcast) << "): " << std::strerror(error) << "\n";
        return 1;
    }
    FileServer server(options.name, std::move(*keys),
                      options.capacity ? options.capacity : kDefaultConnectionCapacity);
    FileWatch watch(options.accountsPath);
    watch.changed();
    server.setAccounts(std::move(*accounts));
    log << "nwserver: " << options.name << " at " << ipx::FormatIpv4(options.config.address) << " port "
        << options.config.port << ", network " << ipx::FormatNetworkNumber(options.config.network) << "\n"
        << std::flush;

    std::vector<pollfd> fds{{stopFd, POLLIN, 0}};
    for (int fd : transport->fds()) fds.push_back({fd, POLLIN, 0});
    for (;;) {
        int ready = ::poll(fds.data(), fds.size(), -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            log << "nwserver: poll: " << std::strerror(errno) << "\n";
            return 1;
        }
        // Index 0 is the stop descriptor. Any event on it, an error or hang-up included, ends the
        // loop before waiting packets are read.
        if (fds[0].revents) return 0;
        for (size_t i = 1; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            transport->drain(fds[i].fd, [&](ipx::IpxPacket&& packet) {
                ReloadAccounts(server, watch, options.accountsPath, log);
                if (auto reply = server.handle(packet)) transport->send(reply->header, reply->data, reply->to);
            });
        }
    }
}

}  // namespace dw::fileserver
