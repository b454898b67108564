// Feeds arbitrary receive buffers and source addresses to HandlePeerPacket: the first 10 input
// bytes are the IPX source address (network, node), the rest fills the 128-byte receive buffer
// (zeros behind a short input, as the endpoint clears its buffers). The platform runs headless;
// the PeerList exists and activeSaverWindow is a window that hands WM_NOTEARRIVED to
// OnNoteArrived, with a desktop table of a few peers so that arrivals find their icons.
//
// Replies and notes are checked with the file server. The shell has no login state while
// inputs run, so every check of an unknown sender fails at once, without a question on the
// wire. A few senders are known genuine: a file server on a loopback address of this process
// confirms them while the shell is briefly logged in, and that is done again every 256 inputs
// (the kept answers are a ring that unknown senders would otherwise overwrite). Nothing is sent
// for the packets themselves: IPX is never initialised, so replies to the fuzzed addresses do
// not leave the process.
//
// With DW_PEER_FUZZ_SEEDS=DIR, writes a query, a reply and a note of each known sender to DIR.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "dwtest.h"
#include "host/host.h"
#include "platform/ipx/ipx_wire.h"
#include "platform/ipx/net_config.h"
#include "fileserver/server/accounts.h"
#include "fileserver/server/server_loop.h"
#include "fileserver/workstation/workstation_login.h"
#include "platform/netware/login_state.h"
#include "netware/netware.h"
#include "protocol/protocol.h"
#include "scene/scene.h"
#include "win16.h"

namespace {

using namespace dw;

constexpr int kPeers = 4;
constexpr int kReprimeEvery = 256;
constexpr const char* kServerName = "FUZZFS";
constexpr uint32_t kNetwork = 0x0000F022;

struct KnownSender {
    BYTE address[SOURCE_ADDRESS_SIZE];
    DWORD connection;
    std::string name;
};

struct Fixture {
    std::string directory;
    uint16_t port = static_cast<uint16_t>(10000 + (::getpid() * 7 + 3) % 22000);
    fileserver::ServerOptions serverOptions;
    int stopServer[2] = {-1, -1};
    std::thread serverThread;
    std::ostringstream serverLog;
    netware::LoginState ownState;
    std::vector<KnownSender> senders;
    HWND window = 0;
    int inputs = 0;

    ipx::IpxConfig Config(int host) const {
        std::string problem;
        return *ipx::MakeIpxConfig("127.0.97." + std::to_string(host), "", std::to_string(port), "F022", &problem);
    }

    void Start();
    void Prime();
    void Stop();
};

Fixture fixture;

LRESULT FUZZNOTEWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NOTEARRIVED) return OnNoteArrived();
    return DefWindowProc(hwnd, message, wParam, lParam);
}

void Fixture::Start() {
    char pattern[] = "/tmp/dwpeerfuzz-XXXXXX";
    directory = ::mkdtemp(pattern);
    {
        std::ofstream net(directory + "/NET.CFG");
        net << "[IPX]\nAddress=127.0.97.2\nPort=" << port << "\nNetwork=F022\n";
    }
    hMainInstance = dwtest::StartPlatform(directory, 640, 480);
    dwtest::AnswerMessageBoxes(IDOK);
    dwtest::SetTickCount(1000000);

    // The file server of the known senders, and their accounts.
    std::vector<std::pair<std::string, std::string>> users{{"Fuzzer", "own-secret"}};
    for (int i = 1; i <= kPeers; ++i) users.push_back({"Peer" + std::to_string(i), "peer-secret"});
    fileserver::AccountFile accounts;
    uint32_t id = 0x10001;
    for (const auto& [name, password] : users)
        accounts.add({name, id++, *fileserver::HashPassword(password, "$6$", 1000)});
    std::string problem;
    serverOptions.name = kServerName;
    serverOptions.config = Config(1);
    serverOptions.accountsPath = directory + "/accounts";
    accounts.save(serverOptions.accountsPath, &problem);
    if (::pipe2(stopServer, O_CLOEXEC) != 0) std::abort();
    serverThread = std::thread([this] { fileserver::RunServer(serverOptions, stopServer[0], serverLog); });

    for (int i = 0; i <= kPeers; ++i) {
        fileserver::LoginResult result;
        for (int attempt = 0; attempt < 100; ++attempt) {
            result = fileserver::LogIn(Config(2 + i), kServerName, serverOptions.config.address, users[i].first,
                                       users[i].second);
            if (result.outcome == fileserver::LoginOutcome::LoggedIn) break;
        }
        if (result.outcome != fileserver::LoginOutcome::LoggedIn) std::abort();
        if (i == 0) {
            ownState = result.state;
            continue;
        }
        KnownSender sender;
        for (int b = 0; b < 4; ++b) sender.address[b] = static_cast<BYTE>(kNetwork >> (24 - 8 * b));
        ipx::NodeAddress node = Config(2 + i).node();
        std::memcpy(sender.address + 4, node.data(), 6);
        sender.connection = result.state.connection;
        sender.name = result.state.loginName;
        senders.push_back(sender);
    }

    lstrcpy(netIdentity.fileServerName, kServerName);
    lstrcpy(netIdentity.loginName, ownState.loginName.c_str());
    netIdentity.connectionNumber = ownState.connection;

    // The saver window's stand-in, its PeerList, and a table with every known sender.
    WNDCLASS wc{};
    wc.lpfnWndProc = FUZZNOTEWNDPROC;
    wc.hInstance = hMainInstance;
    wc.lpszClassName = "FuzzSaver";
    RegisterClass(&wc);
    window = CreateWindow("FuzzSaver", "", WS_POPUP, 0, 0, 640, 480, 0, 0, hMainInstance, NULL);
    ipxEndpoint.PeerList = CreateWindow("ListBox", NULL, WS_CHILD, 0, 0, 0, 0, window, 0, hMainInstance, NULL);
    // The sender check's answers come to the receive notification window.
    WNDCLASS notify{};
    notify.lpfnWndProc = IPXRNOTIFYWNDPROC;
    notify.hInstance = hMainInstance;
    notify.lpszClassName = "FuzzNotify";
    RegisterClass(&notify);
    ipxEndpoint.receiveNotifyWindow =
        CreateWindow("FuzzNotify", "", WS_POPUP, 0, 0, 0, 0, window, 0, hMainInstance, NULL);
    for (const KnownSender& sender : senders) {
        char label[LABEL_SIZE];
        wsprintf(label, PEER_LABEL_FORMAT, (LPSTR)sender.name.c_str(), sender.connection);
        SendMessage(ipxEndpoint.PeerList, LB_ADDSTRING, 0, (LPARAM)FarAddress(label));
    }
    RECT screen{0, 0, 640, 480};
    RebuildDesktopTable(&screen, 58, 58);
    SendMessage(ipxEndpoint.PeerList, LB_RESETCONTENT, 0, 0);
    activeSaverWindow = window;
    std::atexit([] { fixture.Stop(); });
}

