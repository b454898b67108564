// Two workstations as separate processes on 127.0.0.2 and 127.0.0.3: a broadcast reaches both,
// the sender included; a directed packet reaches only its node.
#include <sys/wait.h>

#include <algorithm>

#include "ipx_fixture.h"

namespace ipxtest {
namespace {

// A workstation of this process: Windows directory, IPX use and the saver's socket.
struct Workstation {
    testsupport::TempFolder dir;
    DWORD task = 0;
    FARPROC esr = 0;

    bool start(const std::string& address, uint16_t port) {
        testsupport::WriteNetCfg(dir.path(), address, port);
        nwtest::UseWindowsDirectory(dir.path());
        esr = MakeProcInstance(reinterpret_cast<PROC>(&RecordingEsr), 0);
        WORD socket = 0;
        dw::ipx::WriteHighLow(&socket, kSaverSocket);
        return IPXInitialize(&task, 33, 0) == 0 && IPXOpenSocket(task, &socket, 0xFF) == 0;
    }
    ~Workstation() {
        WORD socket = 0;
        dw::ipx::WriteHighLow(&socket, kSaverSocket);
        IPXCloseSocket(task, socket);
        IPXSPXDeinit(task);
        FreeProcInstance(esr);
    }
};

const BYTE kNetwork[4] = {0x00, 0x00, 0xBE, 0xEF};

std::string Text(TestEcb& ecb, size_t length) { return std::string(reinterpret_cast<char*>(ecb.data()), length); }

void WriteLine(int fd, const std::string& line) {
    std::string text = line + "\n";
    [[maybe_unused]] ssize_t written = ::write(fd, text.data(), text.size());
}

// Reads one line from fd within timeoutMs ("" on timeout or end).
std::string ReadLine(int fd, int timeoutMs = 10000) {
    std::string line;
    char c = 0;
    while (dw::ipx::WaitReadable({&fd, 1}, timeoutMs) && ::read(fd, &c, 1) == 1) {
        if (c == '\n') return line;
        line += c;
    }
    return line;
}

// Workstation B: reports the two packets it receives, then sends one packet to A.
[[noreturn]] void RunWorkstationB(uint16_t port, int report) {
    int status = 1;
    {
        Workstation b;
        if (b.start("127.0.0.3", port)) {
            TestEcb first(b.esr), second(b.esr), send(b.esr);
            IPXListenForPacket(b.task, first.ecb());
            IPXListenForPacket(b.task, second.ecb());
            WriteLine(report, "ready");
            if (testsupport::WaitFor([&] { return first.completed() && second.completed(); })) {
                // The two came in on different UDP sockets, so either may be first.
                std::vector<std::string> heard;
                for (TestEcb* ecb : {&first, &second}) {
                    heard.push_back(std::string(reinterpret_cast<char*>(ecb->data())) + " from " +
                                    std::to_string(ecb->header()->sourceNode[5]));
                }
                std::sort(heard.begin(), heard.end());
                for (const std::string& line : heard) WriteLine(report, line);
                dw::ipx::NodeAddress a = dw::ipx::NodeOf(nwtest::Loopback(2));
                send.prepareSend(b.task, kNetwork, &a, {'f', 'r', 'o', 'm', 'B'});
                IPXSendPacket(b.task, send.ecb());
                status = testsupport::WaitFor([&] { return send.completed(); }) ? 0 : 1;
            }
        }
    }
    ::_exit(status);
}

TEST(IpxWorkstations, BroadcastReachesEveryNodeAndDirectedOnlyOne) {
    const uint16_t port = nwtest::TestPort(1);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        RunWorkstationB(port, pipeFds[1]);
    }
    ::close(pipeFds[1]);
    {
        Workstation a;
        ASSERT_TRUE(a.start("127.0.0.2", port));
        TestEcb own(a.esr), later(a.esr), broadcast(a.esr), directed(a.esr);
        ASSERT_EQ(IPXListenForPacket(a.task, own.ecb()), 0);
        ASSERT_EQ(ReadLine(pipeFds[0]), "ready");

        broadcast.prepareSend(a.task, kNetwork, nullptr, {'b', 'c', 'a', 's', 't'});
        IPXSendPacket(a.task, broadcast.ecb());
        ASSERT_TRUE(testsupport::WaitFor([&] { return own.completed(); })) << "the sender hears its own broadcast";
        EXPECT_EQ(Text(own, 5), "bcast");

        ASSERT_EQ(IPXListenForPacket(a.task, later.ecb()), 0);
        dw::ipx::NodeAddress b = dw::ipx::NodeOf(nwtest::Loopback(3));
        directed.prepareSend(a.task, kNetwork, &b, {'t', 'o', 'B'});
        IPXSendPacket(a.task, directed.ecb());

        EXPECT_EQ(ReadLine(pipeFds[0]), "bcast from 2");
        EXPECT_EQ(ReadLine(pipeFds[0]), "toB from 2");
        // The next packet A hears is B's answer, not its own directed packet.
        ASSERT_TRUE(testsupport::WaitFor([&] { return later.completed(); }));
        EXPECT_EQ(Text(later, 5), "fromB");
        EXPECT_EQ(later.header()->sourceNode[5], 3);
        EXPECT_TRUE(testsupport::WaitFor([&] { return broadcast.completed() && directed.completed(); }));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ::close(pipeFds[0]);
}

}  // namespace
}  // namespace ipxtest
