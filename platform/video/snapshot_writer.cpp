#include "platform/video/snapshot_writer.h"

#include <iostream>

#include "platform/video/png_file.h"

namespace dw::video {

namespace {
constexpr auto kInterval = std::chrono::seconds(1);
}

SnapshotWriter::SnapshotWriter(std::string path, const Surface& frame)
    : path_(std::move(path)), frame_(frame), worker_([this](std::stop_token stop) { run(stop); }) {}

SnapshotWriter::~SnapshotWriter() {
    worker_.request_stop();
    changed_.notify_all();
}

void SnapshotWriter::frameChanged() {
    {
        std::lock_guard lock(mutex_);
        ++changes_;
    }
    changed_.notify_all();
}

bool SnapshotWriter::writeNow() {
    Frame now;
    copyFrame(now);
    const uint64_t before = writes();
    write(now, false);
    return writes() > before;
}

uint64_t SnapshotWriter::writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

uint64_t SnapshotWriter::copies() const {
    std::lock_guard lock(mutex_);
    return copies_;
}

void SnapshotWriter::run(std::stop_token stop) {
    Frame taken;  // its buffer is reused from one write to the next
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        if (!changed_.wait(lock, stop, [this] { return changes_ > takenSequence_; })) break;
        const auto due = lastWrite_ + kInterval;
        if (Clock::now() < due) {
            // Too soon after the last write: wait out the interval (or a stop), then look again.
            changed_.wait_until(lock, stop, due, [] { return false; });
            continue;
        }
        lastWrite_ = Clock::now();
        lock.unlock();
        copyFrame(taken);
        write(taken, true);
        lock.lock();
    }
}

// The frame's lock is taken before the writer's own, as the screen takes them.
void SnapshotWriter::copyFrame(Frame& into) {
    std::lock_guard frameLock(frameMutex_);
    {
        std::lock_guard lock(mutex_);
        into.sequence = changes_;
        takenSequence_ = std::max(takenSequence_, changes_);
        ++copies_;
    }
    into.width = frame_.width();
    into.height = frame_.height();
    into.pixels.assign(frame_.pixels(), frame_.pixels() + static_cast<size_t>(frame_.width()) * frame_.height());
}

// The background writer leaves out a frame that writeNow put in the file already, or a newer one.
void SnapshotWriter::write(const Frame& frame, bool inBackground) {
    std::lock_guard file(fileMutex_);
    if (inBackground) {
        std::lock_guard lock(mutex_);
        if (frame.sequence <= writtenSequence_) return;
    }
    std::string error;
    const bool written = WritePngAtomically(path_, frame.width, frame.height, frame.pixels.data(), error);
    std::lock_guard lock(mutex_);
    if (written) {
        writtenSequence_ = std::max(writtenSequence_, frame.sequence);
        ++writes_;
    } else if (!errorReported_) {
        errorReported_ = true;
        std::cerr << "DW_SNAPSHOT: " << error << "\n";
    }
}

}  // namespace dw::video
