// The saver with its network side: an in-process saver desktop on the headless platform and
// the test clock, a file server on a thread, test nodes (plain UDP sockets on loopback
// addresses of their own) and other desktops as real `driftwhorl /s` processes.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/saver_platform_test.h"
#include "tests/support/nwtest.h"
#include "tests/support/programs.h"
#include "tests/support/server_thread.h"
#include "dwtest.h"
#include "host/host.h"
#include "fileserver/workstation/workstation_login.h"
#include "platform/netware/login_state.h"
#include "netware/netware.h"
#include "protocol/protocol.h"
#include "scene/scene.h"
#include "settings/settings.h"
#include "win16.h"

namespace savernet {

inline constexpr char kServerName[] = "FS1";
inline constexpr int kServerHost = 10;
inline constexpr int kSaverHost = 2;
inline constexpr uint16_t kSaverSocket = 0x2D19;
inline const dw::ipx::NetworkNumber kNetwork{0x00, 0x00, 0xBE, 0xEF};
inline constexpr char kNotLoggedInText[] = "You must be logged on to a file server to use Driftwhorl!";

inline dw::ipx::NodeAddress Node(int host) { return dw::ipx::NodeOf(nwtest::Loopback(host)); }
inline dw::ipx::Ipv4 SegmentBroadcast() { return dw::ipx::Ipv4{0x7FFFFFFFu}; }

// A peer packet of 111 bytes as a desktop builds it.
inline std::vector<uint8_t> PeerPacket(uint16_t type, uint32_t number, const std::string& name,
                                       const std::string& message = "") {
    std::vector<uint8_t> packet(PEER_PACKET_SIZE, 0);
    packet[0] = 'D';
    packet[1] = 'W';
    packet[PACKET_TYPE_OFFSET] = static_cast<uint8_t>(type);
    packet[PACKET_TYPE_OFFSET + 1] = static_cast<uint8_t>(type >> 8);
    for (int i = 0; i < 4; ++i) packet[PACKET_NUMBER_OFFSET + i] = static_cast<uint8_t>(number >> (8 * i));
    std::memcpy(&packet[PACKET_NAME_OFFSET], name.data(), std::min<size_t>(name.size(), PACKET_NAME_SIZE));
    std::memcpy(&packet[PACKET_MESSAGE_OFFSET], message.data(), std::min<size_t>(message.size(), PACKET_MESSAGE_SIZE));
    return packet;
}

// An IPX datagram on this segment's network from `sourceNode` to the saver socket of `destNode`.
inline std::vector<uint8_t> ToSaverSocket(const dw::ipx::NodeAddress& sourceNode, const dw::ipx::NodeAddress& destNode,
                                          const std::vector<uint8_t>& data, uint16_t sourceSocket = kSaverSocket) {
    IPXHeader header{};
    header.packetType = 4;
    std::memcpy(header.destNetwork, kNetwork.data(), 4);
    std::memcpy(header.destNode, destNode.data(), 6);
    dw::ipx::WriteHighLow(&header.destSocket, kSaverSocket);
    std::memcpy(header.sourceNetwork, kNetwork.data(), 4);
    std::memcpy(header.sourceNode, sourceNode.data(), 6);
    dw::ipx::WriteHighLow(&header.sourceSocket, sourceSocket);
    return dw::ipx::EncodeDatagram(header, data);
}

// What a received peer packet says.
struct ReceivedPacket {
    dw::ipx::IpxPacket ipx;
    uint16_t type = 0;
    uint32_t number = 0;
    std::string name;
    std::string message;
};

inline std::optional<ReceivedPacket> ParsePeerPacket(const std::vector<uint8_t>& datagram, dw::ipx::UdpEndpoint from) {
    auto ipx = dw::ipx::DecodeDatagram(datagram, from);
    if (!ipx || ipx->data.size() < PEER_PACKET_SIZE) return std::nullopt;
    ReceivedPacket packet;
    packet.ipx = *ipx;
    const uint8_t* p = ipx->data.data();
    packet.type = static_cast<uint16_t>(p[PACKET_TYPE_OFFSET] | (p[PACKET_TYPE_OFFSET + 1] << 8));
    for (int i = 0; i < 4; ++i) packet.number |= static_cast<uint32_t>(p[PACKET_NUMBER_OFFSET + i]) << (8 * i);
    packet.name.assign(reinterpret_cast<const char*>(p + PACKET_NAME_OFFSET),
                       strnlen(reinterpret_cast<const char*>(p + PACKET_NAME_OFFSET), PACKET_NAME_SIZE));
    packet.message.assign(reinterpret_cast<const char*>(p + PACKET_MESSAGE_OFFSET),
                          strnlen(reinterpret_cast<const char*>(p + PACKET_MESSAGE_OFFSET), PACKET_MESSAGE_SIZE));
    return packet;
}

// A node of the test: a plain UDP socket on 127.0.0.host and the segment's port, sending
// hand-made datagrams and reading what the saver sends it.
class TestNode {
public:
    TestNode(int host, uint16_t port) : host_(host), port_(port), socket_({nwtest::Loopback(host), port}) {}
    bool valid() const { return socket_.valid(); }
    dw::ipx::NodeAddress node() const { return Node(host_); }

