// An attacker on the segment against a real nwserver process and the workstation's client:
// answers the server did not make, a relay that passes a log-in on from its own address,
// requests forged or replayed (before and after a restart), one node on many network numbers,
// one account filling the table, and connections left unused past the idle limit.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <thread>

#include "tests/support/desk_login.h"
#include "tests/support/programs.h"
#include "tests/support/server_thread.h"
#include "fileserver/workstation/workstation_login.h"
#include "platform/netware/login_state.h"

namespace {

using dw::fileserver::ConnectionStatus;
using dw::fileserver::LoginOutcome;
using dw::netware::Completion;
using dw::netware::Function;
using nwtest::ProgramPath;
using testsupport::WaitFor;

constexpr int kServerHost = 15;
constexpr int kBound = 20000;

dw::ipx::IpxConfig Workstation(int host, uint16_t port, const std::string& network = "0000BEEF") {
    std::string problem;
    return *dw::ipx::MakeIpxConfig(dw::ipx::FormatIpv4(nwtest::Loopback(host)), "", std::to_string(port), network,
                                   &problem);
}

// A file server's impostor at `fake` (bound to `at`): until `done`, answers every request that
// reaches it with the replies `answers` makes of it, each in its own datagram, in order.
using Answers = std::function<std::vector<std::vector<uint8_t>>(const dw::ipx::IpxPacket& packet,
                                                                const dw::netware::Request& request)>;
void AnswerAsImpostor(nwtest::PlainSocket& fake, const dw::ipx::UdpEndpoint& at, const std::atomic<bool>& done,
                      const Answers& answers) {
    while (!done) {
        dw::ipx::UdpEndpoint from;
        auto datagram = fake.receive(100, &from);
        auto packet = datagram.empty() ? std::nullopt : dw::ipx::DecodeDatagram(datagram, from);
        auto request = packet ? dw::netware::DecodeRequest(packet->data) : std::nullopt;
        if (!request) continue;
        for (const std::vector<uint8_t>& data : answers(*packet, *request)) {
            fake.send(
                nwtest::Datagram(dw::ipx::NodeOf(at.address), dw::netware::kFileServerSocket, packet->sourceNode(),
                                 packet->sourceSocket(), data, dw::netware::kFileServerPacketType),
                from);
        }
    }
}

// A request as the workstation `state` makes it, in its IPX datagram from `host`.
std::vector<uint8_t> RequestDatagram(int host, const dw::netware::LoginState& state, Function function,
                                     uint64_t counter, uint32_t target = 0) {
    dw::netware::Request request;
    request.function = function;
    request.id = static_cast<uint32_t>(counter);
    request.connection = state.connection;
    request.counter = counter;
    request.key = state.key;
    request.target = target;
    return nwtest::Datagram(dw::ipx::NodeOf(nwtest::Loopback(host)), 0x4001, dw::ipx::NodeOf(state.server.address),
                            dw::netware::kFileServerSocket, dw::netware::EncodeRequest(request),
                            dw::netware::kFileServerPacketType);
}

// The file server's reply in a datagram, within timeoutMs; nullopt when none came.
std::optional<dw::netware::Reply> ReplyOn(nwtest::PlainSocket& socket, int timeoutMs) {
    dw::ipx::UdpEndpoint from;
    auto datagram = socket.receive(timeoutMs, &from);
    if (datagram.empty()) return std::nullopt;
    auto packet = dw::ipx::DecodeDatagram(datagram, from);
    return packet ? dw::netware::DecodeReply(packet->data) : std::nullopt;
}

class WireAttack : public ::testing::Test {
protected:
    void SetUp() override {
        accounts_ = dir_.file("accounts");
        nwtest::WriteAccounts(accounts_, {{"JSmith", "JSmith-secret"}, {"Guest", "Guest-secret"}});
        workstationDir_ = dir_.path() + "/ws";
        std::filesystem::create_directory(workstationDir_);
    }
    void start(std::vector<std::string> more = {}) {
        server_ = nwtest::StartNwserver(dir_, "FS5", dw::ipx::FormatIpv4(nwtest::Loopback(kServerHost)),
                                        std::to_string(port_), accounts_, dir_.file("state"), more);
        ASSERT_TRUE(nwtest::ServerThread::Answers("FS5", serverAddress(), Workstation(50, port_))) << log();
    }
    void stop() {
        server_->signal(SIGTERM);
        EXPECT_EQ(server_->wait().exitCode, 0);
    }
    std::string log() const { return server_ ? server_->errors() : ""; }
    dw::ipx::Ipv4 serverAddress() const { return nwtest::Loopback(kServerHost); }

