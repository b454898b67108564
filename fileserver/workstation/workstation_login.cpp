/*
 * Carries out the workstation's side of log-in, password change, connection check and logout, and
 * keeps the file of known server keys. Log-in and password change share one sealed exchange: find
 * the server, let the caller's check accept its key, fetch a challenge, then send the sealed body.
 * The key check must precede the sealing, since a refused server must receive nothing made from
 * the password. Connection check and logout skip all that and identify themselves by the
 * connection number and key saved at log-in. The known-keys part is independent of the exchange
 * and reaches it through the callback the caller passes in.
 */
#include "fileserver/workstation/workstation_login.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/kernel/atomic_file.h"
#include "platform/kernel/hex_text.h"

#include "fileserver/common/login_seal.h"
#include "platform/netware/fileserver_client.h"

namespace dw::fileserver {

using netware::Completion;
using netware::Function;

namespace {

// The sealed half of a log-in or a password change: the server found and its key checked, a
// challenge asked, the body sealed for the server's key and sent. `outcome` says how far it came.
struct SealedExchange {
    // Failed is the starting value, so a path that sets just `problem` is already reported as a
    // failure. Answered means that a reply arrived, whatever its completion says; the callers
    // judge that.
    enum class Outcome { Answered, NoSuchServer, NoAnswer, Failed, KeyChanged } outcome = Outcome::Failed;
    std::string problem;
    std::optional<netware::FoundServer> found;
    std::optional<SealKey> sealKey;
    std::optional<netware::Reply> reply;
    // Kept open after the exchange because LogIn() asks one more question through it.
    std::unique_ptr<netware::FileServerClient> client;
};

// Whether the server at `found` holds the private half of `earlier` and vouches with it for the
// key it answered with.
bool Endorsed(netware::FileServerClient& client, const netware::FoundServer& found, const netware::PublicKey& earlier) {
    // A fresh key pair is combined with the earlier public key. The server can arrive at the same
    // sealing key only with the private half of that earlier key, so an answer that unseals proves
    // it has it.
    auto keys = KeyPair::Generate();
    auto key = keys ? keys->agree(earlier, false, KeyPair::SealPurpose::KeyEndorsement) : std::nullopt;
    if (!key) return false;
    netware::Request request;
    request.function = Function::KeyEndorsement;
    request.clientKey = keys->publicKey();
    request.earlierKey = earlier;
    auto reply = client.ask(request, found.location);
    if (!reply || reply->completion != Completion::Ok) return false;
    auto vouched = Unseal(*key, SealDirection::ToClient, reply->sealed, earlier);
    // Unsealing alone is not enough: the contents must be exactly the key the server answered
    // with, so an endorsement of some other key is refused. The sizes are compared first, which
    // keeps std::equal within found.key.
    return vouched && vouched->size() == found.key.size() &&
           std::equal(vouched->begin(), vouched->end(), found.key.begin());
}

SealedExchange Exchange(const ipx::IpxConfig& config, const std::string& serverName,
                        std::optional<ipx::Ipv4> serverAddress, const ServerKeyCheck& keyCheck, Function function,
                        std::vector<uint8_t> plain) {
    // `plain` holds passwords and is this function's own copy. It is overwritten on both ways out,
    // the early return below and the common end, and a new return would need the same.
    SealedExchange exchange;
    int error = 0;
    exchange.client = netware::FileServerClient::Open(config, &error);
    auto& client = exchange.client;
    if (!client) {
        exchange.problem = "cannot use the address " + ipx::FormatIpv4(config.address) + ": " + std::strerror(error);
        std::fill(plain.begin(), plain.end(), 0);
        return exchange;
    }
    exchange.found = client->find(serverName, serverAddress);
    auto& found = exchange.found;
    using Outcome = SealedExchange::Outcome;
    if (!found) {
        exchange.outcome = Outcome::NoSuchServer;
    } else if (keyCheck && !keyCheck(found->name, found->key, [&](const netware::PublicKey& earlier) {
                   // The callback refers to local variables of this function, so a key check may
                   // call it while it runs but must not keep it.
                   return Endorsed(*client, *found, earlier);
               })) {
        // No challenge has been asked and nothing has been sealed at this point. An empty keyCheck
        // never leads here, as it accepts any key.
        exchange.outcome = Outcome::KeyChanged;
    } else {
        netware::Request challengeRequest;
        challengeRequest.function = Function::LoginChallenge;
        auto challenge = client->ask(challengeRequest, found->location);
        auto keys = KeyPair::Generate();
        exchange.sealKey = keys ? keys->agree(found->key, false) : std::nullopt;
        // Tested before the sealing key, so a server that gives no challenge is reported as
        // NoAnswer even when its key is unusable too.
        if (!challenge || challenge->completion != Completion::Ok) {
            exchange.outcome = Outcome::NoAnswer;
        } else if (!exchange.sealKey) {
            exchange.problem = "the server's log-in key cannot be used";
        } else {
            netware::Request request;
            request.function = function;
            request.clientKey = keys->publicKey();
            request.challenge = challenge->challenge;
            // The challenge goes into the seal as well as into the request, which ties the sealed
            // body to this one exchange: the same body sent with a different challenge does not
            // fit.
            request.sealed = Seal(*exchange.sealKey, SealDirection::ToServer, plain, request.challenge);
            exchange.reply = client->ask(request, found->location);
            exchange.outcome = exchange.reply ? Outcome::Answered : Outcome::NoAnswer;
        }
    }
    std::fill(plain.begin(), plain.end(), 0);
    return exchange;
}

}  // namespace

LoginResult LogIn(const ipx::IpxConfig& config, const std::string& serverName, std::optional<ipx::Ipv4> serverAddress,
                  const std::string& user, const std::string& password, const ServerKeyCheck& keyCheck) {
    LoginResult result;
    auto exchange = Exchange(config, serverName, serverAddress, keyCheck, Function::Login,
                             netware::EncodeCredentials({config.network, config.node(), user, password}));
    switch (exchange.outcome) {
    case SealedExchange::Outcome::Answered: break;
    case SealedExchange::Outcome::NoSuchServer: result.outcome = LoginOutcome::NoSuchServer; return result;
    case SealedExchange::Outcome::NoAnswer: result.outcome = LoginOutcome::NoAnswer; return result;
    case SealedExchange::Outcome::KeyChanged: result.outcome = LoginOutcome::KeyChanged; return result;
    // The outcome is not set because LoginResult starts out as Failed.
    case SealedExchange::Outcome::Failed: result.problem = exchange.problem; return result;
    }
    auto& client = exchange.client;
    auto& found = exchange.found;
    auto& sealKey = exchange.sealKey;
    auto& reply = exchange.reply;
    if (reply->completion == Completion::LoginRefused) {
        result.outcome = LoginOutcome::Refused;
        return result;
    }
    if (reply->completion == Completion::ServerFull) {
        result.outcome = LoginOutcome::ServerFull;
        return result;
    }
    // The remaining completions are not told apart. Whatever arrives must unseal with the agreed
    // key and decode to a grant, and connection number 0 is not accepted as one.
    auto granted = Unseal(*sealKey, SealDirection::ToClient, reply->sealed);
    auto grant = granted ? netware::DecodeGrant(*granted) : std::nullopt;
    if (!grant || grant->connection == 0) {
        result.problem = "the server's answer cannot be read";
        return result;
    }
    result.outcome = LoginOutcome::LoggedIn;
    // The name the server was found under is stored, not the one the user typed. The endpoint and
    // network below are where later checks and the logout are sent, without searching for the
    // server again.
    result.state.serverName = found->name;
    result.serverKey = found->key;
    result.state.server = found->location.endpoint;
    result.state.network = found->location.network;
    result.state.connection = grant->connection;
    result.state.key = grant->key;

    // The login name as the server keeps it, case and all.
    netware::Request info;
    info.function = Function::ConnectionInfo;
    info.connection = grant->connection;
    info.key = grant->key;
    // The connection asks about itself: it is both the asker, proved by the key, and the target.
    info.target = grant->connection;
    auto answer = client->ask(info, found->location);
    // The log-in already stands here, so a missing or failed answer does not undo it; the name as
    // typed is used instead.
    result.state.loginName = answer && answer->completion == Completion::Ok ? answer->name : user;
    return result;
}

ChangeResult ChangePassword(const ipx::IpxConfig& config, const std::string& serverName,
                            std::optional<ipx::Ipv4> serverAddress, const std::string& user,
                            const std::string& oldPassword, const std::string& newPassword,
                            const ServerKeyCheck& keyCheck) {
    ChangeResult result;
    auto exchange =
        Exchange(config, serverName, serverAddress, keyCheck, Function::ChangePassword,
                 netware::EncodePasswordChange({config.network, config.node(), user, oldPassword, newPassword}));
    switch (exchange.outcome) {
    case SealedExchange::Outcome::Answered: break;
    case SealedExchange::Outcome::NoSuchServer: result.outcome = ChangeOutcome::NoSuchServer; return result;
    case SealedExchange::Outcome::NoAnswer: result.outcome = ChangeOutcome::NoAnswer; return result;
    case SealedExchange::Outcome::KeyChanged: result.outcome = ChangeOutcome::KeyChanged; return result;
    case SealedExchange::Outcome::Failed: result.problem = exchange.problem; return result;
    }
    switch (exchange.reply->completion) {
    case Completion::LoginRefused: result.outcome = ChangeOutcome::Refused; return result;
    case Completion::PasswordRejected: result.outcome = ChangeOutcome::Rejected; return result;
    // An Ok whose contents do not unseal leaves the switch and ends as Failed, so the user is not
    // told of a change that is unproven.
    case Completion::Ok:
        // Only the server that unsealed the request can seal its confirmation.
        if (Unseal(*exchange.sealKey, SealDirection::ToClient, exchange.reply->sealed)) {
            result.outcome = ChangeOutcome::Changed;
            return result;
        }
        break;
    default: break;
    }
    result.problem = "the server's answer cannot be read";
    return result;
}

namespace {

// Sends one request about a saved connection to the server address in the login state. There is no
// search, key check or challenge; the connection number and its key identify the workstation.
ConnectionStatus Ask(const ipx::IpxConfig& config, const netware::LoginState& state, Function function) {
    int error = 0;
    auto client = netware::FileServerClient::Open(config, &error);
    if (!client) return ConnectionStatus::NoAnswer;
    netware::Request request;
    request.function = function;
    request.connection = state.connection;
    request.key = state.key;
    auto reply = client->ask(request, {state.server, state.network});
    if (!reply) return ConnectionStatus::NoAnswer;
    if (reply->completion == Completion::ConnectionCleared) return ConnectionStatus::Cleared;
    if (reply->completion == Completion::ConnectionExpired) return ConnectionStatus::Expired;
    // Any other completion counts as NoAnswer, so callers see a server that does not recognise the
    // connection just as they see a silent one.
    return reply->completion == Completion::Ok ? ConnectionStatus::Alive : ConnectionStatus::NoAnswer;
}

}  // namespace

ConnectionStatus CheckConnection(const ipx::IpxConfig& config, const netware::LoginState& state) {
    return Ask(config, state, Function::Alive);
}

ConnectionStatus EndConnection(const ipx::IpxConfig& config, const netware::LoginState& state) {
    return Ask(config, state, Function::Logout);
}

bool LogOut(const ipx::IpxConfig& config, const netware::LoginState& state) {
    return EndConnection(config, state) == ConnectionStatus::Alive;
}

}  // namespace dw::fileserver