    void sendToSaver(const std::vector<uint8_t>& data, uint16_t sourceSocket = kSaverSocket) {
        sendAs(node(), data, sourceSocket);
    }
    // Sends with a source node of the caller's choosing in the IPX header.
    void sendAs(const dw::ipx::NodeAddress& claimedNode, const std::vector<uint8_t>& data,
                uint16_t sourceSocket = kSaverSocket) {
        socket_.send(ToSaverSocket(claimedNode, Node(kSaverHost), data, sourceSocket),
                     {nwtest::Loopback(kSaverHost), port_});
    }
    // The next peer packet that has already arrived, without waiting.
    std::optional<ReceivedPacket> take() {
        dw::ipx::UdpEndpoint from;
        auto datagram = socket_.receive(0, &from);
        if (datagram.empty()) return std::nullopt;
        return ParsePeerPacket(datagram, from);
    }

private:
    int host_;
    uint16_t port_;
    nwtest::PlainSocket socket_;
};

// A listener on the segment's broadcast address: it hears every network check.
class BroadcastListener {
public:
    explicit BroadcastListener(uint16_t port) : socket_({SegmentBroadcast(), port}, true) {}
    bool valid() const { return socket_.valid(); }
    // The queries from `host` that arrived since the last call for that host, waiting (with a
    // bound) until there are at least `atLeast` of them.
    int takeQueriesFrom(int host, int atLeast = 0) {
        drain();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (heard_[host] - reported_[host] < atLeast && std::chrono::steady_clock::now() < deadline) {
            dw::ipx::UdpEndpoint from;
            auto datagram = socket_.receive(100, &from);
            if (!datagram.empty()) take(datagram, from);
            drain();
        }
        const int count = heard_[host] - reported_[host];
        reported_[host] = heard_[host];
        return count;
    }
    const std::vector<ReceivedPacket>& queries() const { return queries_; }

private:
    void drain() {
        for (;;) {
            dw::ipx::UdpEndpoint from;
            auto datagram = socket_.receive(0, &from);
            if (datagram.empty()) return;
            take(datagram, from);
        }
    }
    void take(const std::vector<uint8_t>& datagram, dw::ipx::UdpEndpoint from) {
        auto packet = ParsePeerPacket(datagram, from);
        if (!packet || packet->type != PACKET_QUERY) return;
        queries_.push_back(*packet);
        if (auto address = dw::ipx::Ipv4OfNode(packet->ipx.sourceNode()))
            ++heard_[static_cast<int>(address->value & 0xFF)];
    }
    nwtest::PlainSocket socket_;
    std::vector<ReceivedPacket> queries_;
    std::map<int, int> heard_;
    std::map<int, int> reported_;
};

// Another desktop: `driftwhorl /s` as a process of its own, output into a log file.
class PeerProcess {
public:
    PeerProcess(const std::string& program, const std::map<std::string, std::string>& env, const std::string& logPath)
        : child_({program, "/s"}, env, logPath) {
        child_.closeInput();
    }

