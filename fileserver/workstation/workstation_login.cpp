#include "fileserver/workstation/workstation_login.h"

#include <cerrno>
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

LoginResult LogIn(const ipx::IpxConfig& config, const std::string& serverName, std::optional<ipx::Ipv4> serverAddress,
                  const std::string& user, const std::string& password, const ServerKeyCheck& keyCheck) {
    LoginResult result;
    int error = 0;
    auto client = netware::FileServerClient::Open(config, &error);
    if (!client) {
        result.problem = "cannot use the address " + ipx::FormatIpv4(config.address) + ": " + std::strerror(error);
        return result;
    }
    auto found = client->find(serverName, serverAddress);
    if (!found) {
        result.outcome = LoginOutcome::NoSuchServer;
        return result;
    }
    if (keyCheck && !keyCheck(found->name, found->key)) {
        result.outcome = LoginOutcome::KeyChanged;
        return result;
    }
    netware::Request challengeRequest;
    challengeRequest.function = Function::LoginChallenge;
    auto challenge = client->ask(challengeRequest, found->location);
    if (!challenge || challenge->completion != Completion::Ok) {
        result.outcome = LoginOutcome::NoAnswer;
        return result;
    }
    auto keys = KeyPair::Generate();
    auto sealKey = keys ? keys->agree(found->key, false) : std::nullopt;
    if (!sealKey) {
        result.problem = "the server's log-in key cannot be used";
        return result;
    }
    netware::Request request;
    request.function = Function::Login;
    request.clientKey = keys->publicKey();
    request.challenge = challenge->challenge;
    auto credentials = netware::EncodeCredentials({user, password});
    request.sealed = Seal(*sealKey, SealDirection::ToServer, credentials, request.challenge);
    std::fill(credentials.begin(), credentials.end(), 0);

    auto reply = client->ask(request, found->location);
    if (!reply) {
        result.outcome = LoginOutcome::NoAnswer;
        return result;
    }
    if (reply->completion == Completion::LoginRefused) {
        result.outcome = LoginOutcome::Refused;
        return result;
    }
    if (reply->completion == Completion::ServerFull) {
        result.outcome = LoginOutcome::ServerFull;
        return result;
    }
    auto granted = Unseal(*sealKey, SealDirection::ToClient, reply->sealed);
    auto grant = granted ? netware::DecodeGrant(*granted) : std::nullopt;
    if (!grant || grant->connection == 0) {
        result.problem = "the server's answer cannot be read";
        return result;
    }
    result.outcome = LoginOutcome::LoggedIn;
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
    info.target = grant->connection;
    auto answer = client->ask(info, found->location);
    result.state.loginName = answer && answer->completion == Completion::Ok ? answer->name : user;
    return result;
}

namespace {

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
    return path.substr(0, path.size() - std::string(netware::kLoginStateFile).size()) + kKnownServersFile;
}

KnownServers::Verdict KnownServers::check(const std::string& name, const netware::PublicKey& key) const {
    std::ifstream in(path_);
    if (!in) return errno == ENOENT ? Verdict::New : Verdict::Unreadable;
    const std::string wanted = KeyText(key);
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string known, text;
        if (!(fields >> known >> text) || !netware::SameName(known, name)) continue;
        return text == wanted ? Verdict::Known : Verdict::Changed;
    }
    return Verdict::New;
}

bool KnownServers::remember(const std::string& name, const netware::PublicKey& key, std::string* problem) const {
    std::string contents;
    if (std::ifstream in(path_); in) {
        std::ostringstream text;
        text << in.rdbuf();
        contents = text.str();
        if (!contents.empty() && contents.back() != '\n') contents += '\n';
    }
    contents += name + " " + KeyText(key) + "\n";
    return kernel::WriteFileAtomically(path_, contents, 0600, problem);
}

}  // namespace dw::fileserver