    dw::fileserver::LoginResult logIn(const dw::ipx::IpxConfig& from, const std::string& user,
                                      std::optional<dw::ipx::Ipv4> at = std::nullopt) {
        return dw::fileserver::LogIn(from, "FS5", at ? *at : serverAddress(), user, user + "-secret");
    }
    std::optional<dw::netware::Reply> ask(int host, const dw::netware::LoginState& state, Function function,
                                          uint32_t target = 0) {
        return nwtest::AskAs(Workstation(host, port_), state, function, target);
    }
    // Runs a workstation tool with `state` as its login state, at 127.0.0.host.
    nwtest::ProgramResult tool(std::vector<std::string> arguments, int host, const dw::netware::LoginState& state,
                               const std::string& input = "") {
        testsupport::WriteNetCfg(workstationDir_, dw::ipx::FormatIpv4(nwtest::Loopback(host)), port_, "BEEF",
                                 "ServerAddress=" + dw::ipx::FormatIpv4(state.server.address) + "\n");
        std::string problem;
        EXPECT_TRUE(dw::netware::WriteLoginState(workstationDir_ + "/NWSHELL.DAT", state, &problem)) << problem;
        arguments[0] = ProgramPath(arguments[0]);
        return nwtest::RunProgram(dir_, arguments, {{"DW_WINDIR", workstationDir_}}, input);
    }

