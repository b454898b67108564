#include "platform/video/snapshot_writer.h"

#include <iostream>

#include "platform/video/png_file.h"

namespace dw::video {

namespace {
constexpr auto kInterval = std::chrono::seconds(1);
}

SnapshotWriter::SnapshotWriter(std::string path)
    : path_(std::move(path)), worker_([this](std::stop_token stop) { run(stop); }) {}

SnapshotWriter::~SnapshotWriter() {
    worker_.request_stop();
    changed_.notify_all();
}

void SnapshotWriter::submit(const Surface& frame) {
    {
        std::lock_guard lock(mutex_);
        pending_.width = frame.width();
        pending_.height = frame.height();
        pending_.pixels.assign(frame.pixels(), frame.pixels() + static_cast<size_t>(frame.width()) * frame.height());
        pending_.sequence = nextSequence_++;
    }
    changed_.notify_all();
}

bool SnapshotWriter::writeNow(const Surface& frame) {
    Frame now;
    now.width = frame.width();
    now.height = frame.height();
    now.pixels.assign(frame.pixels(), frame.pixels() + static_cast<size_t>(frame.width()) * frame.height());
    {
        std::lock_guard lock(mutex_);
        now.sequence = nextSequence_++;
    }
    const uint64_t before = writes();
    write(now);
    return writes() > before;
}

uint64_t SnapshotWriter::writes() const {
    std::lock_guard lock(mutex_);
    return writes_;
}

void SnapshotWriter::run(std::stop_token stop) {
    Frame taken;
    std::unique_lock lock(mutex_);
    while (!stop.stop_requested()) {
        if (!changed_.wait(lock, stop, [this] { return pending_.sequence > writtenSequence_; })) break;
        const auto due = lastWrite_ + kInterval;
        if (Clock::now() < due) {
            // Too soon after the last write: wait out the interval (or a stop), then look again.
            changed_.wait_until(lock, stop, due, [] { return false; });
            continue;
        }
        lastWrite_ = Clock::now();
        // The swap leaves the previous buffer in pending_, for the next submit to reuse.
        std::swap(taken, pending_);
        pending_.sequence = 0;
        lock.unlock();
        write(taken);
        lock.lock();
    }
}

void SnapshotWriter::write(const Frame& frame) {
    std::lock_guard file(fileMutex_);
    {
        std::lock_guard lock(mutex_);
        if (frame.sequence <= writtenSequence_) return;  // a newer frame is in the file already
    }
    std::string error;
    const bool written = WritePngAtomically(path_, frame.width, frame.height, frame.pixels.data(), error);
    std::lock_guard lock(mutex_);
    if (written) {
        writtenSequence_ = frame.sequence;
        ++writes_;
    } else if (!errorReported_) {
        errorReported_ = true;
        std::cerr << "DW_SNAPSHOT: " << error << "\n";
    }
}

}  // namespace dw::video
