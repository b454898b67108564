// Beginning and ending IPX use, opening sockets, and the failures a test can ask for.
#include <fstream>
#include <string>

#include "ipx_fixture.h"

#include "dwtest.h"

namespace ipxtest {
namespace {

// Checks the results of starting IPX, opening sockets and reading the configuration. The IpxUse
// tests begin with IPX initialised and the saver's socket open, so they repeat or undo those steps
// to reach a failure, and must leave a task_ that the fixture's TearDown can end. The IpxConfig
// tests have no fixture: two point the Windows directory at a folder of their own, and the last
// calls MakeIpxConfig directly.
class IpxUse : public IpxFixture {};

TEST_F(IpxUse, SecondInitializeReportsAlreadyInitialisedWithTheSameTask) {
    DWORD again = 0;
    EXPECT_EQ(IPXInitialize(&again, 33, 0), IPX_ALREADY_INITIALIZED);
    // The task is handed out even though the call returns an error code; again started at 0.
    EXPECT_EQ(again, task_);
    EXPECT_NE(task_, 0u);
}

TEST_F(IpxUse, OpeningAnOpenSocketOrATakenPortFails) {
    WORD socket = 0;
    dw::ipx::WriteHighLow(&socket, kSaverSocket);
    EXPECT_EQ(IPXOpenSocket(task_, &socket, 0xFF), IPX_SOCKET_ALREADY_OPEN);

    // Another program of the workstation holds the UDP port.
    IPXCloseSocket(task_, socket);
    // Can bind only after the close above, as the saver's socket uses this same address and port.
    nwtest::PlainSocket other(wellKnown(kHost));
    ASSERT_TRUE(other.valid());
    EXPECT_EQ(IPXOpenSocket(task_, &socket, 0xFF), IPX_SOCKET_ALREADY_OPEN);
}

TEST_F(IpxUse, SocketZeroOpensADynamicSocketOnItsOwnPort) {
    WORD dynamic = 0;
    ASSERT_EQ(IPXOpenSocket(task_, &dynamic, 0), 0);
    // The chosen number is written back into the argument in high-low order, so it is converted
    // before the range check.
    uint16_t number = dw::ipx::ReadHighLow(&dynamic);
    EXPECT_GE(number, 0x4000);
    EXPECT_LE(number, 0x7FFF);
    WORD another = 0;
    ASSERT_EQ(IPXOpenSocket(task_, &another, 0), 0);
    EXPECT_NE(another, dynamic);
    IPXCloseSocket(task_, dynamic);
    IPXCloseSocket(task_, another);
}

TEST_F(IpxUse, TestHooksMakeInitializeAndOpenSocketFail) {
    // Ends the fixture's use first; otherwise the call would report IPX_ALREADY_INITIALIZED
    // instead of the requested code.
    IPXSPXDeinit(task_);
    dwtest::FailIpxInitialize(0xF1);
    DWORD task = 0;
    EXPECT_EQ(IPXInitialize(&task, 33, 0), 0xF1);
    dwtest::FailIpxInitialize(0);
    // Stores into task_, so that the opens below and TearDown work with the new task.
    ASSERT_EQ(IPXInitialize(&task_, 33, 0), 0);

    dwtest::FailIpxOpenSocket(0xFF);
    WORD socket = 0;
    dw::ipx::WriteHighLow(&socket, kSaverSocket);
    EXPECT_EQ(IPXOpenSocket(task_, &socket, 0xFF), 0xFF);
    dwtest::FailIpxOpenSocket(0);
    // Succeeds although the fixture had opened this socket, so IPXSPXDeinit must have closed it.
    EXPECT_EQ(IPXOpenSocket(task_, &socket, 0xFF), 0);
}

TEST(IpxConfig, WithoutAnAddressIpxIsNotInstalled) {
    testsupport::TempFolder dir;
    nwtest::UseWindowsDirectory(dir.path());
    DWORD task = 0;
    EXPECT_EQ(IPXInitialize(&task, 33, 0), IPX_NOT_INSTALLED);
}

// The program learns only that IPX is not installed; standard error gets why, once: the file,
// the key and what is wrong with it.
TEST(IpxConfig, AMalformedNetCfgIsExplainedOnceOnStandardError) {
    struct Case {
        const char* text;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"[IPX]\nAddress=127.0.0.1\nPort=70001\n", {"[IPX] Port \"70001\"", "is not a number from 1 to 65535"}},
        {"[IPX]\nAddress=127.0.0.301\n", {"[IPX] Address \"127.0.0.301\"", "is not an IPv4 address"}},
        {"[IPX]\nAddress=127.0.0.1\nNetwork=zzz\n", {"[IPX] Network \"zzz\"", "is not a hexadecimal"}},
        {"[Shell]\nPreferredServer=FS\n", {"has no [IPX] section"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        testsupport::TempFolder dir;
        nwtest::UseWindowsDirectory(dir.path());
        std::ofstream(dir.file("NET.CFG")) << c.text;
        DWORD task = 0;
        testing::internal::CaptureStderr();
        const int first = IPXInitialize(&task, 33, 0);
        // Made while standard error is still captured, so a repeated message would show up in the
        // checks below.
        const int second = IPXInitialize(&task, 33, 0);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(first, IPX_NOT_INSTALLED);
        EXPECT_EQ(second, IPX_NOT_INSTALLED);
        EXPECT_NE(said.find("IPX is not installed: " + dir.file("NET.CFG")), std::string::npos) << said;
        for (const std::string& part : c.said) EXPECT_NE(said.find(part), std::string::npos) << said;
        // The first newline must be the last character; a second line would put it earlier. Empty
        // output would pass here, since npos equals size() - 1, but the check for the file name
        // has already failed then.
        EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line, written once: " << said;
    }
}

TEST(IpxConfig, ValuesAndDefaults) {
    std::string problem;
    auto loopback = dw::ipx::MakeIpxConfig("127.0.0.3", "", "", "", &problem);
    ASSERT_TRUE(loopback);
    EXPECT_EQ(loopback->broadcast, dw::ipx::Ipv4{0x7FFFFFFF});
    EXPECT_EQ(loopback->port, 213);
    EXPECT_EQ(loopback->network, (dw::ipx::NetworkNumber{0, 0, 0, 0}));
    auto given = dw::ipx::MakeIpxConfig("10.1.2.3", "10.1.2.255", "4213", "abcd", &problem);
    ASSERT_TRUE(given);
    EXPECT_EQ(given->broadcast, dw::ipx::Ipv4{0x0A0102FF});
    // Short network numbers are padded on the left: "abcd" becomes 00 00 AB CD.
    EXPECT_EQ(given->network, (dw::ipx::NetworkNumber{0, 0, 0xAB, 0xCD}));
    // In order: three parts only, a part above 255, a port below 1, a port above 65535, nine
    // digits where four bytes hold eight, and letters that are not hexadecimal.
    for (auto [address, port, network] :
         {std::tuple{"127.0.0", "", ""}, std::tuple{"127.0.0.300", "", ""}, std::tuple{"127.0.0.2", "0", ""},
          std::tuple{"127.0.0.2", "70000", ""}, std::tuple{"127.0.0.2", "", "123456789"},
          std::tuple{"127.0.0.2", "", "xyz"}}) {
        EXPECT_FALSE(dw::ipx::MakeIpxConfig(address, "", port, network, &problem))
            << address << " " << port << " " << network;
    }
}

}  // namespace
}  // namespace ipxtest