namespace dw::fileserver {

namespace {

std::string KeyText(const netware::PublicKey& key) { return kernel::HexText(key); }

}  // namespace

std::string KnownServers::DefaultPath() {
    std::string path = netware::LoginStatePath();
    // Cuts the login state's file name off the end and keeps the separator before it, so both
    // files share a directory. It relies on LoginStatePath() ending in kLoginStateFile: a path of
    // 30 characters with a name of 10 keeps the first 20.
    return path.substr(0, path.size() - std::string(netware::kLoginStateFile).size()) + kKnownServersFile;
}

KnownServers::Verdict KnownServers::check(const std::string& name, const netware::PublicKey& key) const {
    std::ifstream in(path_);
    // A missing file means that no server has been met yet, so the name is new. Any other failure
    // to open must not look like that, or a changed key would pass as a first one.
    if (!in) return errno == ENOENT ? Verdict::New : Verdict::Unreadable;
    const std::string wanted = KeyText(key);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string known, text;
        // Lines with fewer than two fields are skipped. The first line whose name matches decides,
        // and later ones for the same name are not reached.
        if (!(fields >> known >> text) || !netware::SameName(known, name)) continue;
        // Keys are compared as text, so the stored digits must be written just as HexText() writes
        // them.
        return text == wanted ? Verdict::Known : Verdict::Changed;
    }
    return Verdict::New;
}

