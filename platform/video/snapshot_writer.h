// Keeps a PNG file up to date with the screen, without slowing the screen down.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/video/surface.h"

namespace dw::video {

class SnapshotWriter {
public:
    explicit SnapshotWriter(std::string path);
    // Stops the background writer; a frame not yet written is dropped (writeNow first to keep it).
    ~SnapshotWriter();
    SnapshotWriter(const SnapshotWriter&) = delete;
    SnapshotWriter& operator=(const SnapshotWriter&) = delete;

    // Hands over a presented frame. Costs one copy of the pixels; a background thread writes
    // the newest frame at most once a second, and within a second of it being handed over.
    void submit(const Surface& frame);
    // Writes `frame` now, on this thread; true when the file was written.
    bool writeNow(const Surface& frame);
    // Files written so far.
    uint64_t writes() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Frame {
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;
        uint64_t sequence = 0;
    };
    void run(std::stop_token stop);
    void write(const Frame& frame);

    const std::string path_;
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    Frame pending_;  // the newest frame handed over
    uint64_t nextSequence_ = 1;
    uint64_t writtenSequence_ = 0;   // newest frame in the file
    Clock::time_point lastWrite_{};  // start of the last background write
    uint64_t writes_ = 0;
    bool errorReported_ = false;
    std::mutex fileMutex_;  // one writer of the file at a time
    std::jthread worker_;   // last: starts after everything it uses
};

}  // namespace dw::video