    testsupport::TempFolder dir_;
    uint16_t port_ = nwtest::TestPort(5);
    std::string accounts_;
    std::string workstationDir_;
    std::unique_ptr<nwtest::Program> server_;
};

// A fake server at the server's endpoint (an attacker that can put anything on the wire as the
// server): whatever it sends, the client takes only an answer made with the session key for
// exactly the question asked, naming the connection asked about.
TEST_F(WireAttack, AnswersTheServerDidNotMakeAreNotTaken) {
    const dw::ipx::UdpEndpoint fakeEndpoint{nwtest::Loopback(16), port_};
    nwtest::PlainSocket fake(fakeEndpoint);
    ASSERT_TRUE(fake.valid());
    dw::netware::LoginState state;
    state.server = fakeEndpoint;
    state.connection = 2;
    state.key.fill(0x42);
    dw::netware::SessionKey guessed{};
    guessed.fill(0x43);

    int error = 0;
    auto client = dw::netware::FileServerClient::Open(Workstation(21, port_), &error);
    ASSERT_TRUE(client);
    enum class Forgery { OtherKey, EarlierAnswer, OtherTarget, NoMac, Genuine };
    struct Case {
        const char* what;
        std::vector<Forgery> sent;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"the genuine answer", {Forgery::Genuine}, true},
        {"a MAC under another key", {Forgery::OtherKey}, false},
        {"the genuine answer to an earlier question", {Forgery::EarlierAnswer}, false},
        {"an answer naming another connection", {Forgery::OtherTarget}, false},
        {"an answer without a MAC", {Forgery::NoMac}, false},
        {"forgeries first, then the genuine answer",
         {Forgery::OtherKey, Forgery::EarlierAnswer, Forgery::OtherTarget, Forgery::NoMac, Forgery::Genuine},
         true},
    };
    std::vector<uint8_t> earlierAnswer;
    for (const Case& test : cases) {
        std::atomic<bool> done{false};
        // Every attempt of the question gets every forgery, and the genuine answer last.
        std::thread server(AnswerAsImpostor, std::ref(fake), fakeEndpoint, std::cref(done),
                           [&](const dw::ipx::IpxPacket& packet, const dw::netware::Request& request) {
                               dw::netware::Reply reply;
                               reply.function = request.function;
                               reply.id = request.id;
                               reply.target = request.target;
                               reply.name = "BOSS";
                               std::vector<std::vector<uint8_t>> sent;
                               for (Forgery forgery : test.sent) {
                                   std::vector<uint8_t> data;
                                   switch (forgery) {
                                   case Forgery::OtherKey:
                                       data = dw::netware::EncodeReply(reply, guessed, request.mac);
                                       break;
                                   case Forgery::EarlierAnswer:
                                       if (earlierAnswer.empty()) continue;
                                       data = earlierAnswer;
                                       std::memcpy(data.data() + 2, packet.data.data() + 2, 4);  // this request's id
                                       break;
                                   case Forgery::OtherTarget: {
                                       auto other = reply;
                                       other.target = 7;
                                       data = dw::netware::EncodeReply(other, state.key, request.mac);
                                       break;
                                   }
                                   case Forgery::NoMac:
                                       data = dw::netware::EncodeReply(reply, state.key, request.mac);
                                       data.resize(data.size() - dw::netware::kMacSize);
                                       break;
                                   case Forgery::Genuine: {
                                       auto genuine = reply;
                                       genuine.name = "JSMITH";
                                       data = dw::netware::EncodeReply(genuine, state.key, request.mac);
                                       earlierAnswer = data;
                                       break;
                                   }
                                   }
                                   sent.push_back(std::move(data));
                               }
                               return sent;
                           });
        dw::netware::Request question;
        question.function = Function::ConnectionInfo;
        question.connection = state.connection;
        question.key = state.key;
        question.target = 2;
        auto reply = client->ask(question, {state.server, state.network});
        done = true;
        server.join();
        EXPECT_EQ(reply.has_value(), test.taken) << test.what;
        if (reply) {
            EXPECT_EQ(reply->name, "JSMITH") << test.what;
        }
    }
}

// nwlogout, a program of its own, takes no forged confirmation of its logout.
TEST_F(WireAttack, NwlogoutTakesNoForgedConfirmation) {
    const dw::ipx::UdpEndpoint fakeEndpoint{nwtest::Loopback(17), port_};
    nwtest::PlainSocket fake(fakeEndpoint);
    ASSERT_TRUE(fake.valid());
    dw::netware::LoginState state;
    state.serverName = "FS5";
    state.server = fakeEndpoint;
    state.network = {0, 0, 0xBE, 0xEF};
    state.connection = 3;
    state.loginName = "JSmith";
    state.key.fill(0x42);
    std::atomic<bool> done{false};
    std::thread server(
        AnswerAsImpostor, std::ref(fake), fakeEndpoint, std::cref(done),
        [](const dw::ipx::IpxPacket&, const dw::netware::Request& request) {
            const dw::netware::SessionKey guessed{};
            dw::netware::Reply reply;
            reply.function = request.function;
            reply.id = request.id;
            return std::vector<std::vector<uint8_t>>{dw::netware::EncodeReply(reply, guessed, request.mac)};
        });
    auto result = tool({"nwlogout"}, 22, state);
    done = true;
    server.join();
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.err.find("did not confirm the logout"), std::string::npos) << result.err;
}

