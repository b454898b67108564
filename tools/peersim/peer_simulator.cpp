/*
 * Start binds one IPX transport per account, logs each desktop in to the file server and only then
 * starts the single receiving thread. That thread waits in run, decodes packets in handle, answers
 * queries at once or through pending_, and gives each decoded packet to record, which stores it,
 * wakes waitFor and calls the observer. Notes and queries leave on the caller's thread through the
 * same sendPacket as replies. One index ties accounts, desktops_, public_ and the epoll tags
 * together. mutex_ covers the records, the observer and the answering flag, while desktops_ and
 * public_ are read without it because they stop growing before the thread starts.
 */
#include "tools/peersim/peer_simulator.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include "platform/ipx/ipx_transport.h"
#include "fileserver/workstation/workstation_login.h"
#include "platform/netware/fileserver_client.h"
#include "platform/netware/login_state.h"

namespace dw::peersim {

std::string FormatAddress(const PeerAddress& address) {
    std::string text = ipx::FormatNetworkNumber(address.network) + ":";
    // Room for two digits and the terminating zero. The zero padding keeps the text at a fixed
    // width: byte 7 becomes "07".
    char hex[3];
    for (uint8_t byte : address.node) {
        std::snprintf(hex, sizeof hex, "%02X", byte);
        text += hex;
    }
    return text;
}

struct PeerSimulator::Desktop {
    ipx::IpxConfig config;
    std::unique_ptr<ipx::IpxTransport> transport;
    // Created and used under resolveMutex_.
    std::unique_ptr<netware::FileServerClient> client;  // for address questions, made on first use
    netware::LoginState state;
    // Says that a log-out is still owed, which lets logOutAll run twice without harm.
    bool loggedIn = false;
};

PeerSimulator::PeerSimulator(SimulatorOptions options) : options_(std::move(options)) {}

std::unique_ptr<PeerSimulator> PeerSimulator::Start(const SimulatorOptions& options, std::string* problem) {
    if (options.accounts.empty()) {
        *problem = "no accounts: every simulated desktop needs one";
        return nullptr;
    }
    // The constructor is private, so make_unique could not call it. On a failed start this pointer
    // destroys the half-built simulator, and the destructor copes with that state.
    std::unique_ptr<PeerSimulator> simulator(new PeerSimulator(options));
    if (!simulator->bindAll(problem) || !simulator->logInAll(problem)) return nullptr;
    // Must come last: run reads desktops_ and public_ without a lock.
    simulator->thread_ = std::thread(&PeerSimulator::run, simulator.get());
    return simulator;
}

PeerSimulator::~PeerSimulator() {
    // Not joinable when Start failed before creating the thread.
    if (thread_.joinable()) {
        // An eventfd takes exactly eight bytes. The write makes stopEvent_ readable and so wakes
        // an epoll_wait that has no timeout.
        uint64_t one = 1;
        [[maybe_unused]] ssize_t written = ::write(stopEvent_, &one, sizeof one);
        // The thread uses the desktops and epoll_, so it has to end before the log-outs and closes
        // below.
        thread_.join();
    }
    logOutAll();
    if (epoll_ >= 0) ::close(epoll_);
    if (stopEvent_ >= 0) ::close(stopEvent_);
}

const SimDesktop& PeerSimulator::desktop(size_t index) const { return public_.at(index); }

bool PeerSimulator::bindAll(std::string* problem) {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    stopEvent_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (epoll_ < 0 || stopEvent_ < 0) {
        *problem = std::string("epoll: ") + std::strerror(errno);
        return false;
    }
    epoll_event stop{};
    stop.events = EPOLLIN;
    // Cannot clash with a socket's tag, which carries a desktop index in its upper half.
    stop.data.u64 = UINT64_MAX;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, stopEvent_, &stop);