// Makes the known senders' checks genuine again: the shell logged in just for this.
void Fixture::Prime() {
    std::string problem;
    std::string statePath = directory + "/" + netware::kLoginStateFile;
    netware::WriteLoginState(statePath, ownState, &problem);
    ForgetSenderChecks();
    auto confirmed = [&] {
        for (const KnownSender& sender : senders) {
            if (CheckSender(sender.address, sender.connection, sender.name.c_str(), NULL, NULL) != SENDER_GENUINE)
                return false;
        }
        return true;
    };
    dwtest::PumpMessagesUntil(confirmed, 20000);
    ::unlink(statePath.c_str());
    NWNetTerm();
    // As the saver does at its end: the shell posts no answer any more, so the questions it held
    // are gone (else their slots stay taken until they count as lost, a minute on).
    EndSenderChecks();
}

void Fixture::Stop() {
    if (serverThread.joinable()) {
        char byte = 1;
        [[maybe_unused]] ssize_t written = ::write(stopServer[1], &byte, 1);
        serverThread.join();
    }
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
}

// The sends that replies made never reach the wire (no IPX use) and never complete: they are
// released here as their completion would release them.
void ReleaseSends() {
    for (PendingSend& send : ipxEndpoint.pendingSends) {
        if (send.ecb != NULL) IPXSNOTIFYWNDPROC(0, WM_IPXDONE, 0, (LPARAM)FarAddress(send.ecb));
    }
}

void WriteSeeds(const std::string& dir) {
    auto write = [&](const std::string& name, const KnownSender& sender, WORD type, const std::string& text,
                     const std::string& message) {
        std::vector<uint8_t> bytes(SOURCE_ADDRESS_SIZE + PEER_PACKET_SIZE, 0);
        std::memcpy(bytes.data(), sender.address, SOURCE_ADDRESS_SIZE);
        uint8_t* packet = bytes.data() + SOURCE_ADDRESS_SIZE;
        packet[0] = 'D';
        packet[1] = 'W';
        packet[PACKET_TYPE_OFFSET] = static_cast<uint8_t>(type);
        if (type == PACKET_REPLY) std::memcpy(packet + PACKET_NUMBER_OFFSET, &sender.connection, 4);
        std::memcpy(packet + PACKET_NAME_OFFSET, text.data(), std::min<size_t>(text.size(), PACKET_NAME_SIZE - 1));
        std::memcpy(packet + PACKET_MESSAGE_OFFSET, message.data(), message.size());
        std::ofstream(dir + "/" + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };
    for (size_t i = 0; i < fixture.senders.size(); ++i) {
        const KnownSender& sender = fixture.senders[i];
        std::string label = sender.name + " (" + std::to_string(sender.connection) + ")";
        write("seed-query-" + std::to_string(i), sender, PACKET_QUERY, kServerName, "");
        write("seed-reply-" + std::to_string(i), sender, PACKET_REPLY, sender.name, "");
        write("seed-note-" + std::to_string(i), sender, PACKET_NOTE, label, "Lunch at noon?");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fixture.Start();
    fixture.Prime();
    if (const char* seeds = std::getenv("DW_PEER_FUZZ_SEEDS")) WriteSeeds(seeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (++fixture.inputs % kReprimeEvery == 0) fixture.Prime();
    BYTE source[SOURCE_ADDRESS_SIZE] = {};
    std::memcpy(source, data, std::min(size, sizeof source));
    size_t rest = size > sizeof source ? size - sizeof source : 0;
    BYTE buffer[RECEIVE_BUFFER_SIZE] = {};
    std::memcpy(buffer, data + (size - rest), std::min(rest, sizeof buffer));

    HandlePeerPacket(buffer, source);

    ReleaseSends();
    SendMessage(ipxEndpoint.PeerList, LB_RESETCONTENT, 0, 0);
    return 0;
}
