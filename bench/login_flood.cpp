// The file server under a log-in flood, as a program with the accounts' real password hashes.
//
// BM_LogInsUnderFlood: 100 wrong-password log-ins a second from 2000 addresses (each with a
// challenge of its own, for names without an account and, one in ten, for the real user's
// account, so that every one costs the server a full hash), and challenge requests at 5000 a
// second from 5000 other addresses. Meanwhile the real user logs in 20 times from the
// workstation where she logged in before (a known workstation), and 20 times from one she
// never used (a stranger), each try retried as nwlogin is run again until it succeeds or 5 s
// pass; and a logged-in workstation asks whether its connection is alive every 50 ms. It reports
// the tries that succeeded within 5 s and the longest, the questions and how many took longer
// than 200 ms, and the server's CPU time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>

#include "fileserver/common/login_seal.h"
#include "platform/ipx/ipx_wire.h"
#include "platform/ipx/udp_socket.h"
#include "saver_desk.h"

namespace {

using namespace benchdesk;
using dw::netware::Function;

constexpr int kTries = 20;
constexpr double kLoginBoundS = 5.0;
constexpr double kQuestionBoundMs = 200.0;
const char* const kPassword = "crewhaven-lighthouse";

// PREFIX followed by the number (not "..." + std::string, which GCC 12 warns of wrongly).
std::string Numbered(const char* prefix, unsigned long number) {
    std::string text = prefix;
    text += std::to_string(number);
    return text;
}

dw::ipx::Ipv4 Address(uint32_t base, int i) { return dw::ipx::Ipv4{base + static_cast<uint32_t>(i)}; }

// One datagram to the server from `from` (a socket bound there for the purpose); with
// `answerMs`, the first answer within that time.
std::optional<dw::netware::Reply> SendFrom(dw::ipx::Ipv4 from, const Segment& segment,
                                           const dw::netware::Request& request, int answerMs = 0) {
    int error = 0;
    auto socket = dw::ipx::UdpSocket::Bind({from, 0}, dw::ipx::UdpSocket::Sharing::Exclusive, &error);
    if (!socket) return std::nullopt;
    IPXHeader header{};
    header.packetType = dw::netware::kFileServerPacketType;
    const auto server = *dw::ipx::ParseIpv4(segment.serverAddress);
    std::memcpy(header.sourceNode, dw::ipx::NodeOf(from).data(), 6);
    std::memcpy(header.destNode, dw::ipx::NodeOf(server).data(), 6);
    dw::ipx::WriteHighLow(&header.sourceSocket, 0x4001);
    dw::ipx::WriteHighLow(&header.destSocket, dw::netware::kFileServerSocket);
    socket->sendTo(dw::ipx::EncodeDatagram(header, dw::netware::EncodeRequest(request)), {server, segment.port});
    if (answerMs <= 0) return std::nullopt;
    const int fd = socket->fd();
    if (!dw::ipx::WaitReadable({&fd, 1}, answerMs)) return std::nullopt;
    std::vector<uint8_t> buffer(2048);
    dw::ipx::UdpEndpoint source;
    auto size = socket->receive(buffer, &source);
    if (!size) return std::nullopt;
    buffer.resize(*size);
    auto packet = dw::ipx::DecodeDatagram(buffer, source);
    return packet ? dw::netware::DecodeReply(packet->data) : std::nullopt;
}

// One wrong-password log-in from `from`, as an attacker's script makes it: a challenge, then
// the sealed credentials; the answer is not waited for.
bool WrongLogIn(dw::ipx::Ipv4 from, const Segment& segment, const dw::netware::PublicKey& serverKey,
                const std::string& name) {
    dw::netware::Request challenge;
    challenge.function = Function::LoginChallenge;
    auto given = SendFrom(from, segment, challenge, 200);
    if (!given) return false;
    auto keys = dw::fileserver::KeyPair::Generate();
    auto sealKey = keys ? keys->agree(serverKey, false) : std::nullopt;
    if (!sealKey) return false;
    dw::netware::Request login;
    login.function = Function::Login;
    login.clientKey = keys->publicKey();
    login.challenge = given->challenge;
    login.sealed = dw::fileserver::Seal(
        *sealKey, dw::fileserver::SealDirection::ToServer,
        dw::netware::EncodeCredentials({{}, dw::ipx::NodeOf(from), name, "wrong-guess"}), login.challenge);
    SendFrom(from, segment, login);
    return true;
}

// The attackers' threads run at the lowest priority: their machines are not the server's, and
// here they share its cores; what they send, not the CPU they spend making it, is the flood.
void AsAttacker() { [[maybe_unused]] int niced = ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19); }

// Logs in until it succeeds or the bound passes; the seconds it took, or nullopt.
std::optional<double> LogInWithin(const Segment& segment, const std::string& address, double boundS) {
    const auto start = Clock::now();
    while (MillisecondsSince(start) < boundS * 1000) {
        auto result = dw::fileserver::LogIn(segment.config(address), segment.serverName,
                                            dw::ipx::ParseIpv4(segment.serverAddress), "JSmith", kPassword);
        if (result.outcome == dw::fileserver::LoginOutcome::LoggedIn) {
            const double took = MillisecondsSince(start) / 1000;
            return took <= boundS ? std::optional<double>(took) : std::nullopt;
        }
    }
    return std::nullopt;
}

