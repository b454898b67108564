// dwimpairer: a bad network between workstations and a file server, for tests (the kernel
// here has no netem). It listens where the workstations believe the server is and forwards every
// datagram to the real server and back, dropping, delaying, duplicating and reordering them.
//
// A workstation's datagrams go on from a socket bound to the workstation's own IPv4 address (any
// 127/8 address is local, and so is any address of a test namespace's interfaces), so the server
// sees the workstation's address as their source, as the IPX stand-in requires; the answers go
// back from the listening socket, the address the workstation asked. Only the UDP port of the
// server differs from the workstation's view.
//
//   dwimpairer --listen IP:PORT --server IP:PORT [--drop PCT] [--delay MS] [--jitter MS]
//              [--duplicate PCT] [--reorder PCT] [--seed N] [--log]
//
// Each impairment holds in both directions. A reordered datagram waits an extra --delay + 50 ms
// so that later ones pass it. Prints "ready" once listening, and with --log a line for every
// datagram that arrives ("up" from a workstation, "down" from the server, before any impairment);
// ends on SIGTERM or SIGINT.
#include <arpa/inet.h>
#include <getopt.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <queue>
#include <random>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

volatile sig_atomic_t stopping = 0;

void Stop(int) { stopping = 1; }

bool ParseEndpoint(const char* text, sockaddr_in* address) {
    std::string value(text);
    size_t colon = value.rfind(':');
    if (colon == std::string::npos) return false;
    *address = {};
    address->sin_family = AF_INET;
    if (inet_pton(AF_INET, value.substr(0, colon).c_str(), &address->sin_addr) != 1) return false;
    long port = std::strtol(value.c_str() + colon + 1, nullptr, 10);
    if (port < 1 || port > 65535) return false;
    address->sin_port = htons(static_cast<uint16_t>(port));
    return true;
}

int BoundSocket(const sockaddr_in& address) {
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

struct Pending {
    Clock::time_point due;
    unsigned long order;
    int fd;
    sockaddr_in to;
    std::vector<uint8_t> data;
    bool operator>(const Pending& other) const { return std::tie(due, order) > std::tie(other.due, other.order); }
};

struct Settings {
    int dropPercent = 0;
    int delayMs = 0;
    int jitterMs = 0;
    int duplicatePercent = 0;
    int reorderPercent = 0;
};

using Key = std::pair<uint32_t, uint16_t>;  // a workstation's address and port, network order

Key KeyOf(const sockaddr_in& address) { return {address.sin_addr.s_addr, address.sin_port}; }

}  // namespace

