// Plays many desktops at once, each at an IPv4 address of its own (its IPX node) and each a
// real logged-in connection of the file server, so that a real saver's sender checks pass.
// Every simulated desktop answers the network checks of its server as a saver does, can send
// notes and network checks of its own, and records what it receives for tests and benchmarks.
//
// One thread receives for all desktops (epoll over their UDP sockets) and answers queries;
// the calls below may be made from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/ipx/ipv4_endpoint.h"
#include "platform/ipx/ipx_wire.h"
#include "platform/ipx/net_config.h"
#include "tools/peersim/peer_wire.h"
#include "tools/peersim/sim_accounts.h"

namespace dw::peersim {

using Clock = std::chrono::steady_clock;

// An IPX network and node: where a packet came from, or where one goes.
struct PeerAddress {
    ipx::NetworkNumber network{};
    ipx::NodeAddress node{};
    friend bool operator==(const PeerAddress&, const PeerAddress&) = default;
};
// "0000BEEF:00007F000102"
std::string FormatAddress(const PeerAddress& address);

struct SimulatorOptions {
    std::string serverName;
    std::optional<ipx::Ipv4> serverAddress;  // none: the server is found by a broadcast question
    uint16_t port = ipx::kDefaultUdpPort;    // the segment's UDP port
    ipx::NetworkNumber network{};
    std::optional<ipx::Ipv4> broadcast;  // none: the default for the base address
    ipx::Ipv4 baseAddress;               // desktop i is at baseAddress + i
    std::vector<SimAccount> accounts;    // desktop i logs in with accounts[i]
    // Each answer to a query waits a random 0 to replySpreadMs ms, as desktops of different
    // speeds would answer; 0 answers at once.
    int replySpreadMs = 0;
    // Received packets are kept for received() unless this is false (a long run that only
    // watches them through onPacket).
    bool keepRecords = true;
};

struct SimDesktop {
    std::string loginName;  // as the file server gives it, case kept
    uint32_t connection = 0;
    ipx::Ipv4 address;
    std::string label() const { return PeerLabel(loginName, connection); }
};

struct ReceivedPacket {
    size_t desktop = 0;  // the simulated desktop that received it
    PeerPacketType type = PeerPacketType::Query;
    PeerAddress from;        // its source network and node
    bool broadcast = false;  // sent to the broadcast node
    std::string name;        // server name (query), login name (reply), sender label (note)
    uint32_t number = 0;     // connection number (reply)
    std::string message;     // note
    bool answered = false;   // a query this desktop answered
    Clock::time_point at;
    // The label the packet names: "name (number)" for a reply, the sender label of a note.
    std::string label() const { return type == PeerPacketType::Reply ? PeerLabel(name, number) : name; }
};

class PeerSimulator {
public:
    using PacketObserver = std::function<void(const ReceivedPacket&)>;

    // Binds every desktop's address, logs each in and starts answering. nullopt and *problem
    // when any of it fails (desktops already logged in are logged out again).
    static std::unique_ptr<PeerSimulator> Start(const SimulatorOptions& options, std::string* problem);
    // Stops answering and logs every desktop out.
    ~PeerSimulator();
    PeerSimulator(const PeerSimulator&) = delete;
    PeerSimulator& operator=(const PeerSimulator&) = delete;

    size_t size() const { return desktops_.size(); }
    const SimDesktop& desktop(size_t index) const;
    const SimulatorOptions& options() const { return options_; }

    // Called on the receiving thread for every packet received (set before traffic matters).
    void setObserver(PacketObserver observer);
    // Whether the desktops answer queries (they do from the start).
    void setAnswering(bool answering);

    // Broadcasts a network check for the server from desktop `from`; the time it left.
    std::optional<Clock::time_point> sendQuery(size_t from);
    // Sends a note from desktop `from` to the desktop logged in as connection `target`, whose
    // address is asked from the file server as a saver asks it. false when it was not sent.
    bool sendNote(size_t from, uint32_t target, const std::string& message);
    // Sends a note from desktop `from` straight to the desktop at `target`.
    bool sendNoteTo(size_t from, const PeerAddress& target, const std::string& message);
    // The network and node of connection `connection`, asked from the file server.
    std::optional<PeerAddress> resolve(size_t from, uint32_t connection);

    // What the desktops received, in order of arrival.
    std::vector<ReceivedPacket> received() const;
    std::vector<ReceivedPacket> received(PeerPacketType type) const;
    void clearReceived();
    // Waits until `done` holds for the records (checked at every arrival) or timeoutMs pass.
    bool waitFor(const std::function<bool(const std::vector<ReceivedPacket>&)>& done, int timeoutMs) const;

private:
    struct Desktop;
    struct PendingReply {
        Clock::time_point due;
        size_t desktop;
        PeerAddress to;
    };

    explicit PeerSimulator(SimulatorOptions options);
    bool bindAll(std::string* problem);
    bool logInAll(std::string* problem);
    void logOutAll();
    void run();
    void handle(size_t desktop, const ipx::IpxPacket& packet);
    void sendReply(size_t desktop, const PeerAddress& to);
    bool sendPacket(size_t desktop, const PeerAddress& to, const PeerPacket& packet);
    void record(ReceivedPacket packet);
    void sendDueReplies(Clock::time_point now);
    int nextTimeoutMs(Clock::time_point now);

    SimulatorOptions options_;
    std::vector<std::unique_ptr<Desktop>> desktops_;
    std::vector<SimDesktop> public_;  // what desktop() shows, filled at log-in

    int epoll_ = -1;
    int stopEvent_ = -1;
    std::thread thread_;
    bool answering_ = true;              // guarded by mutex_
    std::vector<PendingReply> pending_;  // receiving thread only

    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::vector<ReceivedPacket> records_;
    PacketObserver observer_;
    std::mutex resolveMutex_;
};

}  // namespace dw::peersim
