// A file server running on a thread of the test process, on a loopback node of its own, with
// an accounts file of cheap hashes (so that hundreds of log-ins stay quick).
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <sstream>
#include <thread>

#include "fileserver/server/accounts.h"
#include "fileserver/server/server_loop.h"
#include "platform/netware/fileserver_client.h"
#include "platform/netware/login_state.h"
#include "tests/support/nwtest.h"

namespace nwtest {

// Writes an accounts file with the given name/password pairs.
inline void WriteAccounts(const std::string& path, const std::vector<std::pair<std::string, std::string>>& users) {
    dw::fileserver::AccountFile accounts;
    uint32_t id = 0x10001;
    for (const auto& [name, password] : users) {
        accounts.add({name, id++, *dw::fileserver::HashPassword(password, "$6$", 1000)});
    }
    std::string problem;
    accounts.save(path, &problem);
}

// Makes a workstation configuration for the loopback address 127.0.0.host.
inline dw::ipx::IpxConfig WorkstationConfig(int host, uint16_t port) {
    std::string problem;
    return *dw::ipx::MakeIpxConfig(dw::ipx::FormatIpv4(Loopback(host)), "", std::to_string(port), "0000BEEF", &problem);
}

// Asks the file server `function` (of `target`) as `state`'s connection would, from the
// workstation `from`; nullopt when no answer came.
inline std::optional<dw::netware::Reply> AskAs(const dw::ipx::IpxConfig& from, const dw::netware::LoginState& state,
                                               dw::netware::Function function, uint32_t target = 0) {
    int error = 0;
    auto client = dw::netware::FileServerClient::Open(from, &error);
    dw::netware::Request request;
    request.function = function;
    request.connection = state.connection;
    request.key = state.key;
    request.target = target;
    return client->ask(request, {state.server, state.network});
}

class ServerThread {
public:
    ServerThread(const std::string& name, int host, uint16_t port, const std::string& accountsPath, size_t capacity = 0,
                 const std::string& stateDirectory = "",
                 std::chrono::seconds idleLimit = dw::fileserver::ServerOptions{}.idleLimit) {
        options_.name = name;
        options_.idleLimit = idleLimit;
        options_.stateDirectory = stateDirectory;
        options_.config = WorkstationConfig(host, port);
        options_.accountsPath = accountsPath;
        options_.capacity = capacity;
        if (::pipe2(stop_, O_CLOEXEC) != 0) return;
        thread_ = std::thread([this] { result_ = dw::fileserver::RunServer(options_, stop_[0], log_); });
    }
    ~ServerThread() {
        stop();
        ::close(stop_[0]);
        ::close(stop_[1]);
    }
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    // Waits until a server NAME at `address` answers the workstation `client`.
    static bool Answers(const std::string& name, dw::ipx::Ipv4 address, const dw::ipx::IpxConfig& client) {
        int error = 0;
        auto asker = dw::netware::FileServerClient::Open(client, &error);
        return asker && testsupport::WaitFor([&] { return asker->find(name, address).has_value(); }, 20000);
    }
    bool ready(const dw::ipx::IpxConfig& client) { return Answers(options_.name, options_.config.address, client); }
    int stop() {
        if (thread_.joinable()) {
            char byte = 1;
            [[maybe_unused]] ssize_t written = ::write(stop_[1], &byte, 1);
            thread_.join();
        }
        return result_;
    }
    dw::ipx::Ipv4 address() const { return options_.config.address; }
    dw::ipx::UdpEndpoint endpoint() const { return {options_.config.address, options_.config.port}; }
    std::string log() const { return log_.str(); }

private:
    dw::fileserver::ServerOptions options_;
    int stop_[2] = {-1, -1};
    std::ostringstream log_;
    std::thread thread_;
    int result_ = -1;
};

}  // namespace nwtest
