/*
 * Answers workstations' packets and keeps the table of connections that log-ins fill. handle drops
 * what is no request for this server, answers simple requests at once and passes log-ins and
 * password changes to checks_; finishLogins later collects the verdicts and builds their answers,
 * so the caller has to keep calling both. Connections the server itself ends mostly go through
 * end, which keeps their keys so that a later request can be told what happened. changed_, used_
 * and loginsChanged_ are raised when the table, a last use or the last log-ins alter.
 */
#include "fileserver/server/file_server.h"

#include <sys/random.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "nwnetapi.h"

namespace dw::fileserver {

using netware::Completion;
using netware::Function;
using netware::Reply;
using netware::Request;

namespace {

// How many finished log-ins and password changes keep their answer for a request sent again; the
// 65th pushes out the oldest. After that a repeat finds its challenge spent and gets no answer.
constexpr size_t kAnsweredLogins = 64;

// Local time in the form the reply carries. tm_year counts from 1900 and tm_mon from 0, so March
// 2024 (124 and 2) becomes year 24, month 3. The last field is the weekday, with Sunday as 0.
netware::LoginTime LoginTimeOf(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    return {static_cast<uint8_t>(local.tm_year % 100), static_cast<uint8_t>(local.tm_mon + 1),
            static_cast<uint8_t>(local.tm_mday),       static_cast<uint8_t>(local.tm_hour),
            static_cast<uint8_t>(local.tm_min),        static_cast<uint8_t>(local.tm_sec),
            static_cast<uint8_t>(local.tm_wday)};
}

// Writes through a volatile pointer, since a compiler may leave out plain writes to a buffer that
// is not read again. The elements have to be one byte wide, because size() is used as the number
// of bytes.
template <typename Bytes>
void Wipe(Bytes& bytes) {
    volatile char* p = reinterpret_cast<volatile char*>(bytes.data());
    for (size_t i = 0; i < bytes.size(); ++i) p[i] = 0;
}

// The node's raw bytes as a key for nodeLimits_, not text for display; zero bytes are kept because
// the string is built from a range.
std::string NodeKey(const ipx::NodeAddress& node) { return std::string(node.begin(), node.end()); }

// A workstation as the log names it: the IPv4 address its node is made of.
std::string NodeText(const ipx::NodeAddress& node) {
    auto address = ipx::Ipv4OfNode(node);
    return address ? ipx::FormatIpv4(*address) : "unknown";
}

}  // namespace

// getrandom may be interrupted or give fewer bytes than asked, so it is called until the buffer is
// full. On false the buffer may be partly filled and must not be used.
bool SystemRandom(std::span<uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t got = getrandom(bytes.data() + done, bytes.size() - done, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(got);
    }
    return true;
}

FileServer::FileServer(std::string name, KeyPair keys, size_t capacity, RandomSource random, unsigned loginThreads)
    : name_(std::move(name)),
      keys_(std::make_unique<KeyPair>(std::move(keys))),
      connections_(capacity),
      random_(std::move(random)),
      checks_(std::make_unique<LoginChecks>(*keys_, accountLimits_, loginThreads)) {
    LoginChallenges::Secret secret{};
    // If no random secret can be had, challenges_ stays null. The server then still answers
    // FindServer, but it issues no challenge and so accepts no log-in or password change.
    if (random_(secret)) challenges_ = std::make_unique<LoginChallenges>(secret, kChallengeLifetime);
    Wipe(secret);
}

// finish tells checks_ about each workstation as it logs in; this does the same for connections
// that are in the table already and did not pass through finish.
void FileServer::rememberWorkstations() {
    for (const Connection& connection : connections_.all()) checks_->remember(connection.node, connection.loginName);
}

// The answer to `request`; a connection's request is answered with a MAC under request.key
// (the server sets it to the connection's key once the request's MAC checked).
Outgoing FileServer::Answer(const ipx::IpxPacket& packet, Reply reply, const Request& request) {
    reply.function = request.function;
    reply.id = request.id;
    reply.target = request.target;
    Outgoing out;
    out.header.packetType = netware::kFileServerPacketType;
    // The asker's source fields become the destination, so the answer returns to the network, node
    // and socket the request came from. `to` is the sender's endpoint outside the IPX header.
    std::memcpy(out.header.destNetwork, packet.header.sourceNetwork, 4);
    std::memcpy(out.header.destNode, packet.header.sourceNode, 6);
    out.header.destSocket = packet.header.sourceSocket;
    ipx::WriteHighLow(&out.header.sourceSocket, netware::kFileServerSocket);
    out.data = netware::EncodeReply(reply, request.key, request.mac);
    out.to = packet.from;
    return out;
}

std::optional<Outgoing> FileServer::handle(const ipx::IpxPacket& packet) {
    // Packets for another socket, of another type or that do not decode get no answer at all.
    if (packet.destinationSocket() != netware::kFileServerSocket) return std::nullopt;
    if (packet.header.packetType != netware::kFileServerPacketType) return std::nullopt;
    auto request = netware::DecodeRequest(packet.data);
    if (!request) return std::nullopt;
    // Runs before the request is looked at, so when a pass is due, a connection idle for too long
    // is ended first and its workstation hears ConnectionExpired instead of being served.
    expireWhenDue();
    if (request->function == Function::Login || request->function == Function::ChangePassword)
        return login(*request, packet);
    auto reply = answer(*request, packet);
    if (!reply) return std::nullopt;
    return Answer(packet, std::move(*reply), *request);
}

// Sets request.key to the asking connection's key once its MAC checked, for the answer's MAC.
std::optional<Reply> FileServer::answer(Request& request, const ipx::IpxPacket& packet) {
    Reply reply;
    if (request.function == Function::FindServer) {
        // A server of another name keeps silent, so that only the one looked for answers.
        if (!netware::SameName(request.serverName, name_)) return std::nullopt;
        reply.name = name_;
        reply.serverKey = keys_->publicKey();
        return reply;
    }
    if (request.function == Function::LoginChallenge) return challenge(packet);
    if (request.function == Function::KeyEndorsement) return endorse(request);

    // The request's own key is never on the wire: the connection's key checks its MAC, and only
    // then is its counter taken, so that forged requests use up nothing.
    const Connection* asking = connections_.at(request.connection, packet.sourceNode());
    if (asking && !netware::RequestAuthentic(packet.data, asking->key)) asking = nullptr;
    if (!asking) {
        // The connection may have been ended by the server while the workstation still believes in
        // it. wasCleared then sets request.key to the old key, so that the workstation can check
        // the MAC of this answer.
        auto told = wasCleared(request, packet, &request.key);
        if (!told) return std::nullopt;
        reply.completion = *told;
        return reply;
    }
    // A counter seen before means a repeated packet, which gets no answer and does not count as
    // use of the connection.
    if (!connections_.takeCounter(asking->number, request.counter)) return std::nullopt;
    request.key = asking->key;
    connections_.used(asking->number, std::time(nullptr));
    used_ = true;
    switch (request.function) {
    case Function::Logout:
        // Logged before the removal, because `asking` points into the slot that remove empties. A
        // logout does not go through end: the workstation asked for it and needs no telling later.
        events_.write("logout", {{"account", asking->loginName},
                                 {"connection", std::to_string(asking->number)},
                                 {"from", NodeText(asking->node)}});
        connections_.remove(asking->number);
        changed_ = true;
        break;
    case Function::Alive: break;
    case Function::ServerName: reply.name = name_; break;
    case Function::ConnectionInfo:
    case Function::ConnectionAddress: {
        // The target may be any connection and not just the asker's own. A number not in use is an
        // ordinary answer with its own completion code.
        const Connection* target = connections_.find(request.target);
        if (!target) {
            reply.completion = Completion::NoSuchConnection;
            break;
        }
        reply.name = target->loginName;
        reply.objectId = target->objectId;
        reply.objectType = NWNET_OT_USER;
        reply.loginTime = LoginTimeOf(target->loginTime);
        reply.network = target->network;
        reply.node = target->node;
        reply.socket = 0;
        break;
    }
    // None of these gets this far: handle sends Login and ChangePassword to login, and the other
    // three were answered above.
    case Function::FindServer:
    case Function::Login:
    case Function::LoginChallenge:
    case Function::ChangePassword:
    case Function::KeyEndorsement: break;
    }
    return reply;
}

// The challenge is issued to the asking node, and login accepts it from that node only.
std::optional<Reply> FileServer::challenge(const ipx::IpxPacket& packet) {
    if (!challenges_) return std::nullopt;
    Reply reply;
    reply.challenge = challenges_->issue(packet.sourceNode());
    return reply;
}

// Lets a workstation that knows an earlier key of this server learn the present one: the answer
// holds the present public key, sealed with a key agreed from the earlier pair and the client's
// key. An earlier key not held here, or a failed agreement or seal, gets no answer.
std::optional<Reply> FileServer::endorse(const Request& request) const {
    auto earlier = std::find_if(earlierKeys_.begin(), earlierKeys_.end(),
                                [&](const KeyPair& pair) { return pair.publicKey() == request.earlierKey; });
    if (earlier == earlierKeys_.end()) return std::nullopt;
    auto key = earlier->agree(request.clientKey, true, KeyPair::SealPurpose::KeyEndorsement);
    if (!key) return std::nullopt;
    Reply reply;
    reply.sealed = Seal(*key, SealDirection::ToClient, keys_->publicKey(), request.earlierKey);
    if (reply.sealed.empty()) return std::nullopt;
    return reply;
}

// Only the cheap checks happen here, and their order matters. Repeats are looked for before the
// challenge is spent, because a repeated request carries a challenge that is spent already and
// would be dropped instead of getting its answer.
std::optional<Outgoing> FileServer::login(const Request& request, const ipx::IpxPacket& packet) {
    const ipx::NodeAddress node = packet.sourceNode();
    // A request sent again because its answer was lost gets the same answer, from the same
    // node only; one still being checked gets nothing more.
    auto answered = std::find_if(answered_.begin(), answered_.end(),
                                 [&](const AnsweredLogin& login) { return login.clientKey == request.clientKey; });
    if (answered != answered_.end()) {
        if (answered->node != node) return std::nullopt;
        Outgoing again = answered->answer;
        // The repeat may come from another sending endpoint, so the kept answer goes to where this
        // packet came from.
        again.to = packet.from;
        return again;
    }
    if (std::find(inProgress_.begin(), inProgress_.end(), request.clientKey) != inProgress_.end()) return std::nullopt;
    // Only a challenge this node was given and has not used makes the log-in fresh: a recorded
    // request replayed later, or from elsewhere, gets no answer and costs nothing.
    if (!challenges_ || !challenges_->spend(request.challenge, node)) return std::nullopt;
    // A workstation with too many refusals is turned away before a check starts, so further tries
    // cost no hashing. Such a try adds no refusal of its own; only finish counts them.
    if (!nodeLimits_.allowed(NodeKey(node))) {
        events_.limit("limit", "workstation-refusals", {{"from", NodeText(node)}});
        Reply refused;
        refused.completion = Completion::LoginRefused;
        return Answer(packet, refused, request);
    }
    // Entered before the check starts and taken out in finishLogins whatever the verdict, so one
    // client key never has two checks running. The job takes along the accounts and policy as they
    // are now.
    inProgress_.push_back(request.clientKey);
    checks_->start({request, packet, accounts_, policy_});
    return std::nullopt;
}

std::vector<Outgoing> FileServer::finishLogins(int timeoutMs) {
    std::vector<Outgoing> answers;
    for (LoginVerdict& verdict : checks_->finished(timeoutMs)) {
        // Copied first, because finish takes the verdict over. Once the key is out of inProgress_,
        // a request sent again is judged anew.
        const netware::PublicKey clientKey = verdict.job.request.clientKey;
        inProgress_.erase(std::remove(inProgress_.begin(), inProgress_.end(), clientKey), inProgress_.end());
        if (auto answer = finish(std::move(verdict))) answers.push_back(std::move(*answer));
    }
    return answers;
}

// Turns a verdict into an answer, or into silence where none should go out. Only Granted runs on
// past the switch, to give the workstation a connection and seal its number and session key for
// the client.
std::optional<Outgoing> FileServer::finish(LoginVerdict verdict) {
    const ipx::IpxPacket& packet = verdict.job.packet;
    const Request& request = verdict.job.request;
    const ipx::NodeAddress node = packet.sourceNode();
    Reply reply;
    switch (verdict.outcome) {
    case LoginVerdict::Outcome::Drop:
        // Not counted against the node: anyone can send garbage, or a relayed log-in, with a
        // workstation's address.
        events_.write("login-refused",
                      {{"from", NodeText(node)}, {"reason", *verdict.reason ? verdict.reason : "unreadable"}});
        return std::nullopt;
    case LoginVerdict::Outcome::Dropped:
        // Unchecked: the workstation's request sent again may come in again.
        events_.limit("limit", "log-in-queue", {{"from", NodeText(node)}});
        // The challenge was spent when the request came in. Giving it back lets the same request
        // pass spend the next time it arrives.
        if (challenges_) challenges_->unspend(request.challenge);
        return std::nullopt;
    case LoginVerdict::Outcome::Refused:
        events_.write(request.function == Function::Login ? "login-refused" : "password-change-refused",
                      {{"account", verdict.accountName}, {"from", NodeText(node)}, {"reason", verdict.reason}});
        // The only place that counts a refusal against a node; a granted log-in or a password
        // change with the right old password clears the count.
        nodeLimits_.refused(NodeKey(node));
        reply.completion = Completion::LoginRefused;
        return Answer(packet, reply, request);
    case LoginVerdict::Outcome::Limited:
        events_.limit("limit", "account-refusals", {{"account", verdict.accountName}, {"from", NodeText(node)}});
        // The client sees the same completion as for a refused password; only the log tells the
        // account limit apart.
        reply.completion = Completion::LoginRefused;
        return Answer(packet, reply, request);
    case LoginVerdict::Outcome::Rejected:
        events_.write("password-change-refused",
                      {{"account", verdict.accountName}, {"from", NodeText(node)}, {"reason", "password-policy"}});
        reply.completion = Completion::PasswordRejected;
        return Answer(packet, reply, request);
    case LoginVerdict::Outcome::Changed: nodeLimits_.clear(NodeKey(node)); return changePassword(verdict);
    case LoginVerdict::Outcome::Granted: break;
    }
    // A password change's verdict is Changed or Rejected once its old password is right.
    if (request.function != Function::Login) return std::nullopt;
    nodeLimits_.clear(NodeKey(node));
    Connection added;
    added.loginName = verdict.accountName;
    added.objectId = verdict.objectId;
    std::memcpy(added.network.data(), packet.header.sourceNetwork, 4);
    added.node = node;
    added.loginTime = std::time(nullptr);
    added.lastUse = added.loginTime;
    netware::SessionKey sessionKey{};
    // Drawn before the old connection is ended, so that a failure here leaves the workstation with
    // what it had.
    if (!random_(sessionKey)) return std::nullopt;
    added.key = sessionKey;
    // One connection per workstation node, whatever network number it claims: a new log-in ends
    // the one the workstation had.
    if (connections_.removeAt(added.node)) changed_ = true;
    // No account holds more than half the table, so one account's log-ins cannot fill it.
    const size_t accountShare = std::max<size_t>(1, (connections_.capacity() + 1) / 2);
    // Counted after removeAt, so a workstation logging in again does not stand in its own way: an
    // account at 500 of 500 drops to 499 and gets its place back.
    const bool accountFull = connections_.countOf(added.loginName) >= accountShare;
    // `added` is moved from here, so the code below takes names from the verdict or from the new
    // connection.
    const Connection* connection = accountFull ? nullptr : connections_.add(std::move(added));
    if (connection) changed_ = true;
    if (!connection && accountFull) {
        Wipe(sessionKey);
        events_.limit(
            "account-full", "account-share",
            {{"share", std::to_string(accountShare)}, {"account", verdict.accountName}, {"from", NodeText(node)}});
        reply.completion = Completion::ServerFull;
        return Answer(packet, reply, request);
    }
    if (!connection) {
        Wipe(sessionKey);
        events_.limit("table-full", "table-full",
                      {{"capacity", std::to_string(connections_.capacity())},
                       {"account", verdict.accountName},
                       {"from", NodeText(node)}});
        reply.completion = Completion::ServerFull;
        return Answer(packet, reply, request);
    }
    events_.write("login-granted", {{"account", connection->loginName},
                                    {"connection", std::to_string(connection->number)},
                                    {"from", NodeText(node)}});
    checks_->remember(node, connection->loginName);
    lastLogins_[connection->loginName] = connection->loginTime;
    loginsChanged_ = true;
    netware::Grant grant{connection->number, sessionKey};
    // The encoded grant holds the session key in the clear, so it and the two other local copies
    // are wiped once the sealed form exists. The table keeps the key for checking later requests.
    auto granted = netware::EncodeGrant(grant);
    reply.sealed = Seal(*verdict.key, SealDirection::ToClient, granted);
    Wipe(granted);
    Wipe(sessionKey);
    Wipe(grant.key);
    if (reply.sealed.empty()) return std::nullopt;
    Outgoing out = Answer(packet, std::move(reply), request);
    // Kept so that a repeat gets the same number and key; a second run would end this connection
    // and open another.
    answered_.push_back({request.clientKey, node, out});
    if (answered_.size() > kAnsweredLogins) answered_.pop_front();
    return out;
}

// Writes the new hash to the accounts file, takes the written accounts over as the server's own
// and ends the account's other connections. The old password has been checked by then, so what can
// still fail is the file.
std::optional<Outgoing> FileServer::changePassword(const LoginVerdict& verdict) {
    const ipx::IpxPacket& packet = verdict.job.packet;
    const Request& request = verdict.job.request;
    const ipx::NodeAddress node = packet.sourceNode();
    // This text is reported when no accounts path is set, since UpdateAccounts is then not called
    // and cannot give a reason.
    std::string problem = "the server has no accounts file";
    std::optional<AccountFile> written;
    bool changed = !accountsPath_.empty() && UpdateAccounts(
                                                 accountsPath_,
                                                 [&](AccountFile& file, std::string* why) {
                                                     if (!file.setHash(verdict.accountName, verdict.newHash)) {
                                                         *why = "the account is gone";
                                                         return false;
                                                     }
                                                     // Keeps a copy of the accounts as changed. It is
                                                     // used only if UpdateAccounts succeeds, so a failed
                                                     // write leaves accounts_ as it was.
                                                     written = file;
                                                     return true;
                                                 },
                                                 &problem, kServerLockWaitMs);
    if (!changed) {
        events_.write("password-change-failed",
                      {{"account", verdict.accountName}, {"from", NodeText(node)}, {"problem", problem}});
        return std::nullopt;
    }
    // The server's own reading has the new hash, so that the file's change is not taken for an
    // admin's; the account's connections elsewhere end, the asking workstation's stays.
    accounts_ = std::make_shared<const AccountFile>(std::move(*written));
    events_.write("password-changed", {{"account", verdict.accountName}, {"from", NodeText(node)}});
    for (const Connection& connection : connections_.all()) {
        if (netware::SameName(connection.loginName, verdict.accountName) && connection.node != node)
            end(connection, "password-changed");
    }
    Reply reply;
    // The sealed content is empty: that it opens under the agreed key is what tells the client the
    // change was made.
    reply.sealed = Seal(*verdict.key, SealDirection::ToClient, {});
    if (reply.sealed.empty()) return std::nullopt;
    Outgoing out = Answer(packet, std::move(reply), request);
    answered_.push_back({request.clientKey, node, out});
    if (answered_.size() > kAnsweredLogins) answered_.pop_front();
    return out;
}

void FileServer::end(const Connection& connection, const std::string& reason, Completion told) {
    events_.write("connection-cleared", {{"account", connection.loginName},
                                         {"connection", std::to_string(connection.number)},
                                         {"from", NodeText(connection.node)},
                                         {"reason", reason}});
    // Number, key and node are kept so that wasCleared can check the next request's MAC and answer
    // with `told`. The list is bounded; a workstation whose entry has been pushed out gets no
    // answer.
    cleared_.push_back({connection.number, connection.key, connection.node, told});
    if (cleared_.size() > kMaxClearedKept) cleared_.pop_front();
    connections_.remove(connection.number);
    changed_ = true;
}

std::optional<Completion> FileServer::wasCleared(const Request& request, const ipx::IpxPacket& packet,
                                                 netware::SessionKey* key) const {
    const ipx::NodeAddress node = packet.sourceNode();
    // Searched from the newest, because numbers are used again and a node may have lost several
    // connections under the same one. The MAC settles which entry is meant, since each log-in
    // draws its own key.
    for (auto it = cleared_.rbegin(); it != cleared_.rend(); ++it) {
        if (it->number != request.connection || it->node != node) continue;
        if (!netware::RequestAuthentic(packet.data, it->key)) continue;
        *key = it->key;
        return it->told;
    }
    return std::nullopt;
}

// Spares most packets a walk through the table. The steady clock sets the pace of the passes,
// while idleness is measured in calendar time, as lastUse is.
void FileServer::expireWhenDue() {
    const auto now = std::chrono::steady_clock::now();
    if (now < nextExpiry_) return;
    // A quarter of the limit, held between 1 and 60 seconds: a limit of 120 seconds is checked
    // every 30, one of 900 every 60 and not every 225.
    nextExpiry_ =
        now + std::clamp<std::chrono::seconds>(idleLimit_ / 4, std::chrono::seconds(1), std::chrono::seconds(60));
    expireIdle(std::time(nullptr));
}

size_t FileServer::expireIdle(std::time_t now) {
    size_t ended = 0;
    for (const Connection& connection : connections_.all()) {
        // Idle for exactly the limit is still allowed: with a limit of 120 and a last use at 1000,
        // the connection stays at 1120 and ends at 1121. A clock set back gives a negative
        // difference and ends nothing.
        if (now - connection.lastUse <= idleLimit_.count()) continue;
        end(connection, "idle", Completion::ConnectionExpired);
        ++ended;
    }
    return ended;
}

bool FileServer::clearConnection(uint32_t number, const std::string& reason) {
    const Connection* connection = connections_.find(number);
    if (!connection) return false;
    // Passes a copy, so that end does not work on the slot it empties.
    end(Connection(*connection), reason);
    return true;
}

// Goes by SameName, so the spelling of `account` need not match the one on file. Returns how many
// connections ended, 0 when there were none.
size_t FileServer::clearAccount(const std::string& account, const std::string& reason) {
    size_t ended = 0;
    for (const Connection& connection : connections_.all()) {
        if (!netware::SameName(connection.loginName, account)) continue;
        end(connection, reason);
        ++ended;
    }
    return ended;
}

void FileServer::setAccounts(AccountFile accounts) {
    // The pointer is swapped and the old accounts are not altered, so checks already started keep
    // the accounts they were given. `before` is needed to see which passwords changed.
    auto before = std::exchange(accounts_, std::make_shared<const AccountFile>(std::move(accounts)));
    for (const Connection& connection : connections_.all()) {
        const Account* now = accounts_->find(connection.loginName);
        const Account* then = before->find(connection.loginName);
        if (!now) {
            end(connection, "account-removed");
        } else if (now->disabled()) {
            end(connection, "account-disabled");
        } else if (then && then->hash != now->hash) {
            end(connection, "password-changed");
        }
    }
}

}  // namespace dw::fileserver