    bool alive() { return child_.running(); }
    // Sends SIGTERM and waits for the end; the exit value, or -1 when it did not end normally.
    int terminate(int timeoutMs = 20000) {
        child_.signal(SIGTERM);
        return child_.waitExit(timeoutMs).value_or(-1);
    }
    // The exit value of a process that has ended normally, else -1.
    int exitValue() const { return child_.exitValue().value_or(-1); }
    std::string log() const { return child_.output(); }

private:
    testsupport::ChildProcess child_;
};

// A desktop that is another process: its Windows directory, workstation, login and process.
struct PeerDesktop {
    std::string user;
    int host = 0;
    std::string directory;
    dw::netware::LoginState login;
    std::string snapshot;
    std::unique_ptr<PeerProcess> process;
    std::string label() const { return login.loginName + " (" + std::to_string(login.connection) + ")"; }
};

// Window handles that name a window right now.
inline int LiveWindows() {
    int count = 0;
    for (unsigned handle = 1; handle <= 0xFFFF; ++handle) count += IsWindow(static_cast<HWND>(handle)) ? 1 : 0;
    return count;
}

// The notes delivered to the scene, as WM_NOTEARRIVED found them in the arrival buffers.
struct DeliveredNote {
    std::string label;
    std::string message;
};
inline std::vector<DeliveredNote>& DeliveredNotes() {
    static std::vector<DeliveredNote> notes;
    return notes;
}
inline LRESULT NoteRecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTEARRIVED) DeliveredNotes().push_back({arrivedSenderLabel, arrivedMessage});
    return SCREENSAVERPROC(hwnd, message, wParam, lParam);
}

class SaverNetTest : public testsupport::SaverPlatformTest {
protected:
    SaverNetTest() : SaverPlatformTest(640, 480, "saver") {}

    void SetUp() override {
        password_ = RandomPassword();
        saverDir_ = windowsDirectory();
        WriteNetCfg(saverDir_, kSaverHost);
        accounts_ = folder_.file("accounts");
        nwtest::WriteAccounts(accounts_, {{"JSMITH", password_},
                                          {"GUEST", password_},
                                          {"PEER", password_},
                                          {"ALICE", password_},
                                          {"Bob", password_},
                                          {"carol", password_}});
        StartServer();
        DeliveredNotes().clear();
        SaverPlatformTest::SetUp();
        dwtest::SetTickCount(kStart);
        lastTimerFrame_ = kStart;
    }

    void TearDown() override {
        if (saverWindow != 0 && IsWindow(saverWindow)) DestroyWindow(saverWindow);
        dwtest::FailGlobalAllocAfter(-1);
        dwtest::FailIpxInitialize(0);
        dwtest::FailIpxOpenSocket(0);
        dwtest::SetPenWindowsPresent(false);
        SaverPlatformTest::TearDown();
        peers_.clear();
        server_.reset();
    }

    // ---- the segment -----------------------------------------------------------------------

    std::string MakeDirectory(const std::string& name) {
        std::string path = folder_.file(name);
        std::filesystem::create_directories(path);
        return path;
    }
    void WriteNetCfg(const std::string& directory, int host) {
        testsupport::WriteNetCfg(directory, "127.0.0." + std::to_string(host), port_, "0000BEEF",
                                 std::string("PreferredServer=") + kServerName + "\nServerAddress=127.0.0." +
                                     std::to_string(kServerHost) + "\n");
    }
    void WriteControlIni(const std::string& directory, const std::string& settings) {
        std::ofstream(directory + "/CONTROL.INI") << "[Screen Saver.Driftwhorl]\n" << settings;
    }
    void StartServer() {
        // Its state folder outlives a restart of the server, as nwserver's does.
        server_ = std::make_unique<nwtest::ServerThread>(kServerName, kServerHost, port_, accounts_, 0,
                                                         folder_.file("server-state"));
        ASSERT_TRUE(server_->ready(nwtest::WorkstationConfig(30, port_))) << server_->log();
    }
    // Logs workstation 127.0.0.host in as `user`; the state goes to `directory` when given.
    dw::netware::LoginState LogIn(int host, const std::string& user, const std::string& directory = "") {
        auto login = dw::fileserver::LogIn(nwtest::WorkstationConfig(host, port_), kServerName, server_->address(),
                                           user, password_);
        EXPECT_EQ(login.outcome, dw::fileserver::LoginOutcome::LoggedIn) << user;
        if (!directory.empty()) {
            std::string problem;
            EXPECT_TRUE(
                dw::netware::WriteLoginState(directory + "/" + dw::netware::kLoginStateFile, login.state, &problem))
                << problem;
        }
        return login.state;
    }
    // The in-process desktop logged in as JSMITH.
    dw::netware::LoginState LogInSaver() { return LogIn(kSaverHost, "jsmith", saverDir_); }