std::optional<netware::PublicKey> KnownServers::known(const std::string& name) const {
    std::ifstream in(path_);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string known, text;
        netware::PublicKey key{};
        if (!(fields >> known >> text) || !netware::SameName(known, name)) continue;
        // A damaged key ends the search instead of being skipped, so the caller has no earlier key
        // and cannot ask for an endorsement.
        if (!kernel::ParseHexText(text, key)) return std::nullopt;
        return key;
    }
    return std::nullopt;
}

bool KnownServers::replace(const std::string& name, const netware::PublicKey& key, std::string* problem) const {
    std::string contents;
    std::ifstream in(path_);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string known;
        // The name alone is enough to match here, so a line that lost its key is repaired too. The
        // spelling of the name in the file is kept, and other lines are copied as they are. When
        // no line matches, none is added.
        if (fields >> known && netware::SameName(known, name)) {
            contents += known + " " + KeyText(key) + "\n";
        } else {
            contents += line + "\n";
        }
    }
    return kernel::WriteFileAtomically(path_, contents, 0600, problem);
}

bool KnownServers::remember(const std::string& name, const netware::PublicKey& key, std::string* problem) const {
    std::string contents;
    if (std::ifstream in(path_); in) {
        std::ostringstream text;
        text << in.rdbuf();
        contents = text.str();
        // Without this, a last line lacking its newline would run into the new entry: "A 11" and
        // "B 22" would become "A 11B 22".
        if (!contents.empty() && contents.back() != '\n') contents += '\n';
    }
    // Appends without looking for an existing entry, so it is meant for names that check() called
    // New. A second line for a name would have no effect, as the first one is used.
    contents += name + " " + KeyText(key) + "\n";
    return kernel::WriteFileAtomically(path_, contents, 0600, problem);
}

}  // namespace dw::fileserver
