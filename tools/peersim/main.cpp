// dwpeersim: plays many desktops at once for tests and measurements. Every simulated desktop
// is a real connection of the file server at a loopback (or given) address of its own; it
// answers network checks, prints what it receives, and on request sends notes or a network
// check of its own.
#include <getopt.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>

#include "fileserver/common/stop_signal.h"
#include "tools/peersim/peer_simulator.h"

namespace {

using namespace dw;
using peersim::Clock;

// The defaults named here are not taken from the code. Most are the initial values of the
// variables in main, while port and network come from SimulatorOptions, so a changed default has
// to be changed here as well.
const char kUsage[] =
    "Usage: dwpeersim --server NAME [options]\n"
    "\n"
    "Plays COUNT desktops, one per IPv4 address from BASE upward, each logged in to the file\n"
    "server NAME. They answer its network checks as the saver does and print every packet they\n"
    "receive, until SIGTERM or SIGINT (or --seconds), then log out.\n"
    "\n"
    "Network:\n"
    "  --server NAME          the file server (required)\n"
    "  --server-address IPV4  ask the server there instead of broadcasting for it\n"
    "  --port N               the segment's UDP port (default 213)\n"
    "  --network HEX          the IPX network number (default 0)\n"
    "  --broadcast IPV4       the segment's broadcast address (default: 127.255.255.255 for a\n"
    "                         loopback base, else that of the interface with BASE)\n"
    "  --count N              how many desktops (default 1)\n"
    "  --base IPV4            the first desktop's address (default 127.0.1.1)\n"
    "Accounts (one of):\n"
    "  --credentials FILE     \"NAME PASSWORD\" lines, one per desktop; mode 0600\n"
    "  --create-accounts FILE create PREFIX001... in the server's accounts file FILE with\n"
    "                         random passwords (kept in memory only), through nwserver\n"
    "  --prefix NAME          the names' prefix for --create-accounts (default SIM)\n"
    "  --nwserver PATH        the nwserver program (default: beside this program)\n"
    "Behaviour:\n"
    "  --spread MS            answer each query after a random 0 to MS ms (default 0)\n"
    "  --from I               the desktop that sends notes and queries (default 0)\n"
    "  --note-to TARGET       send notes to TARGET: a connection number (its address is asked\n"
    "                         from the server) or an IPv4 address\n"
    "  --every MS             the note interval (default 1000)\n"
    "  --message TEXT         the notes' message (at most 32 characters; default \"Hello\")\n"
    "  --query                broadcast one network check, print the replies with their delay\n"
    "                         and exit: 0 when at least --expect replies came (default 1)\n"
    "  --wait MS              how long --query waits for replies (default 2000)\n"
    "  --expect N             replies --query needs; it stops waiting once it has them\n"
    "  --seconds N            stop after N seconds\n"
    "  --quiet                do not print received packets\n"
    "  --help, --version      show this help, or the version\n";

// Puts a backslash before each quote and backslash, so that the end of a value with blanks in it
// can still be found in a printed line: a"b becomes "a\"b".
std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// The switch has no default case, so the compiler can warn when a packet type is added without a
// name; a value outside the enumeration gives "?".
const char* TypeName(peersim::PeerPacketType type) {
    switch (type) {
    case peersim::PeerPacketType::Query: return "query";
    case peersim::PeerPacketType::Reply: return "reply";
    case peersim::PeerPacketType::Note: return "note";
    }
    return "?";
}

// One line of key=value pairs, with free text quoted. The same field `name` is printed as the
// server's name for a query and as the sender's for a note.
std::string Describe(const peersim::ReceivedPacket& packet) {
    std::string line = "received desktop=" + std::to_string(packet.desktop) + " type=" + TypeName(packet.type) +
                       " from=" + peersim::FormatAddress(packet.from);
    switch (packet.type) {
    case peersim::PeerPacketType::Query:
        line += " server=" + Quoted(packet.name) + " answered=" + (packet.answered ? "1" : "0");
        break;
    case peersim::PeerPacketType::Reply: line += " label=" + Quoted(packet.label()); break;
    case peersim::PeerPacketType::Note:
        line += " sender=" + Quoted(packet.name) + " message=" + Quoted(packet.message);
        break;
    }
    return line;
}

// Accepts a whole decimal number from low to high. On failure *value is left alone, so the
// caller's default survives.
bool ParseCount(const char* text, long low, long high, long* value) {
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise be taken for a new one.
    errno = 0;
    long parsed = std::strtol(text, &end, 10);
    // end == text means there were no digits, as in an empty string; a character left at *end
    // means something follows the number, as in "12x".
    if (errno || end == text || *end || parsed < low || parsed > high) return false;
    *value = parsed;
    return true;
}

// Found through the link to the running executable, so it does not depend on the current directory
// or on how the program was called. With the error_code a failed read gives "." instead of an
// exception.
std::string ProgramDirectory() {
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string(".") : self.parent_path().string();
}

// Returns the program's exit status: 0 when at least `expect` replies came, 1 when fewer came or
// the query was not sent. It counts from the simulator's records, so main must have set
// keepRecords before the start.
int RunQuery(peersim::PeerSimulator& simulator, size_t from, long waitMs, long expect) {
    auto sent = simulator.sendQuery(from);
    if (!sent) {
        std::cerr << "dwpeersim: the query could not be sent\n";
        return 1;
    }
    // The records cover all simulated desktops and all packet types, so only replies that reached
    // the asking desktop are picked out.
    auto repliesTo = [from](const std::vector<peersim::ReceivedPacket>& records) {
        std::vector<peersim::ReceivedPacket> replies;
        for (const auto& packet : records) {
            if (packet.type == peersim::PeerPacketType::Reply && packet.desktop == from) replies.push_back(packet);
        }
        return replies;
    };
    // What the wait returns is not used: the replies are collected again below, and their number
    // decides, whether the wait ended early or ran out.
    simulator.waitFor([&](const auto& records) { return static_cast<long>(repliesTo(records).size()) >= expect; },
                      static_cast<int>(waitMs));
    // Replies still on their way when the expected number came are not waited for.
    auto replies = repliesTo(simulator.received());
    // Stays 0 when no reply came, so the summary then reads "0 replies, last after 0.000 ms".
    double slowest = 0;
    for (const auto& reply : replies) {
        double ms = std::chrono::duration<double, std::milli>(reply.at - *sent).count();
        slowest = std::max(slowest, ms);
        std::printf("reply label=%s from=%s ms=%.3f\n", Quoted(reply.label()).c_str(),
                    peersim::FormatAddress(reply.from).c_str(), ms);
    }
    std::printf("query: %zu replies, last after %.3f ms\n", replies.size(), slowest);
    std::fflush(stdout);
    return static_cast<long>(replies.size()) >= expect ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The values getopt_long returns for the long options. They run from 1 to 23 and must stay
    // clear of '?' (63), its answer to a bad option, and of 'h' (104), the one short option.
    enum {
        kServer = 1,
        kServerAddress,
        kPort,
        kNetwork,
        kBroadcast,
        kCount,
        kBase,
        kCredentials,
        kCreateAccounts,
        kPrefix,
        kNwserver,
        kSpread,
        kFrom,
        kNoteTo,
        kEvery,
        kMessage,
        kQuery,
        kWait,
        kExpect,
        kSeconds,
        kQuiet,
        kHelp,
        kVersion,
    };
    // The null third field makes getopt_long return the fourth one; the row of zeros ends the
    // table.
    const option options[] = {
        {"server", required_argument, nullptr, kServer},
        {"server-address", required_argument, nullptr, kServerAddress},
        {"port", required_argument, nullptr, kPort},
        {"network", required_argument, nullptr, kNetwork},
        {"broadcast", required_argument, nullptr, kBroadcast},
        {"count", required_argument, nullptr, kCount},
        {"base", required_argument, nullptr, kBase},
        {"credentials", required_argument, nullptr, kCredentials},
        {"create-accounts", required_argument, nullptr, kCreateAccounts},
        {"prefix", required_argument, nullptr, kPrefix},
        {"nwserver", required_argument, nullptr, kNwserver},
        {"spread", required_argument, nullptr, kSpread},
        {"from", required_argument, nullptr, kFrom},
        {"note-to", required_argument, nullptr, kNoteTo},
        {"every", required_argument, nullptr, kEvery},
        {"message", required_argument, nullptr, kMessage},
        {"query", no_argument, nullptr, kQuery},
        {"wait", required_argument, nullptr, kWait},
        {"expect", required_argument, nullptr, kExpect},
        {"seconds", required_argument, nullptr, kSeconds},
        {"quiet", no_argument, nullptr, kQuiet},
        {"help", no_argument, nullptr, kHelp},
        {"version", no_argument, nullptr, kVersion},
        {nullptr, 0, nullptr, 0},
    };
    peersim::SimulatorOptions sim;
    sim.baseAddress = *ipx::ParseIpv4("127.0.1.1");
    std::string credentials, createAccounts, prefix = "SIM", nwserver = ProgramDirectory() + "/nwserver";
    std::string noteTo, message = "Hello";
    long count = 1, spread = 0, from = 0, every = 1000, waitMs = 2000, expect = 1, seconds = 0;
    bool query = false, quiet = false;
    // Gives 2, the status for a wrong command line, so that a check can print its message and
    // leave main in one statement. Failures while running return 1.
    auto bad = [](const std::string& what) {
        std::cerr << "dwpeersim: " << what << "\n";
        return 2;
    };
    // Only values that can be judged alone are checked in this loop. Checks that involve two
    // options wait until after it, since options may come in any order.
    for (int option; (option = getopt_long(argc, argv, "h", options, nullptr)) != -1;) {
        switch (option) {
        case kServer: sim.serverName = optarg; break;
        case kServerAddress:
            if (!(sim.serverAddress = ipx::ParseIpv4(optarg))) return bad("--server-address needs an IPv4 address");
            break;
        case kPort:
            if (auto port = ipx::ParsePort(optarg)) sim.port = *port;
            else return bad("--port needs a number from 1 to 65535");
            break;
        case kNetwork:
            if (auto network = ipx::ParseNetworkNumber(optarg)) sim.network = *network;
            else return bad("--network needs 1 to 8 hexadecimal digits");
            break;
        case kBroadcast:
            if (!(sim.broadcast = ipx::ParseIpv4(optarg))) return bad("--broadcast needs an IPv4 address");
            break;
        case kCount:
            if (!ParseCount(optarg, 1, 4096, &count)) return bad("--count needs a number from 1 to 4096");
            break;
        case kBase:
            if (auto base = ipx::ParseIpv4(optarg)) sim.baseAddress = *base;
            else return bad("--base needs an IPv4 address");
            break;
        case kCredentials: credentials = optarg; break;
        case kCreateAccounts: createAccounts = optarg; break;
        case kPrefix: prefix = optarg; break;
        case kNwserver: nwserver = optarg; break;
        case kSpread:
            if (!ParseCount(optarg, 0, 60000, &spread)) return bad("--spread needs 0 to 60000 ms");
            sim.replySpreadMs = static_cast<int>(spread);
            break;
        case kFrom:
            // 4095 is the last desktop of the largest --count; the comparison with the actual
            // count follows after the loop.
            if (!ParseCount(optarg, 0, 4095, &from)) return bad("--from needs a desktop number");
            break;
        case kNoteTo: noteTo = optarg; break;
        case kEvery:
            if (!ParseCount(optarg, 1, INT_MAX, &every)) return bad("--every needs a number of ms");
            break;
        case kMessage: message = optarg; break;
        case kQuery: query = true; break;
        case kWait:
            if (!ParseCount(optarg, 0, INT_MAX, &waitMs)) return bad("--wait needs a number of ms");
            break;
        case kExpect:
            if (!ParseCount(optarg, 0, 1000000, &expect)) return bad("--expect needs a number");
            break;
        case kSeconds:
            // The limit keeps the whole run, counted in milliseconds, within an int, which is the
            // type of the wait's timeout below: 2147483 s are 2147483000 ms.
            if (!ParseCount(optarg, 1, INT_MAX / 1000, &seconds)) return bad("--seconds needs a number");
            break;
        case kQuiet: quiet = true; break;
        case kHelp:
        case 'h': std::cout << kUsage; return 0;
        case kVersion: std::cout << "dwpeersim " DW_VERSION "\n"; return 0;
        default: std::cerr << kUsage; return 2;
        }
    }
    // getopt_long moves arguments that are not options to the end, so optind short of argc means
    // there is a stray one.
    if (optind != argc || sim.serverName.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    // The two are equal when both are missing and when both are given, so one test refuses both
    // cases.
    if (credentials.empty() == createAccounts.empty()) return bad("give one of --credentials and --create-accounts");
    if (from >= count) return bad("--from must name one of the desktops (0 to COUNT-1)");
    // size() counts bytes, so a letter that takes two bytes in UTF-8 counts as two of the 32.
    if (message.size() > peersim::kMessageFieldSize - 1) return bad("--message has at most 32 characters");

    std::string problem;
    // Either branch leaves this empty on failure, with the reason in `problem`; both are reported
    // in one place below.
    std::optional<std::vector<peersim::SimAccount>> accounts;
    if (!credentials.empty()) {
        accounts = peersim::ReadCredentials(credentials, &problem);
        if (accounts && static_cast<long>(accounts->size()) < count) {
            return bad(credentials + " has " + std::to_string(accounts->size()) + " accounts for " +
                       std::to_string(count) + " desktops");
        }
        // A file may list more accounts than are needed; the first `count` are used, so that there
        // is exactly one per desktop.
        if (accounts) accounts->resize(static_cast<size_t>(count));
    } else {
        accounts = peersim::CreateAccounts(nwserver, createAccounts, peersim::AccountNames(prefix, count), &problem);
    }
    if (!accounts) {
        std::cerr << "dwpeersim: " << problem << "\n";
        return 1;
    }
    sim.accounts = std::move(*accounts);

    std::optional<peersim::PeerAddress> noteAddress;
    long noteConnection = 0;
    if (!noteTo.empty()) {
        // An address is tried first and is combined with the chosen network number, which is why
        // this comes after all options are read. Otherwise the text must be a connection number
        // from 1 up.
        if (auto address = ipx::ParseIpv4(noteTo)) {
            noteAddress = peersim::PeerAddress{sim.network, ipx::NodeOf(*address)};
        } else if (!ParseCount(noteTo.c_str(), 1, UINT32_MAX, &noteConnection)) {
            return bad("--note-to needs a connection number or an IPv4 address");
        }
    }

    // Created before the simulator, so it is there while the desktops log in and is destroyed
    // after they are gone.
    const dw::fileserver::StopSignal stop;
    if (!stop.ok()) {
        std::perror("dwpeersim: pipe");
        return 1;
    }

    // Only the user's own printing and the receiving thread's write to stdout.
    std::mutex printing;
    // Only RunQuery reads the records; a long run without --query has no use for them. The options
    // go to Start in the next step, so this must be set before it.
    sim.keepRecords = query;
    auto simulator = peersim::PeerSimulator::Start(sim, &problem);
    if (!simulator) {
        std::cerr << "dwpeersim: " << problem << "\n";
        return 1;
    }
    {
        // The observer is set after this block, so the "ready" line comes before the first
        // "received" line.
        std::lock_guard lock(printing);
        std::printf("ready: %zu desktops logged in to %s\n", simulator->size(), sim.serverName.c_str());
        for (size_t i = 0; i < simulator->size(); ++i) {
            std::printf("desktop %zu label=%s at %s\n", i, Quoted(simulator->desktop(i).label()).c_str(),
                        ipx::FormatIpv4(simulator->desktop(i).address).c_str());
        }
        // Output to a pipe or file is buffered in blocks, so without the flush a script waiting
        // for the "ready" line could wait on.
        std::fflush(stdout);
    }
    if (!quiet) {
        // The observer holds a reference to `printing`, so the mutex must outlive the simulator;
        // being declared earlier, it does.
        simulator->setObserver([&](const peersim::ReceivedPacket& packet) {
            std::lock_guard lock(printing);
            std::printf("%s\n", Describe(packet).c_str());
            std::fflush(stdout);
        });
    }

    // A query run ends here: the note options and --seconds have no effect on it.
    if (query) {
        int result = RunQuery(*simulator, static_cast<size_t>(from), waitMs, expect);
        // Destroying the simulator logs the desktops out, so this is done before the status is
        // returned.
        simulator.reset();
        return result;
    }

    // time_point::max() stands for no time limit.
    const auto deadline = seconds > 0 ? Clock::now() + std::chrono::seconds(seconds) : Clock::time_point::max();
    // The first note is due at once, not after one interval.
    auto nextNote = Clock::now();
    for (;;) {
        auto now = Clock::now();
        if (now >= deadline) break;
        // Wake for whichever comes first, the end of the run or the next note; without a note
        // target only the end counts.
        auto until = noteTo.empty() ? deadline : std::min(deadline, nextNote);
        int timeout =
            until == Clock::time_point::max()
                ? -1
                : static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count());
        if (stop.wait(std::max(timeout, 0))) break;
        // The clock is read again because the timeout was cut to whole milliseconds: with 2.7 ms
        // left the wait is 2 ms, the note is not yet due, and the loop goes round once more.
        if (!noteTo.empty() && Clock::now() >= nextNote) {
            // A note that could not be sent does not end the run; it is printed as "unsent" and
            // the next one is tried after the usual interval.
            bool sent = noteAddress ? simulator->sendNoteTo(static_cast<size_t>(from), *noteAddress, message)
                                    : simulator->sendNote(static_cast<size_t>(from),
                                                          static_cast<uint32_t>(noteConnection), message);
            // Locked only after the send, so the receiving thread can print meanwhile. A note to
            // one of our own desktops may therefore show as received before it shows as sent.
            std::lock_guard lock(printing);
            std::printf("%s note desktop=%ld to=%s message=%s\n", sent ? "sent" : "unsent", from, noteTo.c_str(),
                        Quoted(message).c_str());
            std::fflush(stdout);
            // Counted from the time the note was due, not from when it went out, so small delays
            // do not add up.
            nextNote += std::chrono::milliseconds(every);
            // After falling a whole interval behind, start afresh from now instead of sending the
            // missed notes in a burst. With 1000 ms, a note due at 5000 and finished at 5300 is
            // followed at 6000; one finished at 6400 is followed at 7400.
            if (nextNote < Clock::now()) nextNote = Clock::now() + std::chrono::milliseconds(every);
        }
    }
    // Printing of received packets is switched off before the logout begins, and the closing line
    // comes only after reset() has returned, since it reports the logout as done.
    simulator->setObserver(nullptr);
    simulator.reset();
    std::printf("stopped: logged out\n");
    return 0;
}