    // Starts another desktop as a process of its own.
    PeerDesktop& StartPeer(const std::string& user, int host, const std::string& settings,
                           const std::string& screen = "320x240", bool snapshot = false) {
        auto peer = std::make_unique<PeerDesktop>();
        peer->user = user;
        peer->host = host;
        peer->directory = MakeDirectory("desk-" + user);
        WriteNetCfg(peer->directory, host);
        WriteControlIni(peer->directory, settings);
        peer->login = LogIn(host, user, peer->directory);
        std::map<std::string, std::string> env{
            {"DW_WINDIR", peer->directory}, {"DW_VIDEO", "headless"}, {"DW_SCREEN", screen}};
        if (snapshot) {
            peer->snapshot = folder_.file(user + ".png");
            env["DW_SNAPSHOT"] = peer->snapshot;
        }
        peer->process =
            std::make_unique<PeerProcess>(nwtest::ProgramPath("driftwhorl"), env, folder_.file(user + ".log"));
        peers_.push_back(std::move(peer));
        return *peers_.back();
    }

    // ---- the in-process saver ---------------------------------------------------------------

    // Restarts the platform, as a new run of the program would find it.
    void RestartPlatform() {
        if (saverWindow != 0 && IsWindow(saverWindow)) DestroyWindow(saverWindow);
        StopPlatform();
        StartPlatform();
    }

    bool CreateSaver() {
        // The platform counts transfers by handle for the life of the process, and a handle
        // may have named a window of an earlier test: counts start from what they were.
        std::vector<uint64_t> counts(0x10000);
        for (unsigned handle = 1; handle <= 0xFFFF; ++handle)
            counts[handle] = dwtest::FullWindowTransfers(static_cast<HWND>(handle));
        const BOOL created = CreateSaverWindow(hMainInstance, 0);
        if (created) {
            lastTimerFrame_ = GetCurrentTime();
            transfersBefore_ = counts[saverWindow];
        }
        return created != FALSE;
    }
    // Transfers into the saver window since it was created.
    uint64_t Transfers() { return dwtest::FullWindowTransfers(saverWindow) - transfersBefore_; }
    // Records every note the scene is told of (the window procedure subclassed).
    void RecordNotes() {
        SetWindowLong(saverWindow, GWL_WNDPROC,
                      static_cast<LONG>(MakeProcInstance(reinterpret_cast<PROC>(&NoteRecordingProc), hMainInstance)));
    }

    // Runs the message loop until `done` or the bound; the test clock stands still meanwhile.
    // `done` may be asked more than once after it first holds.
    bool Pump(const std::function<bool()>& done, int timeoutMs = 20000) {
        return dwtest::PumpMessagesUntil(done, timeoutMs);
    }

