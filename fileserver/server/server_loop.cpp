#include "fileserver/server/server_loop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/ipx/ipx_transport.h"
#include "platform/kernel/unique_fd.h"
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

// A clear-requests file that cannot be taken stays there and is looked at again every second:
// its problem is told once (in `told`), and again only when it changes or once it was taken.
void TakeClearRequests(FileServer& server, const ServerState& state, std::string* told) {
    if (!state.clearRequested()) {
        told->clear();
        return;
    }
    std::string problem;
    for (const ClearRequest& request : state.takeClearRequests(&problem)) {
        if (request.connection) {
            server.clearConnection(request.connection, "admin");
        } else {
            server.clearAccount(request.account, "admin");
        }
    }
    if (!problem.empty() && problem != *told) server.events().write("clear-requests-refused", {{"problem", problem}});
    *told = problem;
}

// Writes the state files on a thread of its own: a write waits for the disk (fsync), and the
// loop must go on answering meanwhile. The answers that report a change of the table go out only
// once the write that holds the change is done (held), as before; all others go at once. Writes
// are done in order; a write waiting behind another takes the newer table instead of queueing.
class StateWriter {
public:
    struct Done {
        std::vector<Outgoing> answers;
        std::string problem;  // empty when every write succeeded
    };

    explicit StateWriter(const ServerState& state)
        : state_(state), ready_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), thread_(&StateWriter::run, this) {}
    ~StateWriter() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    StateWriter(const StateWriter&) = delete;
    StateWriter& operator=(const StateWriter&) = delete;

    int readyFd() const { return ready_.get(); }
    void write(std::optional<ConnectionTable> connections, std::optional<LastLogins> logins,
               std::vector<Outgoing> held) {
        std::lock_guard lock(mutex_);
        if (!waiting_) waiting_.emplace();
        if (connections) waiting_->connections = std::move(connections);
        if (logins) waiting_->logins = std::move(logins);
        for (Outgoing& answer : held) waiting_->held.push_back(std::move(answer));
        wake_.notify_one();
    }
    // What has been written since the last call.
    Done take() {
        std::lock_guard lock(mutex_);
        uint64_t count = 0;
        [[maybe_unused]] ssize_t got = ::read(ready_.get(), &count, sizeof count);
        return std::exchange(done_, {});
    }
    // Waits until nothing is waiting or being written.
    void flush() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [&] { return !waiting_ && !writing_; });
    }