    ipx::Ipv4 broadcast = options_.broadcast.value_or(ipx::DefaultBroadcast(options_.baseAddress));
    for (size_t i = 0; i < options_.accounts.size(); ++i) {
        auto desktop = std::make_unique<Desktop>();
        // Plain integer addition, so it carries between bytes: 0x7F0001FF + 1 is 0x7F000200.
        desktop->config.address = ipx::Ipv4{options_.baseAddress.value + static_cast<uint32_t>(i)};
        desktop->config.broadcast = broadcast;
        desktop->config.port = options_.port;
        desktop->config.network = options_.network;
        int error = 0;
        desktop->transport = ipx::IpxTransport::Open(desktop->config, ipx::IpxTransport::Kind::WellKnown, &error);
        if (!desktop->transport) {
            *problem = "cannot use " + ipx::FormatIpv4(desktop->config.address) + " port " +
                       std::to_string(options_.port) + ": " + std::strerror(error);
            return false;
        }
        for (int fd : desktop->transport->fds()) {
            epoll_event event{};
            event.events = EPOLLIN;
            // Index in the upper 32 bits, descriptor in the lower: desktop 3 with descriptor 17
            // gives 0x0000000300000011. Both are needed because a transport may have several
            // descriptors. run takes the tag apart again.
            event.data.u64 = (static_cast<uint64_t>(i) << 32) | static_cast<uint32_t>(fd);
            ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
        }
        desktops_.push_back(std::move(desktop));
    }
    return true;
}

bool PeerSimulator::logInAll(std::string* problem) {
    for (size_t i = 0; i < desktops_.size(); ++i) {
        Desktop& desktop = *desktops_[i];
        const SimAccount& account = options_.accounts[i];
        auto result = fileserver::LogIn(desktop.config, options_.serverName, options_.serverAddress, account.name,
                                        account.password);
        if (result.outcome != fileserver::LoginOutcome::LoggedIn) {
            // Indexed by the numeric value of LoginOutcome, so order and length must follow that
            // enum.
            static const char* const kWhy[] = {
                "logged in",          "no such server", "the server does not answer", "no such user or wrong password",
                "the server is full", "failed",         "the server's key changed"};
            *problem = account.name + " at " + ipx::FormatIpv4(desktop.config.address) +
                       " could not log in: " + kWhy[static_cast<int>(result.outcome)] +
                       (result.problem.empty() ? "" : " (" + result.problem + ")");
            // The destructor calls this again, but by then loggedIn is false everywhere.
            logOutAll();
            return false;
        }
        desktop.state = result.state;
        desktop.loggedIn = true;
        // Pushed in desktop order, so public_[i] describes desktops_[i].
        public_.push_back({result.state.loginName, result.state.connection, desktop.config.address});
    }
    return true;
}

void PeerSimulator::logOutAll() {
    for (auto& desktop : desktops_) {
        if (!desktop->loggedIn) continue;
        fileserver::LogOut(desktop->config, desktop->state);
        desktop->loggedIn = false;
    }
}