void BM_LogInsUnderFlood(benchmark::State& state) {
    Segment segment;
    TempDir dir;
    dw::fileserver::AccountFile accounts;
    accounts.add({"JSmith", 0x10001, *dw::fileserver::HashPassword(kPassword)});
    accounts.add({"Guest", 0x10002, *dw::fileserver::HashPassword(kPassword)});
    std::string problem;
    if (!accounts.save(dir.path() + "/accounts", &problem)) throw std::runtime_error(problem);
    Child server({BuildPath("nwserver"), "--name", segment.serverName, "--address", segment.serverAddress, "--port",
                  std::to_string(segment.port), "--network", segment.network, "--accounts", dir.path() + "/accounts",
                  "--state", dir.path() + "/state"});
    int error = 0;
    auto asker = dw::netware::FileServerClient::Open(segment.config(segment.saverAddress), &error);
    const auto serverAddress = dw::ipx::ParseIpv4(segment.serverAddress);
    std::optional<dw::netware::FoundServer> found;
    if (!asker || !WaitFor([&] { return (found = asker->find(segment.serverName, serverAddress)).has_value(); }, 20000))
        throw std::runtime_error("the file server does not answer");

    // The known workstation logs in once before; the asking workstation stays logged in.
    const std::string known = segment.saverAddress, questioner = "127.0.60.4";
    if (!LogInWithin(segment, known, 10)) throw std::runtime_error("the first log-in failed");
    auto asking =
        dw::fileserver::LogIn(segment.config(questioner), segment.serverName, serverAddress, "Guest", kPassword);
    if (asking.outcome != dw::fileserver::LoginOutcome::LoggedIn) throw std::runtime_error("cannot log in to ask");

    std::atomic<bool> flooding{true};
    std::atomic<long> loginsSent{0}, challengesSent{0};
    std::vector<std::thread> floods;
    // 100 wrong-password log-ins a second from 127.0.70.0 ... (2000 addresses), in two threads.
    for (int part = 0; part < 2; ++part) {
        floods.emplace_back([&, part] {
            AsAttacker();
            std::mt19937 random(static_cast<unsigned>(part + 1));
            auto next = Clock::now();
            for (int i = part; flooding; i += 2) {
                const std::string name = i % 10 == 0 ? "JSmith" : Numbered("Q", random() % 1000000);
                if (WrongLogIn(Address(0x7F004600u, i % 2000), segment, found->key, name)) ++loginsSent;
                next += std::chrono::milliseconds(20);
                std::this_thread::sleep_until(next);
            }
        });
    }
    // Challenge requests at 5000 a second from 127.1.0.0 ... (5000 addresses).
    floods.emplace_back([&] {
        AsAttacker();
        dw::netware::Request challenge;
        challenge.function = Function::LoginChallenge;
        auto next = Clock::now();
        for (int i = 0; flooding; ++i) {
            SendFrom(Address(0x7F010000u, i % 5000), segment, challenge);
            ++challengesSent;
            if (i % 50 == 49) {
                next += std::chrono::milliseconds(10);
                std::this_thread::sleep_until(next);
            }
        }
    });
    std::vector<double> questionMs;
    std::thread questions([&] {
        while (flooding) {
            const auto start = Clock::now();
            const auto status = dw::fileserver::CheckConnection(segment.config(questioner), asking.state);
            questionMs.push_back(status == dw::fileserver::ConnectionStatus::Alive ? MillisecondsSince(start) : 1e6);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });

    const auto floodStart = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the flood under way
    int knownOk = 0, strangerOk = 0;
    double knownMax = 0, strangerMax = 0;
    for (auto _ : state) {
        for (int i = 0; i < kTries; ++i) {
            if (auto took = LogInWithin(segment, known, kLoginBoundS)) {
                ++knownOk;
                knownMax = std::max(knownMax, *took);
            } else {
                knownMax = std::max(knownMax, kLoginBoundS);
            }
            // A stranger is a workstation never used before: a new address every try.
            const std::string stranger = Numbered("127.0.62.", static_cast<unsigned long>(i + 1));
            if (auto took = LogInWithin(segment, stranger, kLoginBoundS)) {
                ++strangerOk;
                strangerMax = std::max(strangerMax, *took);
            } else {
                strangerMax = std::max(strangerMax, kLoginBoundS);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }
    flooding = false;
    const double floodS = MillisecondsSince(floodStart) / 1000;
    for (std::thread& flood : floods) flood.join();
    questions.join();
    const double serverCpu = server.stop();

    std::sort(questionMs.begin(), questionMs.end());
    const double over = static_cast<double>(
        std::count_if(questionMs.begin(), questionMs.end(), [](double ms) { return ms > kQuestionBoundMs; }));
    state.counters["known_logins_ok_of_20"] = knownOk;
    state.counters["known_login_max_s"] = knownMax;
    state.counters["stranger_logins_ok_of_20"] = strangerOk;
    state.counters["stranger_login_max_s"] = strangerMax;
    state.counters["questions"] = static_cast<double>(questionMs.size());
    state.counters["questions_over_200ms"] = over;
    state.counters["question_p99_ms"] = questionMs.empty() ? 0 : questionMs[questionMs.size() * 99 / 100];
    state.counters["question_max_ms"] = questionMs.empty() ? 0 : questionMs.back();
    state.counters["flood_logins_per_s"] = static_cast<double>(loginsSent) / floodS;
    state.counters["flood_challenges_per_s"] = static_cast<double>(challengesSent) / floodS;
    state.counters["server_cpu_s"] = serverCpu;
}
BENCHMARK(BM_LogInsUnderFlood)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