int main(int argc, char** argv) {
    sockaddr_in listenAddress{}, serverAddress{};
    bool haveListen = false, haveServer = false;
    Settings settings;
    bool log = false;
    unsigned long seed = std::random_device{}();
    static const option options[] = {
        {"listen", required_argument, nullptr, 'l'},  {"server", required_argument, nullptr, 's'},
        {"drop", required_argument, nullptr, 'd'},    {"delay", required_argument, nullptr, 'w'},
        {"jitter", required_argument, nullptr, 'j'},  {"duplicate", required_argument, nullptr, 'u'},
        {"reorder", required_argument, nullptr, 'r'}, {"seed", required_argument, nullptr, 'e'},
        {"log", no_argument, nullptr, 'g'},           {nullptr, 0, nullptr, 0}};
    int option;
    while ((option = getopt_long(argc, argv, "", options, nullptr)) != -1) {
        switch (option) {
        case 'l': haveListen = ParseEndpoint(optarg, &listenAddress); break;
        case 's': haveServer = ParseEndpoint(optarg, &serverAddress); break;
        case 'd': settings.dropPercent = std::atoi(optarg); break;
        case 'w': settings.delayMs = std::atoi(optarg); break;
        case 'j': settings.jitterMs = std::atoi(optarg); break;
        case 'u': settings.duplicatePercent = std::atoi(optarg); break;
        case 'r': settings.reorderPercent = std::atoi(optarg); break;
        case 'e': seed = std::strtoul(optarg, nullptr, 10); break;
        case 'g': log = true; break;
        default: return 2;
        }
    }
    if (!haveListen || !haveServer) {
        std::fprintf(stderr,
                     "usage: dwimpairer --listen IP:PORT --server IP:PORT [--drop PCT] [--delay MS] "
                     "[--jitter MS] [--duplicate PCT] [--reorder PCT] [--seed N] [--log]\n");
        return 2;
    }
    struct sigaction action {};
    action.sa_handler = Stop;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);

    const int listening = BoundSocket(listenAddress);
    if (listening < 0) {
        std::fprintf(stderr, "dwimpairer: cannot listen: %s\n", std::strerror(errno));
        return 1;
    }
    std::map<Key, int> upstream;         // workstation -> the socket that speaks for it
    std::map<int, sockaddr_in> clients;  // that socket -> the workstation
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    std::uniform_int_distribution<int> percent(0, 99);
    std::priority_queue<Pending, std::vector<Pending>, std::greater<>> queue;
    unsigned long order = 0;

    auto schedule = [&](int fd, const sockaddr_in& to, const std::vector<uint8_t>& data) {
        if (percent(random) < settings.dropPercent) return;
        const int copies = percent(random) < settings.duplicatePercent ? 2 : 1;
        for (int copy = 0; copy < copies; ++copy) {
            int wait = settings.delayMs;
            if (settings.jitterMs > 0) wait += std::uniform_int_distribution<int>(0, settings.jitterMs)(random);
            if (percent(random) < settings.reorderPercent) wait += settings.delayMs + 50;
            queue.push({Clock::now() + std::chrono::milliseconds(wait), order++, fd, to, data});
        }
    };

    std::printf("ready\n");
    std::fflush(stdout);
    std::vector<uint8_t> buffer(65536);
    while (!stopping) {
        const auto now = Clock::now();
        while (!queue.empty() && queue.top().due <= now) {
            const Pending& next = queue.top();
            ::sendto(next.fd, next.data.data(), next.data.size(), 0, reinterpret_cast<const sockaddr*>(&next.to),
                     sizeof next.to);
            queue.pop();
        }
        int timeout = 200;
        if (!queue.empty()) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(queue.top().due - now).count();
            timeout = static_cast<int>(std::clamp<long long>(left + 1, 0, 200));
        }
        std::vector<pollfd> polled{{listening, POLLIN, 0}};
        for (const auto& [fd, client] : clients) polled.push_back({fd, POLLIN, 0});
        if (::poll(polled.data(), polled.size(), timeout) <= 0) continue;
        for (const pollfd& entry : polled) {
            if (!(entry.revents & POLLIN)) continue;
            sockaddr_in from{};
            socklen_t length = sizeof from;
            ssize_t size = ::recvfrom(entry.fd, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                      reinterpret_cast<sockaddr*>(&from), &length);
            if (size < 0) continue;
            std::vector<uint8_t> data(buffer.begin(), buffer.begin() + size);
            if (log) {
                std::printf("%s %zd\n", entry.fd == listening ? "up" : "down", size);
                std::fflush(stdout);
            }
            if (entry.fd == listening) {
                auto found = upstream.find(KeyOf(from));
                if (found == upstream.end()) {
                    sockaddr_in own = from;
                    own.sin_port = 0;
                    int fd = BoundSocket(own);
                    if (fd < 0) continue;
                    found = upstream.emplace(KeyOf(from), fd).first;
                    clients[fd] = from;
                }
                schedule(found->second, serverAddress, data);
            } else {
                schedule(listening, clients[entry.fd], data);
            }
        }
    }
    for (const auto& [fd, client] : clients) ::close(fd);
    ::close(listening);
    return 0;
}