private:
    struct Job {
        std::optional<ConnectionTable> connections;
        std::optional<LastLogins> logins;
        std::vector<Outgoing> held;
    };
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [&] { return stopping_ || waiting_; });
            if (!waiting_) return;
            Job job = std::move(*waiting_);
            waiting_.reset();
            writing_ = true;
            lock.unlock();
            std::string problem;
            bool saved = !job.connections || state_.saveConnections(*job.connections, &problem);
            if (saved && job.logins) saved = state_.saveLastLogins(*job.logins, &problem);
            lock.lock();
            writing_ = false;
            for (Outgoing& answer : job.held) done_.answers.push_back(std::move(answer));
            if (!saved) done_.problem = problem;
            uint64_t one = 1;
            [[maybe_unused]] ssize_t written = ::write(ready_.get(), &one, sizeof one);
            idle_.notify_all();
        }
    }

    const ServerState& state_;
    kernel::UniqueFd ready_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::optional<Job> waiting_;
    bool writing_ = false;
    bool stopping_ = false;
    Done done_;
    std::thread thread_;  // last: it uses the members above
};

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
    server.setIdleLimit(options.idleLimit);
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
    std::string clearProblem;
    if (state) TakeClearRequests(server, *state, &clearProblem);
    // Every change of the table is on disk before its answer goes out; a failed write is told
    // once and tried again at the next change. The last use of connections alone is written at
    // most every kUsageInterval, so that a busy server does not write once a second. The writes
    // are the writer thread's; the loop hands it copies.
    constexpr auto kUsageInterval = std::chrono::seconds(30);
    auto usageSaved = std::chrono::steady_clock::now();
    bool saveFailed = false;
    std::optional<StateWriter> writer;
    if (state) writer.emplace(*state);
    const auto report = [&](const std::string& saveProblem) {
        if (saveProblem.empty()) {
            saveFailed = false;
        } else if (!saveFailed) {
            saveFailed = true;
            server.events().write("state-unsaved", {{"problem", saveProblem}, {"effect", "not kept across a restart"}});
        }
    };
    // Hands what changed to the writer with the answers that must wait for it; false when
    // nothing is to be written (the answers are then free to go). `last`: the server stops, and
    // the connections' last use and request counters are written whatever the interval, so that
    // no request taken before the stop is taken again after it.
    const auto save = [&](bool usageToo, std::vector<Outgoing>& held, bool last = false) {
        if (!state) {
            server.takeChanged();
            server.takeUsed();
            server.takeLoginsChanged();
            return false;
        }
        const auto now = std::chrono::steady_clock::now();
        bool write = server.takeChanged();
        if (usageToo && (last || now - usageSaved >= kUsageInterval) && server.takeUsed()) write = true;
        if (write) usageSaved = now;
        const bool logins = server.takeLoginsChanged();
        if (!write && !logins) return false;
        writer->write(write ? std::optional<ConnectionTable>(server.connections()) : std::nullopt,
                      logins ? std::optional<LastLogins>(server.lastLogins()) : std::nullopt, std::move(held));
        held.clear();
        return true;
    };
    const auto sendAll = [&](std::vector<Outgoing>& answers) {
        for (const Outgoing& answer : answers) transport->send(answer.header, answer.data, answer.to);
        answers.clear();
    };
    const auto written = [&] {
        StateWriter::Done done = writer->take();
        sendAll(done.answers);
        report(done.problem);
    };
    std::vector<Outgoing> none;
    save(false, none);
    if (writer) {
        writer->flush();
        written();
    }
    server.events().write("started", {{"server", options.name},
                                      {"address", ipx::FormatIpv4(options.config.address)},
                                      {"port", std::to_string(options.config.port)},
                                      {"network", ipx::FormatNetworkNumber(options.config.network)},
                                      {"connections", std::to_string(server.connections().size())}});

    // Once a second, whatever comes in: admins' changes of the accounts and requests to clear
    // connections are taken within a second.
    constexpr auto kTick = std::chrono::seconds(1);
    auto nextTick = std::chrono::steady_clock::now() + kTick;
    std::vector<pollfd> fds{
        {stopFd, POLLIN, 0}, {server.loginsReadyFd(), POLLIN, 0}, {writer ? writer->readyFd() : -1, POLLIN, 0}};
    constexpr size_t kFirstTransportFd = 3;
    for (int fd : transport->fds()) {
        // Room for a flood's datagrams while the loop is off the core for a moment: the default
        // (208 KiB, some 200 datagrams) is full within 40 ms at 5000 a second, and a question
        // dropped then is answered only at the client's next try, 250 ms later. The kernel caps
        // it at net.core.rmem_max.
        constexpr int kReceiveBuffer = 2 << 20;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBuffer, sizeof kReceiveBuffer);
        fds.push_back({fd, POLLIN, 0});
    }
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
            std::vector<Outgoing> held;
            save(true, held, true);
            if (writer) {
                writer->flush();
                written();
            }
            server.events().write("stopped", {});
            return 0;
        }
        if (std::chrono::steady_clock::now() >= nextTick) {
            nextTick = std::chrono::steady_clock::now() + kTick;
            ReloadAccounts(server, watch, options.accountsPath);
            if (state) TakeClearRequests(server, *state, &clearProblem);
            save(true, none);
        }
        if (fds[1].revents & POLLIN) {
            std::vector<Outgoing> answers = server.finishLogins();
            if (!save(false, answers)) sendAll(answers);
        }
        if (fds[2].revents & POLLIN) written();
        for (size_t i = kFirstTransportFd; i < fds.size(); ++i) {
            if (!(fds[i].revents & POLLIN)) continue;
            transport->drain(fds[i].fd, [&](ipx::IpxPacket&& packet) {
                ReloadAccounts(server, watch, options.accountsPath);
                auto reply = server.handle(packet);
                std::vector<Outgoing> answers;
                if (reply) answers.push_back(std::move(*reply));
                if (!save(false, answers)) sendAll(answers);
            });
        }
    }
}

}  // namespace dw::fileserver
