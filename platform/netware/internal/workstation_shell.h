// The workstation shell: its one connection (identifier 1) to the file server that nwlogin
// logged in to, read from the login state, and the questions it asks that server.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/netware/internal/background_questions.h"
#include "platform/netware/fileserver_client.h"
#include "platform/netware/login_state.h"
#include "win16/types.h"
#include "port_additions.h"

namespace dw::netware {

inline constexpr WORD kShellConnectionId = 1;

class WorkstationShell {
public:
    // The shell of the session's NetWareState (netware/netware_state.h), made on first use.
    static WorkstationShell& Instance();
    WorkstationShell() = default;
    WorkstationShell(const WorkstationShell&) = delete;
    WorkstationShell& operator=(const WorkstationShell&) = delete;

    WORD loggedIn();
    WORD fileServerName(WORD connectionId, char* name);
    DWORD connectionNumber();
    WORD connectionInformation(DWORD connection, char* objectName, WORD* objectType, DWORD* objectId, BYTE* loginTime);
    WORD internetAddress(DWORD connection, BYTE* network, BYTE* node, WORD* socket);
    WORD connectionId(const char* serverName, WORD* connectionId);
    void setPreferred(WORD connectionId);
    WORD terminate();
    WORD postConnectionInformation(NWCONNINFOREQUEST* request);
    WORD loginName(char* name);

private:
    // The state, when logged in and the preferred connection is the shell's one.
    std::optional<LoginState> preferredState(WORD* result);
    // Asks the state's server; nullopt when no reply came or the client cannot be opened.
    std::optional<Reply> ask(const LoginState& state, Request request);

    // The address that came with the last connection information, kept briefly so that the
    // address question that usually follows it needs no second round trip.
    struct KnownAddress {
        DWORD connection = 0;
        std::string server;
        Reply reply;
        std::chrono::steady_clock::time_point until{};
    };

    std::mutex mutex_;
    std::unique_ptr<FileServerClient> client_;
    WORD preferred_ = 0;  // 0: the default connection
    std::optional<KnownAddress> knownAddress_;
    BackgroundQuestions background_;
};

}  // namespace dw::netware
