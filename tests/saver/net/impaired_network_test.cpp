// The saver on a bad network: eighteen desktops in a network namespace of the test's own, and
// every datagram between the saver and the file server through dwimpairer (drop, delay,
// duplicate, reorder; the kernel here has no netem). A fresh saver shows every desktop whose
// reply reached it from its first period, the check's answers confirming them or, where none
// came in time, leaving them shown as a saver without the check would show them.
//
// The namespace keeps the test's loopback addresses and the impairer apart from everything else
// on the machine; skipped, with the reason, where one cannot be made.
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "saver_net_fixture.h"
#include "tests/support/impaired_link.h"

namespace savernet {
namespace {

struct Impairment {
    const char* name;
    std::vector<std::string> options;
    friend void PrintTo(const Impairment& impairment, std::ostream* out) { *out << impairment.name; }
};

constexpr int kOtherDesktops = 17;
constexpr int kFirstOtherHost = 10;

class SaverNetImpaired : public SaverNetTest, public ::testing::WithParamInterface<Impairment> {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "a network namespace needs root (running as uid " << ::geteuid() << ")";
        home_ = ::open("/proc/self/ns/net", O_RDONLY | O_CLOEXEC);
        if (home_ < 0) GTEST_SKIP() << "cannot keep this namespace: " << std::strerror(errno);
        // This thread, and the threads and processes it starts from now on, are in the new one.
        if (::unshare(CLONE_NEWNET) != 0) GTEST_SKIP() << "cannot make a network namespace: " << std::strerror(errno);
        entered_ = true;
        ASSERT_TRUE(LoopbackUp()) << std::strerror(errno);
        SaverNetTest::SetUp();
        // Accounts for the other desktops too.
        std::vector<std::pair<std::string, std::string>> accounts{{"JSMITH", password_}};
        for (int i = 1; i <= kOtherDesktops; ++i) accounts.push_back({OtherName(i), password_});
        server_.reset();
        nwtest::WriteAccounts(accounts_, accounts);
        StartServer();
    }

    void TearDown() override {
        if (entered_) {
            link_.reset();
            SaverNetTest::TearDown();
            if (::setns(home_, CLONE_NEWNET) != 0) ADD_FAILURE() << "cannot go back: " << std::strerror(errno);
        }
        if (home_ >= 0) ::close(home_);
    }

    static bool LoopbackUp() {
        int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        ifreq request{};
        std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
        bool up = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
        up = up && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
        ::close(fd);
        return up;
    }

    static std::string OtherName(int i) { return "DESK" + std::to_string(i); }

    // The saver's login state points at the impairer, on the server's address.
    void PutImpairerBetween(dw::netware::LoginState login, const std::vector<std::string>& options) {
        const uint16_t linkPort = nwtest::TestPort(9);
        const std::string host = dw::ipx::FormatIpv4(nwtest::Loopback(kServerHost));
        link_ = std::make_unique<testsupport::ImpairedLink>(host + ":" + std::to_string(linkPort),
                                                            host + ":" + std::to_string(port_), options,
                                                            folder_.file("impairer.out"));
        ASSERT_TRUE(link_->ready()) << link_->output();
        login.server.port = linkPort;
        std::string problem;
        ASSERT_TRUE(dw::netware::WriteLoginState(saverDir_ + "/" + dw::netware::kLoginStateFile, login, &problem))
            << problem;
    }

    int home_ = -1;
    bool entered_ = false;
    std::unique_ptr<testsupport::ImpairedLink> link_;
};

TEST_P(SaverNetImpaired, AFreshSaverShowsEveryDesktopThatRepliedFromItsFirstPeriod) {
    std::vector<std::string> expected;
    std::vector<std::unique_ptr<TestNode>> others;
    std::vector<dw::netware::LoginState> logins;
    for (int i = 1; i <= kOtherDesktops; ++i) {
        logins.push_back(LogIn(kFirstOtherHost + i, OtherName(i)));
        others.push_back(std::make_unique<TestNode>(kFirstOtherHost + i, port_));
        ASSERT_TRUE(others.back()->valid());
        expected.push_back(Label(logins.back()));
    }
    auto jsmith = LogInSaver();
    expected.push_back(Label(jsmith));
    PutImpairerBetween(jsmith, GetParam().options);

    // The start asks the server (its answers may be lost or late); the check made at the first
    // frame is answered by every other desktop at once.
    ASSERT_TRUE(CreateSaver());
    EXPECT_TRUE(dwtest::MessageBoxCalls().empty());
    const DWORD check = kStart + SCENE_TIMER_PERIOD;
    Frame(check);
    for (int i = 0; i < kOtherDesktops; ++i)
        others[static_cast<size_t>(i)]->sendToSaver(
            PeerPacket(PACKET_REPLY, logins[static_cast<size_t>(i)].connection, OtherName(i + 1)));

    // The table is rebuilt REBUILD_DELAY after the check: what is in the list by then counts.
    auto everyone = [&] {
        return std::all_of(expected.begin(), expected.end(),
                           [&](const std::string& label) { return PeerListHas(label); });
    };
    Pump(everyone, REBUILD_DELAY - 200);
    Frame(check + REBUILD_DELAY + 1);
    auto table = TableLabels();
    std::sort(table.begin(), table.end());
    for (auto& label : expected) label = Lower(label);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(table, expected) << "PeerList: " << ::testing::PrintToString(PeerLabels());
}

INSTANTIATE_TEST_SUITE_P(
    BadNetworks, SaverNetImpaired,
    ::testing::Values(Impairment{"Loss20", {"--drop", "20"}}, Impairment{"Delay1s", {"--delay", "1000"}},
                      Impairment{"DuplicatedAndReordered",
                                 {"--duplicate", "30", "--reorder", "30", "--delay", "100", "--jitter", "100"}}),
    [](const ::testing::TestParamInfo<Impairment>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace savernet
