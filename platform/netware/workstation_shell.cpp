/*
 * Answers a program's questions about its file server, some from the login state file alone and
 * the rest by a request to the server. Calls that need the state read the file afresh, so a login
 * or logout by another process counts from the next call. One mutex guards the client, the
 * preferred connection and the remembered address, and it stays held while a foreground question
 * waits for its answer. Background questions go past that mutex to a queue of their own. After
 * terminate the object can be used again, since the client is opened on demand.
 */
#include "platform/netware/internal/workstation_shell.h"

#include <cstring>

#include "platform/kernel/regular_file.h"
#include "platform/netware/internal/shell_names.h"
#include "platform/netware/netware_state.h"
#include "nwnetapi.h"
#include "port_additions.h"

namespace dw::netware {

namespace {

// Identifier 0 stands for the default connection, which is the shell's only one, so 0 and 1 mean
// the same.
bool ConnectionInUse(WORD connectionId) { return connectionId == 0 || connectionId == kShellConnectionId; }

constexpr std::chrono::milliseconds kKnownAddressLifetime{1000};

}  // namespace

// The shell lives in the current NetWareState and ends with it, so its workers do not outlive that
// record.
WorkstationShell& WorkstationShell::Instance() { return State().table<WorkstationShell>(); }

// The caller must hold mutex_, as client_ is opened and used here without a lock. A reply that
// comes back may still carry a refusal, so callers check its completion.
std::optional<Reply> WorkstationShell::ask(const LoginState& state, Request request) {
    if (!client_) {
        std::string problem;
        auto config = ipx::LoadIpxConfig(&problem);
        if (!config) {
            // The same words as IPXInitialize's, so that the reason is written once.
            kernel::ReportProblemOnce("IPX is not installed: " + problem);
            return std::nullopt;
        }
        int error = 0;
        client_ = FileServerClient::Open(*config, &error);
        if (!client_) return std::nullopt;
    }
    // Connection and key come from the state just read, so a new login takes effect without
    // reopening the client; callers fill in only the function and its target.
    request.connection = state.connection;
    request.key = state.key;
    auto reply = client_->ask(std::move(request), {state.server, state.network});
    if (reply && reply->completion == Completion::ConnectionCleared) {
        // Told once, in words, on standard error; the program sees a connection that is gone.
        kernel::ReportProblemOnce("the file server " + state.serverName + " has cleared this workstation's " +
                                  "connection " + std::to_string(state.connection) +
                                  " (its administrator ended it, or changed the account); log in again with nwlogin");
    } else if (reply && reply->completion == Completion::ConnectionExpired) {
        kernel::ReportProblemOnce("the file server " + state.serverName + " has cleared this workstation's " +
                                  "connection " + std::to_string(state.connection) +
                                  " because it was not used for too long; log in again with nwlogin");
    }
    return reply;
}

// Sets *result in every case, so a caller can return it as it stands when no state comes back. The
// identifier is checked before the file is read.
std::optional<LoginState> WorkstationShell::preferredState(WORD* result) {
    if (!ConnectionInUse(preferred_)) {
        *result = NWNET_INVALID_CONNECTION;
        return std::nullopt;
    }
    auto state = ReadLoginState(LoginStatePath());
    *result = state ? NWNET_SUCCESS : NWNET_NO_CONNECTION_TO_SERVER;
    return state;
}

WORD WorkstationShell::loggedIn() {
    std::lock_guard lock(mutex_);
    // Without a state file the answer is 0 at once and the server is not asked.
    auto state = ReadLoginState(LoginStatePath());
    if (!state) return 0;
    Request request;
    request.function = Function::Alive;
    auto reply = ask(*state, request);
    // Only the server's answer says the login is gone; a server that does not answer (stopped,
    // cut off, slow) leaves the login state to be trusted, as its other holders trust it.
    return !reply || reply->completion == Completion::Ok ? 1 : 0;
}

WORD WorkstationShell::fileServerName(WORD connectionId, char* name) {
    std::lock_guard lock(mutex_);
    if (!name) return NWNET_INVALID_CONNECTION;
    // Emptied before the checks that follow, so a program that ignores the result finds an empty
    // string and not old bytes.
    name[0] = '\0';
    if (!ConnectionInUse(connectionId)) return NWNET_INVALID_CONNECTION;
    auto state = ReadLoginState(LoginStatePath());
    if (!state) return NWNET_NO_CONNECTION_TO_SERVER;
    CopyName(state->serverName, name);
    return NWNET_SUCCESS;
}

DWORD WorkstationShell::connectionNumber() {
    std::lock_guard lock(mutex_);
    auto state = ReadLoginState(LoginStatePath());
    return state ? state->connection : 0;
}

WORD WorkstationShell::connectionInformation(DWORD connection, char* objectName, WORD* objectType, DWORD* objectId,
                                             BYTE* loginTime) {
    std::lock_guard lock(mutex_);
    // All outputs are cleared before anything can fail, so every error leaves empty values behind.
    if (objectName) objectName[0] = '\0';
    if (objectType) *objectType = 0;
    if (objectId) *objectId = 0;
    // The program's buffer must hold 8 bytes, though the server's time has only 7: the last byte
    // stays zero.
    if (loginTime) std::memset(loginTime, 0, 8);
    WORD result = NWNET_SUCCESS;
    auto state = preferredState(&result);
    if (!state) return result;
    Request request;
    request.function = Function::ConnectionInfo;
    request.target = connection;
    auto reply = ask(*state, request);
    if (!reply) return NWNET_NO_RESPONSE;
    // Any refusal ends up here, including the one that says the asking connection itself was
    // cleared or expired.
    if (reply->completion != Completion::Ok) return NWNET_NO_SUCH_CONNECTION;
    // Only a successful answer is remembered, and it replaces the one before, so at most one
    // connection's address is held.
    knownAddress_ =
        KnownAddress{connection, state->serverName, *reply, std::chrono::steady_clock::now() + kKnownAddressLifetime};
    if (objectName) CopyName(reply->name, objectName);
    if (objectType) *objectType = reply->objectType;
    if (objectId) *objectId = reply->objectId;
    if (loginTime) std::memcpy(loginTime, reply->loginTime.data(), reply->loginTime.size());
    return NWNET_SUCCESS;
}

WORD WorkstationShell::internetAddress(DWORD connection, BYTE* network, BYTE* node, WORD* socket) {
    std::lock_guard lock(mutex_);
    WORD result = NWNET_SUCCESS;
    auto state = preferredState(&result);
    if (!state) return result;
    std::optional<Reply> reply;
    // The server name is compared too, because the same number on another server is another
    // station. With information on connection 5 fetched at 0 ms, an address question for 5 at 400
    // ms is answered from memory, while one at 1000 ms goes to the server.
    if (knownAddress_ && knownAddress_->connection == connection && knownAddress_->server == state->serverName &&
        std::chrono::steady_clock::now() < knownAddress_->until) {
        reply = knownAddress_->reply;
    } else {
        Request request;
        request.function = Function::ConnectionAddress;
        request.target = connection;
        reply = ask(*state, request);
    }
    if (!reply) return NWNET_NO_RESPONSE;
    if (reply->completion != Completion::Ok) return NWNET_NO_SUCH_CONNECTION;
    if (network) std::memcpy(network, reply->network.data(), reply->network.size());
    if (node) std::memcpy(node, reply->node.data(), reply->node.size());
    if (socket) ipx::WriteHighLow(socket, reply->socket);
    return NWNET_SUCCESS;
}

WORD WorkstationShell::connectionId(const char* serverName, WORD* connectionId) {
    std::lock_guard lock(mutex_);
    auto state = ReadLoginState(LoginStatePath());
    // The null check must come before SameName, whose string_view cannot be built from a null
    // pointer.
    if (!serverName || !state || !SameName(serverName, state->serverName)) return NWNET_NO_CONNECTION_TO_SERVER;
    if (connectionId) *connectionId = kShellConnectionId;
    return NWNET_SUCCESS;
}

void WorkstationShell::setPreferred(WORD connectionId) {
    std::lock_guard lock(mutex_);
    preferred_ = connectionId;
}

// Leaves mutex_ alone, so posting does not wait behind a foreground question that is still waiting
// for the server.
WORD WorkstationShell::postConnectionInformation(NWCONNINFOREQUEST* request) {
    if (!request) return NWNET_INVALID_CONNECTION;
    return background_.post(request) ? NWNET_SUCCESS : NWNET_REQUEST_QUEUE_FULL;
}

WORD WorkstationShell::loginName(char* name) {
    std::lock_guard lock(mutex_);
    if (!name) return NWNET_INVALID_CONNECTION;
    name[0] = '\0';
    auto state = ReadLoginState(LoginStatePath());
    if (!state) return NWNET_NO_CONNECTION_TO_SERVER;
    CopyName(state->loginName, name);
    return NWNET_SUCCESS;
}

WORD WorkstationShell::terminate() {
    // Stopped before mutex_ is taken, so that other calls are not held up while the workers end.
    background_.stop();
    std::lock_guard lock(mutex_);
    // The next question opens a new client, reading the IPX configuration again.
    client_.reset();
    knownAddress_.reset();
    preferred_ = 0;
    return NWNET_SUCCESS;
}

}  // namespace dw::netware