    // Composes one frame at tick `at`: through the scene timer when it is due by then (the
    // message loop runs), otherwise by sending WM_TIMER with `timerId`. Exactly one transfer
    // to the window must come of it.
    void Frame(DWORD at, UINT timerId = SCENE_TIMER_ID) {
        dwtest::SetTickCount(at);
        const uint64_t before = dwtest::FullWindowTransfers(saverWindow);
        if (timerId == SCENE_TIMER_ID && static_cast<DWORD>(at - lastTimerFrame_) >= SCENE_TIMER_PERIOD) {
            EXPECT_TRUE(Pump([&] { return dwtest::FullWindowTransfers(saverWindow) > before; }, 10000))
                << "the scene timer composes a frame at " << at;
            lastTimerFrame_ = at;
        } else {
            SendMessage(saverWindow, WM_TIMER, timerId, 0);
        }
        EXPECT_EQ(dwtest::FullWindowTransfers(saverWindow), before + 1) << "one transfer for the frame at " << at;
    }
    // Composes a frame by sending WM_TIMER only: the message loop does not run, so nothing
    // that arrives from the network is handled.
    void SentFrame(DWORD at, UINT timerId = SCENE_TIMER_ID) {
        dwtest::SetTickCount(at);
        const uint64_t before = dwtest::FullWindowTransfers(saverWindow);
        SendMessage(saverWindow, WM_TIMER, timerId, 0);
        EXPECT_EQ(dwtest::FullWindowTransfers(saverWindow), before + 1) << "one transfer for the frame at " << at;
    }

    std::vector<std::string> PeerLabels() {
        std::vector<std::string> labels;
        const LRESULT count = SendMessage(ipxEndpoint.PeerList, LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            char text[256] = {};
            SendMessage(ipxEndpoint.PeerList, LB_GETTEXT, static_cast<WPARAM>(i),
                        static_cast<LPARAM>(FarAddress(text)));
            labels.push_back(text);
        }
        return labels;
    }
    bool PeerListHas(const std::string& label) {
        auto labels = PeerLabels();
        return std::find(labels.begin(), labels.end(), label) != labels.end();
    }
    // Waits until the PeerList holds exactly `labels`, in any order.
    bool PeerListBecomes(std::vector<std::string> labels, int timeoutMs = 20000) {
        std::sort(labels.begin(), labels.end());
        return Pump(
            [&] {
                auto now = PeerLabels();
                std::sort(now.begin(), now.end());
                return now == labels;
            },
            timeoutMs);
    }
    static bool NoSendsInFlight() {
        for (const PendingSend& send : ipxEndpoint.pendingSends) {
            if (send.ecb != nullptr) return false;
        }
        return true;
    }
    static std::string BlockText(HGLOBAL block) {
        if (block == 0) return "";
        const char* text = static_cast<const char*>(GlobalLock(block));
        std::string copy = text ? text : "";
        GlobalUnlock(block);
        return copy;
    }
    std::vector<std::string> TableLabels() {
        std::vector<std::string> labels;
        for (int i = 0; i < desktopTable.count; ++i) labels.push_back(BlockText(desktopTable.icons[i].labelText));
        return labels;
    }
    int TableIndexOf(const std::string& label) {
        for (int i = 0; i < desktopTable.count; ++i) {
            if (BlockText(desktopTable.icons[i].labelText) == label) return i;
        }
        return -1;
    }
    static std::string Lower(std::string text) {
        for (char& c : text) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        return text;
    }
    static std::string Label(const dw::netware::LoginState& login) {
        return login.loginName + " (" + std::to_string(login.connection) + ")";
    }

    // The saver socket of this workstation can be had again: IPX is not left initialised and
    // nothing holds the socket.
    void ExpectIpxReleased() {
        DWORD task = 0;
        EXPECT_EQ(IPXInitialize(&task, 33, 0), 0) << "IPX use left behind";
        WORD socket = 0;
        dw::ipx::WriteHighLow(&socket, kSaverSocket);
        EXPECT_EQ(IPXOpenSocket(task, &socket, 0xFF), 0) << "the saver socket is still held";
        IPXSPXDeinit(task);
    }

    static std::string RandomPassword() {
        std::random_device random;
        std::string text;
        for (int i = 0; i < 16; ++i) text += static_cast<char>('a' + random() % 26);
        return text;
    }

    static constexpr DWORD kStart = 100000;

    uint16_t port_ = nwtest::TestPort(5);
    std::string password_;
    std::string saverDir_;
    std::string accounts_;
    std::unique_ptr<nwtest::ServerThread> server_;
    std::vector<std::unique_ptr<PeerDesktop>> peers_;
    DWORD lastTimerFrame_ = kStart;
    uint64_t transfersBefore_ = 0;
};

}  // namespace savernet
