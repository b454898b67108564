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

// The screen tells the writer when its frame changed; that costs no copy. A background thread
// copies the frame only when a write is due (at most once a second, and within a second of a
// change), so a frame is copied once a write, not once a present.
class SnapshotWriter {
public:
    // Writes `frame` to `path`. The frame outlives the writer, and changes only while the
    // thread that changes it holds lockFrame().
    SnapshotWriter(std::string path, const Surface& frame);
    // Stops the background writer; a change not yet written is dropped (writeNow first to keep it).
    ~SnapshotWriter();
    SnapshotWriter(const SnapshotWriter&) = delete;
    SnapshotWriter& operator=(const SnapshotWriter&) = delete;

    // Held while the frame changes, so that the background thread never copies half a frame.
    [[nodiscard]] std::unique_lock<std::mutex> lockFrame() { return std::unique_lock(frameMutex_); }
    // Says the frame changed; called with lockFrame() held.
    void frameChanged();
    // Writes the frame now, on the thread that changes it (without lockFrame() held); true
    // when the file was written.
    bool writeNow();
    // Files written so far.
    uint64_t writes() const;
    // Copies of the frame taken so far: one for each write.
    uint64_t copies() const;

private:
    using Clock = std::chrono::steady_clock;
    struct Frame {
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;
        uint64_t sequence = 0;  // the change it shows
    };
    void run(std::stop_token stop);
    void copyFrame(Frame& into);
    void write(const Frame& frame, bool inBackground);

    const std::string path_;
    const Surface& frame_;
    std::mutex frameMutex_;  // held while the frame changes or is copied
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    uint64_t changes_ = 0;           // changes of the frame so far
    uint64_t takenSequence_ = 0;     // newest change copied
    uint64_t writtenSequence_ = 0;   // newest change in the file
    Clock::time_point lastWrite_{};  // start of the last background write
    uint64_t writes_ = 0;
    uint64_t copies_ = 0;
    bool errorReported_ = false;
    std::mutex fileMutex_;  // one writer of the file at a time
    std::jthread worker_;   // last: starts after everything it uses
};

}  // namespace dw::video