void PeerSimulator::setObserver(PacketObserver observer) {
    // record calls its own copy of the observer, so a packet being recorded right now may still
    // reach the previous one.
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

// Affects queries handled from now on; replies already waiting in pending_ are still sent.
void PeerSimulator::setAnswering(bool answering) {
    std::lock_guard lock(mutex_);
    answering_ = answering;
}

// ---- Sending ---------------------------------------------------------------------------------

bool PeerSimulator::sendPacket(size_t index, const PeerAddress& to, const PeerPacket& packet) {
    // Throws std::out_of_range for an index that has no desktop.
    const Desktop& desktop = *desktops_.at(index);
    IPXHeader header{};
    header.packetType = kPeerPacketType;
    std::memcpy(header.destNetwork, to.network.data(), 4);
    std::memcpy(header.destNode, to.node.data(), 6);
    ipx::WriteHighLow(&header.destSocket, kSaverSocket);
    ipx::WriteHighLow(&header.sourceSocket, kSaverSocket);
    ipx::UdpEndpoint endpoint;
    // The IPX node decides the UDP destination: the broadcast node goes to the transport's
    // broadcast endpoint, and a node that holds an IPv4 address goes there on the shared port.
    // With any other node nothing is sent.
    if (to.node == ipx::kBroadcastNode) {
        endpoint = desktop.transport->broadcastEndpoint();
    } else if (auto address = ipx::Ipv4OfNode(to.node)) {
        endpoint = {*address, options_.port};
    } else {
        return false;
    }
    auto bytes = EncodePeerPacket(packet);
    return desktop.transport->send(header, bytes, endpoint) == 0;
}

// Runs on the receiving thread. The result of the send is dropped, so a reply that fails to leave
// is not retried.
void PeerSimulator::sendReply(size_t index, const PeerAddress& to) {
    PeerPacket reply;
    reply.type = PeerPacketType::Reply;
    reply.number = public_[index].connection;
    reply.name = public_[index].loginName;
    sendPacket(index, to, reply);
}

std::optional<Clock::time_point> PeerSimulator::sendQuery(size_t from) {
    PeerPacket query;
    query.type = PeerPacketType::Query;
    query.name = desktops_.at(from)->state.serverName;
    PeerAddress everyone{options_.network, ipx::kBroadcastNode};
    // Taken before the send, so that no reply can carry an earlier arrival time. It uses the same
    // clock as ReceivedPacket::at, so the two can be subtracted.
    Clock::time_point sent = Clock::now();
    if (!sendPacket(from, everyone, query)) return std::nullopt;
    return sent;
}

std::optional<PeerAddress> PeerSimulator::resolve(size_t from, uint32_t connection) {
    // Lets one question run at a time. It is separate from mutex_ so that waiting for the server
    // does not hold up the receiving thread.
    std::lock_guard lock(resolveMutex_);
    Desktop& desktop = *desktops_.at(from);
    // A failed Open leaves client null, so the next call tries again.
    if (!desktop.client) {
        int error = 0;
        desktop.client = netware::FileServerClient::Open(desktop.config, &error);
        if (!desktop.client) return std::nullopt;
    }
    netware::Request request;
    request.function = netware::Function::ConnectionAddress;
    // The connection and key are those of the asking desktop; target is the connection asked
    // about.
    request.connection = desktop.state.connection;
    request.key = desktop.state.key;
    request.target = connection;
    auto reply = desktop.client->ask(request, {desktop.state.server, desktop.state.network});
    if (!reply || reply->completion != netware::Completion::Ok) return std::nullopt;
    return PeerAddress{reply->network, reply->node};
}

bool PeerSimulator::sendNote(size_t from, uint32_t target, const std::string& message) {
    // Asked anew for every note. Without an address nothing is sent and the result is false.
    auto address = resolve(from, target);
    return address && sendNoteTo(from, *address, message);
}

bool PeerSimulator::sendNoteTo(size_t from, const PeerAddress& target, const std::string& message) {
    PeerPacket note;
    note.type = PeerPacketType::Note;
    note.name = public_.at(from).label();
    note.message = message;
    return sendPacket(from, target, note);
}

// ---- Receiving -------------------------------------------------------------------------------

void PeerSimulator::record(ReceivedPacket packet) {
    std::unique_lock lock(mutex_);
    // Copied so that the observer can run after the unlock; it may then call received() or
    // setObserver() without deadlocking on mutex_.
    PacketObserver observer = observer_;
    // With keepRecords off, waitFor is still woken but sees no new packets.
    if (options_.keepRecords) records_.push_back(packet);
    lock.unlock();
    arrived_.notify_all();
    // Runs on the receiving thread, so a slow observer delays all desktops.
    if (observer) observer(packet);
}

void PeerSimulator::handle(size_t index, const ipx::IpxPacket& received) {
    // Packets for other sockets, and those that do not decode, are dropped without a record.
    if (received.destinationSocket() != kSaverSocket) return;
    auto packet = DecodePeerPacket(received.data);
    if (!packet) return;
    ReceivedPacket entry;
    entry.desktop = index;
    entry.type = packet->type;
    std::memcpy(entry.from.network.data(), received.header.sourceNetwork, 4);
    entry.from.node = received.sourceNode();
    entry.broadcast = received.destinationNode() == ipx::kBroadcastNode;
    entry.name = packet->name;
    entry.number = packet->number;
    entry.message = packet->message;
    entry.at = Clock::now();
    // A query naming another server is recorded but not answered.
    if (packet->type == PeerPacketType::Query && SameText(packet->name, desktops_[index]->state.serverName)) {
        bool answering;
        {
            std::lock_guard lock(mutex_);
            answering = answering_;
        }
        if (answering) {
            // Set when the reply is sent or queued, so with a spread the record can appear before
            // the reply leaves.
            entry.answered = true;
            if (options_.replySpreadMs > 0) {
                static thread_local std::mt19937 random{std::random_device{}()};
                // Both ends are included. With a spread of 50 and a draw of 20, the reply is due
                // 20 ms after arrival.
                auto wait = std::uniform_int_distribution<int>(0, options_.replySpreadMs)(random);
                pending_.push_back({entry.at + std::chrono::milliseconds(wait), index, entry.from});
            } else {
                sendReply(index, entry.from);
            }
        }
    }
    record(std::move(entry));
}

void PeerSimulator::sendDueReplies(Clock::time_point now) {
    // Moves replies that are due to the back. At time 100, with replies due at 90, 130 and 100,
    // the one for 130 stays and the other two are sent, in no fixed order.
    auto due =
        std::partition(pending_.begin(), pending_.end(), [&](const PendingReply& reply) { return reply.due > now; });
    for (auto it = due; it != pending_.end(); ++it) sendReply(it->desktop, it->to);
    pending_.erase(due, pending_.end());
}

int PeerSimulator::nextTimeoutMs(Clock::time_point now) {
    // Minus one makes epoll_wait block until a descriptor is ready.
    if (pending_.empty()) return -1;
    auto next = std::min_element(pending_.begin(), pending_.end(), [](const PendingReply& a, const PendingReply& b) {
                    return a.due < b.due;
                })->due;
    auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
    // The cast cuts off fractions, so one is added to avoid waking too early: 2.7 ms left becomes
    // 2, then 3. A reply 5 ms overdue gives -4, clamped to 0. Waits over a second are split, as
    // run computes the timeout again each round.
    return static_cast<int>(std::clamp<long long>(wait + 1, 0, 1000));
}

void PeerSimulator::run() {
    std::vector<epoll_event> events(256);
    for (;;) {
        int ready = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), nextTimeoutMs(Clock::now()));
        // After an interrupted wait, ready is -1, so the event loop is skipped and due replies
        // still go out.
        if (ready < 0 && errno != EINTR) return;
        for (int i = 0; i < ready; ++i) {
            // Leaves at once; replies still in pending_ are not sent.
            if (events[i].data.u64 == UINT64_MAX) return;
            size_t index = static_cast<size_t>(events[i].data.u64 >> 32);
            int fd = static_cast<int>(static_cast<uint32_t>(events[i].data.u64));
            desktops_[index]->transport->drain(fd, [&](ipx::IpxPacket&& packet) { handle(index, packet); });
        }
        sendDueReplies(Clock::now());
    }
}

std::vector<ReceivedPacket> PeerSimulator::received() const {
    // The copy is made under the lock, so the caller's list is unaffected by later arrivals.
    std::lock_guard lock(mutex_);
    return records_;
}

std::vector<ReceivedPacket> PeerSimulator::received(PeerPacketType type) const {
    std::lock_guard lock(mutex_);
    std::vector<ReceivedPacket> chosen;
    for (const ReceivedPacket& packet : records_) {
        if (packet.type == type) chosen.push_back(packet);
    }
    return chosen;
}

void PeerSimulator::clearReceived() {
    std::lock_guard lock(mutex_);
    records_.clear();
}

bool PeerSimulator::waitFor(const std::function<bool(const std::vector<ReceivedPacket>&)>& done, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    // done runs with mutex_ held, so it must not call received() or other methods that lock it. It
    // is tested before the first wait and once more at the timeout, and that last result is
    // returned.
    return arrived_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done(records_); });
}

}  // namespace dw::peersim