// A relay answers the workstation in the server's place and passes everything on from its own
// address: the workstation's log-in reaches the server, but its seal names the workstation, not
// the relay, so the server drops it and no connection is made for the relay's node.
TEST_F(WireAttack, ALogInPassedOnByARelayIsRefused) {
    start();
    const int relayHost = 66;
    nwtest::PlainSocket front({nwtest::Loopback(relayHost), port_});  // where the victim asks
    nwtest::PlainSocket back({nwtest::Loopback(relayHost), 0});       // where the relay asks from
    ASSERT_TRUE(front.valid() && back.valid());
    const auto relayNode = dw::ipx::NodeOf(nwtest::Loopback(relayHost));
    std::atomic<bool> done{false};
    std::atomic<int> passed{0};
    std::thread relay([&] {
        dw::ipx::UdpEndpoint victim;
        IPXHeader victimHeader{};
        while (!done) {
            dw::ipx::UdpEndpoint from;
            if (auto datagram = front.receive(20, &from); !datagram.empty()) {
                auto packet = dw::ipx::DecodeDatagram(datagram, from);
                if (!packet) continue;
                victim = from;
                victimHeader = packet->header;
                IPXHeader header = packet->header;
                std::memcpy(header.sourceNode, relayNode.data(), 6);
                auto serverNode = dw::ipx::NodeOf(serverAddress());
                std::memcpy(header.destNode, serverNode.data(), 6);
                back.send(dw::ipx::EncodeDatagram(header, packet->data), {serverAddress(), port_});
                ++passed;
            }
            if (auto datagram = back.receive(20, &from); !datagram.empty()) {
                auto packet = dw::ipx::DecodeDatagram(datagram, from);
                if (!packet) continue;
                IPXHeader header = packet->header;
                std::memcpy(header.sourceNode, relayNode.data(), 6);
                std::memcpy(header.destNode, victimHeader.sourceNode, 6);
                header.destSocket = victimHeader.sourceSocket;
                front.send(dw::ipx::EncodeDatagram(header, packet->data), victim);
            }
        }
    });
    auto result = logIn(Workstation(21, port_), "JSmith", nwtest::Loopback(relayHost));
    done = true;
    relay.join();
    EXPECT_GE(passed.load(), 3) << "the relay passed the questions on";
    EXPECT_NE(result.outcome, LoginOutcome::LoggedIn);
    EXPECT_TRUE(WaitFor([&] { return log().find("reason=sender-differs") != std::string::npos; }, kBound)) << log();
    EXPECT_EQ(log().find("login-granted"), std::string::npos) << log();
    // The workstation itself, asking the server directly, logs in.
    EXPECT_EQ(logIn(Workstation(21, port_), "JSmith").outcome, LoginOutcome::LoggedIn);
}

// Someone at the workstation's own node (the attacker may share its address) with a recorded
// request, or a request made without the session key, gets no answer and ends nothing; a
// recorded request stays dead across a restart of the server.
TEST_F(WireAttack, ForgedAndReplayedRequestsGetNoAnswer) {
    start();
    auto login = logIn(Workstation(21, port_), "JSmith");
    ASSERT_EQ(login.outcome, LoginOutcome::LoggedIn);
    nwtest::PlainSocket attacker({nwtest::Loopback(21), 0});
    ASSERT_TRUE(attacker.valid());
    const dw::ipx::UdpEndpoint server{serverAddress(), port_};

    // The genuine request is answered once.
    const auto recorded = RequestDatagram(21, login.state, Function::ConnectionInfo, 1000, login.state.connection);
    attacker.send(recorded, server);
    auto first = ReplyOn(attacker, kBound);
    ASSERT_TRUE(first) << log();
    EXPECT_EQ(first->target, login.state.connection);
    attacker.send(recorded, server);
    EXPECT_FALSE(ReplyOn(attacker, 500)) << "a replayed request was answered";

    // A logout without the key (a guessed one) ends nothing.
    auto forged = login.state;
    forged.key[0] ^= 0xFF;
    attacker.send(RequestDatagram(21, forged, Function::Logout, 2000), server);
    EXPECT_FALSE(ReplyOn(attacker, 500));
    auto alive = ask(21, login.state, Function::Alive);
    ASSERT_TRUE(alive);
    EXPECT_EQ(alive->completion, Completion::Ok);

    // Across a restart: the recorded request, and one with a counter below the last taken,
    // stay unanswered; the workstation's own next question is answered.
    stop();
    start();
    attacker.send(recorded, server);
    attacker.send(RequestDatagram(21, login.state, Function::Alive, 1001), server);
    EXPECT_FALSE(ReplyOn(attacker, 500)) << "a request of before the restart was answered";
    alive = ask(21, login.state, Function::Alive);
    ASSERT_TRUE(alive);
    EXPECT_EQ(alive->completion, Completion::Ok);
}

