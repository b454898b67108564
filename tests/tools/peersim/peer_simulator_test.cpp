// The peer simulator: its packets byte for byte, and simulated desktops on loopback that answer
// a network check, carry a note to the desktop the file server names, and log out at the end.
// (Against the real saver it is exercised by the benchmarks and the multi-host test.)
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "tests/support/server_thread.h"
#include "tools/peersim/peer_simulator.h"

namespace {

using namespace dw::peersim;

TEST(PeerWire, PacketsHaveTheSaversLayout) {
    PeerPacket reply{PeerPacketType::Reply, 0x01020304, "JSmith", ""};
    auto bytes = EncodePeerPacket(reply);
    ASSERT_EQ(bytes.size(), 111u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 10),
              (std::vector<uint8_t>{'D', 'W', 0, 0, 1, 0, 0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[10])), "JSmith");
    EXPECT_TRUE(std::all_of(bytes.begin() + 16, bytes.end(), [](uint8_t b) { return b == 0; }));

    // Texts are cut so that each field keeps its zero; the message starts at offset 78.
    PeerPacket note{PeerPacketType::Note, 0, std::string(80, 'n'), std::string(40, 'm')};
    bytes = EncodePeerPacket(note);
    EXPECT_EQ(bytes[4], 2);
    EXPECT_EQ(bytes[10 + 66], 'n');
    EXPECT_EQ(bytes[10 + 67], 0);
    EXPECT_EQ(bytes[78 + 31], 'm');
    EXPECT_EQ(bytes[78 + 32], 0);
    auto decoded = DecodePeerPacket(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->name, std::string(67, 'n'));
    EXPECT_EQ(decoded->message, std::string(32, 'm'));
}

TEST(PeerWire, DecodingRefusesWhatADesktopIgnoresAndStopsAtFieldEnds) {
    auto good = EncodePeerPacket({PeerPacketType::Query, 0, "FS1", ""});
    auto lower = good;
    lower[0] = 'd';
    auto trailing = good;
    trailing[2] = 'X';
    auto typeThree = good;
    typeThree[4] = 3;
    EXPECT_TRUE(DecodePeerPacket(good));
    EXPECT_FALSE(DecodePeerPacket(lower));
    EXPECT_FALSE(DecodePeerPacket(trailing));
    EXPECT_FALSE(DecodePeerPacket(typeThree));

    auto full = good;
    std::fill(full.begin() + 10, full.begin() + 78, 'x');
    EXPECT_EQ(DecodePeerPacket(full)->name, std::string(68, 'x'));
    EXPECT_EQ(DecodePeerPacket(std::span(good).first(12))->name, "FS");  // short: the rest reads as zeros
}

class SimulatorOnLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        port_ = nwtest::TestPort(3);
        std::vector<std::pair<std::string, std::string>> users;
        for (auto& account : accountsA_) users.push_back({account.name, account.password});
        users.push_back({accountB_.name, accountB_.password});
        nwtest::WriteAccounts(dir_.file("accounts"), users);
        server_ = std::make_unique<nwtest::ServerThread>("SIMFS", 90, port_, dir_.file("accounts"));
        ASSERT_TRUE(server_->ready(nwtest::WorkstationConfig(91, port_)));
    }
    SimulatorOptions options(const std::string& base, std::vector<SimAccount> accounts) {
        SimulatorOptions o;
        o.serverName = "simfs";  // the server's name matches ignoring case
        o.serverAddress = server_->address();
        o.port = port_;
        o.network = {0x00, 0x00, 0xBE, 0xEF};
        o.baseAddress = *dw::ipx::ParseIpv4(base);
        o.accounts = std::move(accounts);
        return o;
    }

    testsupport::TempFolder dir_;
    uint16_t port_ = 0;
    std::vector<SimAccount> accountsA_{{"Ann", "pw-ann-1"}, {"BEN", "pw-ben-2"}, {"cy", "pw-cy-3"}};
    SimAccount accountB_{"Probe", "pw-probe-4"};
    std::unique_ptr<nwtest::ServerThread> server_;
};

TEST_F(SimulatorOnLoopback, AnswersChecksCarriesNotesAndLogsOut) {
    std::string problem;
    auto a = PeerSimulator::Start(options("127.0.0.92", accountsA_), &problem);
    ASSERT_TRUE(a) << problem;
    auto b = PeerSimulator::Start(options("127.0.0.95", {accountB_}), &problem);
    ASSERT_TRUE(b) << problem;
    EXPECT_EQ(a->desktop(1).loginName, "BEN");

    // B's check is answered by every desktop, B's own included, each with its label.
    ASSERT_TRUE(b->sendQuery(0));
    auto repliesToB = [&](const std::vector<ReceivedPacket>& records) {
        return std::count_if(records.begin(), records.end(),
                             [](const ReceivedPacket& r) { return r.type == PeerPacketType::Reply; });
    };
    ASSERT_TRUE(b->waitFor([&](const auto& records) { return repliesToB(records) == 4; }, 5000));
    std::set<std::string> labels;
    for (const auto& reply : b->received(PeerPacketType::Reply)) {
        labels.insert(reply.label());
        EXPECT_EQ(reply.from.node, dw::ipx::NodeOf(*dw::ipx::ParseIpv4(reply.name == "Probe" ? "127.0.0.95"
                                                                       : reply.name == "Ann" ? "127.0.0.92"
                                                                       : reply.name == "BEN" ? "127.0.0.93"
                                                                                             : "127.0.0.94")));
    }
    EXPECT_EQ(labels, (std::set<std::string>{a->desktop(0).label(), a->desktop(1).label(), a->desktop(2).label(),
                                             b->desktop(0).label()}));
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(a->waitFor(
            [&](const auto& records) {
                return std::any_of(records.begin(), records.end(), [&](const ReceivedPacket& r) {
                    return r.desktop == i && r.type == PeerPacketType::Query && r.broadcast && r.answered;
                });
            },
            5000));
    }

    // A note to a connection number goes where the file server says that connection is.
    ASSERT_TRUE(b->sendNote(0, a->desktop(2).connection, "Lunch?"));
    ASSERT_TRUE(a->waitFor(
        [](const auto& records) {
            return std::any_of(records.begin(), records.end(),
                               [](const ReceivedPacket& r) { return r.type == PeerPacketType::Note; });
        },
        5000));
    auto notes = a->received(PeerPacketType::Note);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].desktop, 2u);
    EXPECT_EQ(notes[0].name, b->desktop(0).label());
    EXPECT_EQ(notes[0].message, "Lunch?");
    EXPECT_FALSE(b->sendNote(0, 999, "nobody"));

    // Ending the simulator ends its connections: the server no longer knows where they are.
    uint32_t ended = a->desktop(0).connection;
    a.reset();
    EXPECT_FALSE(b->resolve(0, ended));
    EXPECT_TRUE(b->resolve(0, b->desktop(0).connection));
}

TEST_F(SimulatorOnLoopback, AWrongPasswordIsReportedWithTheAccount) {
    std::vector<SimAccount> accounts = accountsA_;
    accounts[1].password = "wrong";
    std::string problem;
    EXPECT_FALSE(PeerSimulator::Start(options("127.0.0.92", accounts), &problem));
    EXPECT_NE(problem.find("BEN"), std::string::npos) << problem;
    EXPECT_NE(problem.find("wrong password"), std::string::npos) << problem;
    // Everything it had opened is released: the same addresses serve a fresh simulator.
    auto again = PeerSimulator::Start(options("127.0.0.92", accountsA_), &problem);
    EXPECT_TRUE(again) << problem;
}

}  // namespace
