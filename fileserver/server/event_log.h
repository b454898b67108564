// The server's log: one line per event on standard error, in one format that grep and the
// journal read alike:
//
//   nwserver: EVENT key=value key="a value with blanks" ...
//
// EVENT is one word (login-granted, login-refused, logout, limit, table-full,
// connections-cleared, key-made, key-changed, state-refused, accounts-refused, ...; the list
// is in docs/fileserver-protocol.md). A value is written bare when it holds only letters,
// digits and ".-_:/@"; else in double quotes, with '"' and '\' escaped by '\' and control bytes
// as \xHH. No line ever holds a password or a key.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace dw::fileserver {

class EventLog {
public:
    using Clock = std::chrono::steady_clock;
    using Fields = std::vector<std::pair<std::string, std::string>>;

    explicit EventLog(std::ostream* out = nullptr) : out_(out) {}
    void setStream(std::ostream* out) { out_ = out; }

    void write(const std::string& event, const Fields& fields);
    // A limit reached (event "limit", or "table-full"), told at most once a minute per cause:
    // the first time at once, then the first time after a minute has passed, with how many
    // times it was reached since the line before (count=, this time included).
    void limit(const std::string& event, const std::string& cause, const Fields& fields,
               Clock::time_point now = Clock::now());
    // A line's value as it is written (bare or quoted).
    static std::string Value(const std::string& value);

    static constexpr std::chrono::seconds kLimitInterval{60};

private:
    struct Told {
        Clock::time_point when;
        unsigned long since = 0;  // times reached since the line
    };
    std::mutex mutex_;
    std::ostream* out_;
    std::map<std::string, Told> told_;
};

}  // namespace dw::fileserver
