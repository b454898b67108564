/*
 * Formats events as single lines and writes them under a mutex, so lines from several threads do
 * not mix. limit thins out repeated events and passes the rest to write.
 */
#include "fileserver/server/event_log.h"

#include <cstdio>

namespace dw::fileserver {

std::string EventLog::Value(const std::string& value) {
    // An empty value is quoted, so that key="" still shows a value.
    bool bare = !value.empty();
    for (unsigned char c : value) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == '-' || c == '_' || c == ':' || c == '/' || c == '@';
        bare = bare && plain;
    }
    if (bare) return value;
    std::string quoted = "\"";
    for (unsigned char c : value) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            // A line break becomes \x0A, so a value cannot start a log line of its own.
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            quoted += hex;
        } else {
            quoted += static_cast<char>(c);
        }
    }
    return quoted + "\"";
}

void EventLog::write(const std::string& event, const Fields& fields) {
    std::string line = "nwserver: " + event;
    for (const auto& [key, value] : fields) line += " " + key + "=" + Value(value);
    line += "\n";
    std::lock_guard lock(mutex_);
    // Without a stream the event is dropped.
    if (out_) *out_ << line << std::flush;
}

void EventLog::limit(const std::string& event, const std::string& cause, const Fields& fields, Clock::time_point now) {
    unsigned long count = 0;
    {
        // The block ends before write is called, because write locks the same mutex. Reached at 0,
        // 10 and 70 seconds, a cause is told at 0 with count=1 and at 70 with count=2.
        std::lock_guard lock(mutex_);
        auto [it, first] = told_.try_emplace(event + " " + cause, Told{now, 0});
        ++it->second.since;
        if (!first && now - it->second.when < kLimitInterval) return;
        count = std::exchange(it->second.since, 0);
        it->second.when = now;
    }
    Fields all{{"cause", cause}, {"count", std::to_string(count)}};
    all.insert(all.end(), fields.begin(), fields.end());
    write(event, all);
}

}  // namespace dw::fileserver