// One node holds one connection whatever network number it claims, and one account at most half
// the table: neither one address nor one account's password fills it.
TEST_F(WireAttack, NeitherOneNodeNorOneAccountFillsTheTable) {
    start({"--connections", "6"});
    dw::netware::LoginState previous;
    for (int network = 1; network <= 12; ++network) {
        char text[9];
        std::snprintf(text, sizeof text, "%08X", network);
        auto login = logIn(Workstation(21, port_, text), "Guest");
        ASSERT_EQ(login.outcome, LoginOutcome::LoggedIn) << "network " << text << "\n" << log();
        EXPECT_EQ(login.state.connection, 1u) << "network " << text;
        if (network > 1) {
            EXPECT_FALSE(ask(21, previous, Function::Alive)) << "the previous connection still works";
        }
        previous = login.state;
    }
    // Guest holds 1 of 6: two more, and the fourth is refused; JSmith still logs in.
    EXPECT_EQ(logIn(Workstation(22, port_), "Guest").outcome, LoginOutcome::LoggedIn);
    EXPECT_EQ(logIn(Workstation(23, port_), "Guest").outcome, LoginOutcome::LoggedIn);
    EXPECT_EQ(logIn(Workstation(24, port_), "Guest").outcome, LoginOutcome::ServerFull);
    EXPECT_EQ(logIn(Workstation(25, port_), "JSmith").outcome, LoginOutcome::LoggedIn);
    EXPECT_TRUE(WaitFor([&] { return log().find("cause=account-share") != std::string::npos; }, kBound)) << log();
}

// A connection unused past --idle-limit is cleared, and its workstation's tools say why.
TEST_F(WireAttack, IdleConnectionsAreClearedAndTheirWorkstationIsToldWhy) {
    start({"--idle-limit", "2s"});
    auto idle = logIn(Workstation(21, port_), "JSmith");
    auto busy = logIn(Workstation(22, port_), "Guest");
    ASSERT_EQ(idle.outcome, LoginOutcome::LoggedIn);
    ASSERT_EQ(busy.outcome, LoginOutcome::LoggedIn);
    // The busy one keeps asking (which is also what lets the server look at its table).
    ASSERT_TRUE(WaitFor(
        [&] {
            ask(22, busy.state, Function::Alive);
            return log().find("reason=idle") != std::string::npos;
        },
        kBound))
        << log();
    EXPECT_EQ(log().find("account=Guest connection=" + std::to_string(busy.state.connection) +
                         " from=127.0.0.22 reason=idle"),
              std::string::npos)
        << log();
    EXPECT_EQ(dw::fileserver::CheckConnection(Workstation(21, port_), idle.state), ConnectionStatus::Expired);
    auto login = tool({"nwlogin", "FS5/JSmith"}, 21, idle.state, "JSmith-secret\n");
    EXPECT_EQ(login.exitCode, 0) << login.err;
    EXPECT_NE(login.err.find("because it was not used for too long"), std::string::npos) << login.err;
    auto logout = tool({"nwlogout"}, 21, idle.state);
    EXPECT_NE(logout.exitCode, 0);
    EXPECT_NE(logout.err.find("not used for too long"), std::string::npos) << logout.err;
    EXPECT_EQ(dw::fileserver::CheckConnection(Workstation(22, port_), busy.state), ConnectionStatus::Alive);
}

}  // namespace
