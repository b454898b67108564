/*
 * Carries one task's IPX sockets over UDP transports and completes the ECBs the program hands
 * over. Calls from the program check and queue work under mutex_, while run() on its own thread
 * polls the transports, pairs packets with posted listens and finishes sends. An ECB leaves its
 * queue under the lock but is completed with the lock released, because its event service routine
 * may call back into this class. completing_ names the ECB that the receiving thread is finishing,
 * and the pass counters let closeSocket wait until the thread has dropped what it took earlier.
 */
#include "platform/ipx/internal/ipx_stack.h"

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/kernel/regular_file.h"
#include "platform/ipx/ipx_state.h"
#include "win16/kernel.h"

namespace dw::ipx {

namespace {

constexpr size_t kMaxSockets = 64;
constexpr uint16_t kFirstDynamicSocket = 0x4000;
constexpr uint16_t kLastDynamicSocket = 0x7FFF;
// Both values are nonzero, which tells a pending ECB from a finished one, whose flag Complete sets
// to 0.
constexpr BYTE kInUseListening = 0xFE;
constexpr BYTE kInUseSending = 0xFF;
// How many packets a socket keeps while no listen is posted: enough for every desktop of a
// full table to answer one network check at once.
constexpr size_t kMaxWaitingPackets = 1024;

BYTE SendErrorCode(int error) {
    switch (error) {
    case 0: return IPX_SUCCESS;
    case EMSGSIZE: return IPX_PACKET_OVERFLOW;
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ECONNREFUSED: return IPX_UNDELIVERABLE;
    default: return IPX_HARDWARE_ERROR;
    }
}

}  // namespace

IpxStack& IpxStack::Instance() { return State().table<IpxStack>(); }

// The wake is needed because run() polls without a timeout. The lock is released before the join
// because run() must take it to see stopping_.
IpxStack::~IpxStack() {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    wake();
    std::thread thread = std::move(thread_);
    lock.unlock();
    if (thread.joinable()) thread.join();
}

void IpxStack::failInitialize(int result) {
    std::lock_guard lock(mutex_);
    failInitialize_ = result;
}

void IpxStack::failOpenSocket(int result) {
    std::lock_guard lock(mutex_);
    failOpenSocket_ = result;
}

// Call this without holding mutex_: the event service routine runs inside it, and a call from
// there into the stack would lock the same non-recursive mutex again.
void IpxStack::Complete(Posted& posted, BYTE completionCode) {
    posted.ecb->completionCode = completionCode;
    // Released last, so that a program polling the flag (with an acquiring read) sees the
    // fragments and the completion code as they were completed.
    std::atomic_ref<BYTE>(posted.ecb->inUseFlag).store(0, std::memory_order_release);
    // The routine and address come from the copy made by Prepare, since the program may reuse the
    // ECB as soon as the flag is clear.
    if (posted.esr) posted.esr(posted.farAddress);
}

// ---- IPX use ---------------------------------------------------------------------------------

int IpxStack::initialize(DWORD* taskId) {
    std::lock_guard lock(mutex_);
    if (failInitialize_) return failInitialize_;
    // A repeated call still hands back the id of the running use, so the caller can go on with it.
    if (task_) {
        *taskId = task_->id;
        return IPX_ALREADY_INITIALIZED;
    }
    std::string problem;
    auto config = LoadIpxConfig(&problem);
    if (!config) {
        // The program only learns that IPX is not installed; the reason goes to standard error.
        kernel::ReportProblemOnce("IPX is not installed: " + problem);
        return IPX_NOT_INSTALLED;
    }
    task_ = Task{nextTaskId_++, *config};
    // The flag and the wake signal must be in place before the thread starts, because run() uses
    // both. The thread then blocks on mutex_ until this function returns.
    stopping_ = false;
    wake_ = std::make_unique<WakeSignal>();
    thread_ = std::thread(&IpxStack::run, this);
    *taskId = task_->id;
    return IPX_SUCCESS;
}

// Takes all state out under the lock, stops the thread, and completes the collected ECBs
// afterwards on the caller's thread. Joining first means that no event service routine is still
// running on the receiving thread when these completions begin.
void IpxStack::deinitialize(DWORD taskId) {
    std::deque<Posted> cancelled;
    std::deque<Posted> sends;
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        if (!validTask(taskId)) return;
        for (auto& [number, socket] : sockets_) {
            for (Posted& posted : socket.listens) cancelled.push_back(std::move(posted));
        }
        // This drops the map's share of each transport; a pass in progress may keep its own share
        // until it ends.
        sockets_.clear();
        wellKnown_.reset();
        sends.swap(sends_);
        task_.reset();
        stopping_ = true;
        wake();
        thread = std::move(thread_);
    }
    if (thread.joinable()) {
        // A thread cannot join itself, so when an event service routine ends the IPX use, the
        // thread is detached instead.
        if (thread.get_id() == std::this_thread::get_id()) {
            thread.detach();
        } else {
            thread.join();
            std::lock_guard lock(mutex_);
            // The lock was free during the join, so another thread may have begun IPX use again
            // with a new wake signal. It is dropped only if no task exists.
            if (!task_) wake_.reset();
        }
    }
    for (Posted& posted : cancelled) Complete(posted, IPX_CANCELLED);
    // A send keeps the result it got when it was handed over; it is not reported as cancelled.
    for (Posted& posted : sends) Complete(posted, posted.completionCode);
}

// ---- Sockets ---------------------------------------------------------------------------------

std::optional<uint16_t> IpxStack::freeDynamicSocket() {
    constexpr uint32_t kRange = kLastDynamicSocket - kFirstDynamicSocket + 1;
    for (uint32_t tried = 0; tried < kRange; ++tried) {
        // The search starts after the number handed out last and wraps, so a number just closed is
        // not reused at once. With nextDynamic_ at 0x3FFF it tries 0x7FFF first and then 0x4000.
        uint16_t number = static_cast<uint16_t>(kFirstDynamicSocket + (nextDynamic_ + tried) % kRange);
        if (!sockets_.count(number)) {
            nextDynamic_ = static_cast<uint16_t>((number - kFirstDynamicSocket + 1) % kRange);
            return number;
        }
    }
    return std::nullopt;
}

int IpxStack::openSocket(DWORD taskId, WORD* socket) {
    std::lock_guard lock(mutex_);
    if (failOpenSocket_) return failOpenSocket_;
    if (!validTask(taskId) || !socket) return IPX_NOT_INSTALLED;
    if (sockets_.size() >= kMaxSockets) return IPX_SOCKET_TABLE_FULL;
    uint16_t number = ReadHighLow(socket);
    Socket entry;
    int error = 0;
    // Zero asks for a free dynamic number. A dynamic socket gets a transport of its own, while
    // sockets opened by number share wellKnown_.
    if (number == 0) {
        auto free = freeDynamicSocket();
        if (!free) return IPX_SOCKET_TABLE_FULL;
        entry.transport = IpxTransport::Open(task_->config, IpxTransport::Kind::Dynamic, &error);
        if (!entry.transport) return error == EADDRINUSE ? IPX_SOCKET_TABLE_FULL : IPX_NOT_INSTALLED;
        entry.dynamic = true;
        number = *free;
    } else {
        if (sockets_.count(number)) return IPX_SOCKET_ALREADY_OPEN;
        // The first numbered socket opens the shared transport and later ones reuse it. If its
        // address is taken, the program is told that the socket is already open.
        if (!wellKnown_) {
            wellKnown_ = IpxTransport::Open(task_->config, IpxTransport::Kind::WellKnown, &error);
            if (!wellKnown_) return error == EADDRINUSE ? IPX_SOCKET_ALREADY_OPEN : IPX_NOT_INSTALLED;
        }
        entry.transport = wellKnown_;
    }
    // Entered only once a transport exists, so a failed open leaves no socket behind.
    sockets_.emplace(number, std::move(entry));
    WriteHighLow(socket, number);
    // The receiving thread may be blocked in poll() on the old set of descriptors; waking it makes
    // the next pass include the new transport.
    wake();
    return IPX_SUCCESS;
}

void IpxStack::closeSocket(DWORD taskId, WORD socket) {
    uint16_t number = ReadHighLow(&socket);
    std::deque<Posted> cancelled;
    std::deque<Posted> sends;
    {
        std::unique_lock lock(mutex_);
        if (!validTask(taskId)) return;
        auto it = sockets_.find(number);
        if (it == sockets_.end()) return;
        // Once the listens are out of the map, the receiving thread can no longer pick them, so
        // each is completed once, below.
        cancelled.swap(it->second.listens);
        sockets_.erase(it);
        // The shared transport is kept while some other numbered socket is still open.
        bool wellKnownUsed =
            std::any_of(sockets_.begin(), sockets_.end(), [](const auto& entry) { return !entry.second.dynamic; });
        if (!wellKnownUsed) wellKnown_.reset();
        // Sends of this socket that have not completed yet are taken over as well, so their
        // routines run here and not later on the receiving thread.
        for (auto send = sends_.begin(); send != sends_.end();) {
            if (send->socket == number) {
                sends.push_back(std::move(*send));
                send = sends_.erase(send);
            } else {
                ++send;
            }
        }
        // A pass that began earlier may still hold the transport or be completing an ECB of this
        // socket. Waiting for it is what ensures that no such routine runs after the return; the
        // wait releases the lock meanwhile.
        waitForThread(lock);
    }
    for (Posted& posted : cancelled) Complete(posted, IPX_CANCELLED);
    for (Posted& posted : sends) Complete(posted, posted.completionCode);
}

// ---- Addresses -------------------------------------------------------------------------------

int IpxStack::localTarget(DWORD taskId, const BYTE* destination, BYTE* immediateAddress, int* transportTime) {
    std::lock_guard lock(mutex_);
    if (!validTask(taskId) || !destination || !immediateAddress) return IPX_NO_PATH;
    NetworkNumber network;
    std::memcpy(network.data(), destination, network.size());
    // Every node of this network is reached directly; there are no routers to other networks.
    if (network != NetworkNumber{} && network != task_->config.network) return IPX_NO_PATH;
    // The node follows the four-byte network number. As nodes are reached directly, the
    // destination node is itself the immediate address.
    std::memcpy(immediateAddress, destination + 4, 6);
    if (transportTime) *transportTime = 1;
    return IPX_SUCCESS;
}

void IpxStack::internetworkAddress(DWORD taskId, BYTE* address) {
    std::lock_guard lock(mutex_);
    if (!validTask(taskId) || !address) return;
    std::memcpy(address, task_->config.network.data(), 4);
    NodeAddress node = task_->config.node();
    std::memcpy(address + 4, node.data(), 6);
    // The address is 12 bytes: network 0 to 3, node 4 to 9, and a socket number in 10 and 11 that
    // is left zero.
    address[10] = 0;
    address[11] = 0;
}

// ---- ECBs ------------------------------------------------------------------------------------

IpxStack::Posted IpxStack::Prepare(ECB* ecb) {
    // Copies out what completion needs while the program still owns the ECB. An unusable fragment
    // list leaves fragments empty, and listen and send each report that in their own way.
    Posted posted;
    posted.ecb = ecb;
    posted.farAddress = FarAddress(ecb);
    posted.esr = ecb->ESRAddress ? reinterpret_cast<IPXESRPROC>(FarProcPointer(ecb->ESRAddress)) : nullptr;
    posted.socket = ReadHighLow(&ecb->socketNumber);
    posted.fragments = EcbFragments::Resolve(*ecb);
    return posted;
}

// Call with mutex_ held. An ECB is looked for in the three places it can be: being completed,
// among the sends, or among a socket's listens. Queuing it a second time would complete it twice.
bool IpxStack::inLibrary(const ECB* ecb) const {
    if (completing_ == ecb) return true;
    auto names = [ecb](const Posted& posted) { return posted.ecb == ecb; };
    if (std::any_of(sends_.begin(), sends_.end(), names)) return true;
    return std::any_of(sockets_.begin(), sockets_.end(), [&](const auto& entry) {
        return std::any_of(entry.second.listens.begin(), entry.second.listens.end(), names);
    });
}

void IpxStack::waitWhileCompleting(std::unique_lock<std::mutex>& lock, const ECB* ecb) {
    // On the receiving thread the wait would never end, because that thread is the one that has to
    // clear completing_.
    if (completing_ != ecb || thread_.get_id() == std::this_thread::get_id()) return;
    passDone_.wait(lock, [&] { return completing_ != ecb; });
}

int IpxStack::listen(DWORD taskId, ECB* ecb) {
    if (!ecb) return IPX_SOCKET_NOT_OPEN;
    Posted posted = Prepare(ecb);
    std::unique_lock lock(mutex_);
    waitWhileCompleting(lock, ecb);
    // Refused without writing to the ECB, since its fields still belong to the pending operation.
    if (inLibrary(ecb)) return IPX_SOCKET_NOT_OPEN;
    auto socket = validTask(taskId) ? sockets_.find(posted.socket) : sockets_.end();
    // A listen that cannot be posted reports through the return value and the ECB's fields; its
    // event service routine is not called.
    if (!posted.fragments || socket == sockets_.end()) {
        ecb->completionCode = IPX_SOCKET_NOT_OPEN;
        ecb->inUseFlag = 0;
        return IPX_SOCKET_NOT_OPEN;
    }
    ecb->completionCode = IPX_SUCCESS;
    // Set before the lock is released, so the receiving thread cannot complete the listen first
    // and have its cleared flag overwritten.
    ecb->inUseFlag = kInUseListening;
    socket->second.listens.push_back(std::move(posted));
    // Packets already waiting cause no new activity on a descriptor, so the thread is woken to let
    // deliverWaiting pair them with this listen.
    if (!socket->second.waiting.empty()) wake();
    return IPX_SUCCESS;
}

// Call with mutex_ held, a valid task and resolved fragments. Returns the completion code, which
// send stores until the receiving thread completes the ECB.
BYTE IpxStack::transmit(const Posted& posted, const Socket& socket) {
    std::vector<uint8_t> bytes = posted.fragments->gather();
    // The first test also protects the subtraction in the second, which would wrap around for a
    // packet shorter than a header.
    if (bytes.size() < kHeaderSize || bytes.size() - kHeaderSize > kMaxDataSize) return IPX_PACKET_OVERFLOW;
    IPXHeader header;
    std::memcpy(&header, bytes.data(), kHeaderSize);
    header.transportControl = 0;
    WriteHighLow(&header.sourceSocket, posted.socket);

    NodeAddress destination;
    std::memcpy(destination.data(), header.destNode, destination.size());
    if (destination == NodeAddress{}) return IPX_UNDELIVERABLE;
    NodeAddress immediate;
    std::memcpy(immediate.data(), posted.ecb->immediateAddress, immediate.size());
    UdpEndpoint to;
    // The ECB's immediate address decides where the datagram goes; the header's destination node
    // was only checked for zero.
    if (immediate == kBroadcastNode) {
        to = socket.transport->broadcastEndpoint();
    } else if (auto address = Ipv4OfNode(immediate)) {
        to = {*address, task_->config.port};
    } else {
        return IPX_UNDELIVERABLE;
    }

    // As IPX does, leave the header as it went on the wire in the sender's buffer.
    const IpxConfig& config = task_->config;
    // A separate copy, so the transport is given header without these last fields filled in, while
    // the program's buffer shows the full version.
    IPXHeader sent = header;
    WriteHighLow(&sent.checksum, kNoChecksum);
    WriteHighLow(&sent.length, static_cast<uint16_t>(bytes.size()));
    std::memcpy(sent.sourceNetwork, config.network.data(), 4);
    NodeAddress node = config.node();
    std::memcpy(sent.sourceNode, node.data(), 6);
    // Only the header's bytes are written back, across several fragments if the first is shorter
    // than a header; the data after it stays as it was.
    posted.fragments->scatter({reinterpret_cast<const uint8_t*>(&sent), kHeaderSize});

    return SendErrorCode(socket.transport->send(header, std::span(bytes).subspan(kHeaderSize), to));
}

void IpxStack::send(DWORD taskId, ECB* ecb) {
    if (!ecb) return;
    Posted posted = Prepare(ecb);
    std::unique_lock lock(mutex_);
    waitWhileCompleting(lock, ecb);
    if (inLibrary(ecb)) return;
    if (!validTask(taskId)) {
        // No IPX use, so no receiving thread to complete it: it fails at once.
        ecb->completionCode = IPX_HARDWARE_ERROR;
        ecb->inUseFlag = 0;
        return;
    }
    auto socket = sockets_.find(posted.socket);
    // These failures are queued like a successful send, so the program learns of them through the
    // usual completion and its event service routine.
    if (!posted.fragments) {
        posted.completionCode = IPX_PACKET_OVERFLOW;
    } else if (socket == sockets_.end()) {
        posted.completionCode = IPX_HARDWARE_ERROR;
    } else {
        posted.completionCode = transmit(posted, socket->second);
    }
    // Set under the lock and before the wake, so the receiving thread clears the flag after this
    // store and not before it.
    ecb->inUseFlag = kInUseSending;
    sends_.push_back(std::move(posted));
    wake();
}

int IpxStack::cancel(DWORD taskId, ECB* ecb) {
    std::optional<Posted> cancelled;
    {
        std::unique_lock lock(mutex_);
        if (!validTask(taskId) || !ecb) return IPX_NOT_IN_USE;
        for (auto& [number, socket] : sockets_) {
            auto it = std::find_if(socket.listens.begin(), socket.listens.end(),
                                   [ecb](const Posted& posted) { return posted.ecb == ecb; });
            if (it != socket.listens.end()) {
                // Taking the listen out under the lock decides the race with deliver: whichever
                // removes it first is the one that completes it.
                cancelled = std::move(*it);
                socket.listens.erase(it);
                break;
            }
        }
        if (!cancelled) {
            if (completing_ == ecb) {
                // The receiving thread is completing it right now: let it finish first.
                if (thread_.get_id() != std::this_thread::get_id()) {
                    passDone_.wait(lock, [&] { return completing_ != ecb; });
                }
                // By now the event service routine has returned, unless this call came from the
                // receiving thread itself. The listen or send was completed, so there is nothing
                // to cancel.
                return IPX_CANNOT_CANCEL;
            }
            bool sending =
                std::any_of(sends_.begin(), sends_.end(), [ecb](const Posted& posted) { return posted.ecb == ecb; });
            // A queued send has already been transmitted or has failed and merely awaits
            // completion, so it cannot be taken back.
            return sending ? IPX_CANNOT_CANCEL : IPX_NOT_IN_USE;
        }
    }
    Complete(*cancelled, IPX_CANCELLED);
    return IPX_SUCCESS;
}

// ---- The receiving thread --------------------------------------------------------------------

void IpxStack::waitForThread(std::unique_lock<std::mutex>& lock) {
    // With no thread there is nothing to wait for, and the receiving thread would wait for its own
    // pass to end.
    if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id()) return;
    // If 7 passes have started and 6 have finished, this waits for the seventh. If both counts are
    // 7, it returns at once, because the next pass will read the changed state under the lock.
    uint64_t target = passesStarted_;
    wake();
    passDone_.wait(lock, [&] { return passesFinished_ >= target; });
}

void IpxStack::run() {
    for (;;) {
        std::vector<std::shared_ptr<IpxTransport>> transports;
        {
            std::lock_guard lock(mutex_);
            // Leaving before the count goes up means that a started pass is also finished, so
            // waitForThread is not left waiting for one that ended early.
            if (stopping_) return;
            ++passesStarted_;
            // The shared transport is added once here and not per socket, so its descriptors are
            // not polled twice. These copies keep the descriptors open while poll() runs without
            // the lock.
            if (wellKnown_) transports.push_back(wellKnown_);
            for (auto& [number, socket] : sockets_) {
                if (socket.dynamic) transports.push_back(socket.transport);
            }
        }
        // Slot 0 is the wake signal, so fds[i] belongs to owners[i - 1].
        std::vector<pollfd> fds{{wake_->fd(), POLLIN, 0}};
        std::vector<std::pair<int, size_t>> owners;  // descriptor, index into transports
        for (size_t i = 0; i < transports.size(); ++i) {
            for (int fd : transports[i]->fds()) {
                fds.push_back({fd, POLLIN, 0});
                owners.emplace_back(fd, i);
            }
        }
        // There is no timeout, so a change the thread must notice has to call wake(). If poll()
        // fails, the pass still runs its later steps and the next one builds a new list.
        int ready = ::poll(fds.data(), fds.size(), -1);
        if (ready > 0) {
            if (fds[0].revents) wake_->clear();
            for (size_t i = 1; i < fds.size(); ++i) {
                if (!(fds[i].revents & POLLIN)) continue;
                auto& [fd, index] = owners[i - 1];
                const std::shared_ptr<IpxTransport>& transport = transports[index];
                transport->drain(fd, [&](IpxPacket&& packet) { deliver(transport, std::move(packet)); });
            }
        }
        // Run on each pass, because a new listen or send wakes the thread without any packet
        // arriving.
        deliverWaiting();
        completeSends();
        // Released before the pass counts as finished, so a thread in waitForThread knows that
        // this pass no longer holds a closed socket's transport.
        transports.clear();
        {
            std::lock_guard lock(mutex_);
            ++passesFinished_;
        }
        passDone_.notify_all();
    }
}

void IpxStack::deliver(const std::shared_ptr<IpxTransport>& transport, IpxPacket&& packet) {
    Posted posted;
    {
        std::lock_guard lock(mutex_);
        auto socket = sockets_.find(packet.destinationSocket());
        // The socket may have been closed, or reopened on another transport, since this pass
        // began; a packet that came in through a different transport is dropped too.
        if (socket == sockets_.end() || socket->second.transport != transport) return;
        // If older packets are waiting, a new one queues behind them even when a listen is posted,
        // which keeps the order of arrival.
        if (socket->second.listens.empty() || !socket->second.waiting.empty()) {
            // Nobody listening yet: the packet waits for the next listen, unless the socket's
            // queue is full, when it is lost as on a busy network card.
            if (socket->second.waiting.size() < kMaxWaitingPackets) socket->second.waiting.push_back(std::move(packet));
            return;
        }
        posted = std::move(socket->second.listens.front());
        socket->second.listens.pop_front();
        // Set in the same locked section that removes the listen, so inLibrary and cancel find the
        // ECB in one place or the other at any moment.
        completing_ = posted.ecb;
    }
    completeListen(posted, packet);
}

void IpxStack::deliverWaiting() {
    // One listen and one packet are paired per turn. The search starts afresh each time because
    // the lock is released for the completion, during which the program may open or close sockets.
    for (;;) {
        Posted posted;
        IpxPacket packet;
        {
            std::lock_guard lock(mutex_);
            auto ready = std::find_if(sockets_.begin(), sockets_.end(), [](const auto& entry) {
                return !entry.second.listens.empty() && !entry.second.waiting.empty();
            });
            if (ready == sockets_.end()) return;
            posted = std::move(ready->second.listens.front());
            ready->second.listens.pop_front();
            packet = std::move(ready->second.waiting.front());
            ready->second.waiting.pop_front();
            completing_ = posted.ecb;
        }
        completeListen(posted, packet);
    }
}

void IpxStack::completeListen(Posted& posted, const IpxPacket& packet) {
    // Header and data are joined into one block so that fragment boundaries may fall anywhere,
    // even inside the header.
    std::vector<uint8_t> bytes(kHeaderSize + packet.data.size());
    std::memcpy(bytes.data(), &packet.header, kHeaderSize);
    std::copy(packet.data.begin(), packet.data.end(), bytes.begin() + kHeaderSize);
    bool fitted = posted.fragments->scatter(bytes);
    // A packet larger than the fragments still delivers its first part and completes with the
    // overflow code.
    Complete(posted, fitted ? IPX_SUCCESS : IPX_PACKET_OVERFLOW);
    {
        std::lock_guard lock(mutex_);
        // Cleared only after the event service routine has returned, which is what the waits on
        // completing_ in listen, send and cancel rely on.
        completing_ = nullptr;
    }
    passDone_.notify_all();
}

void IpxStack::completeSends() {
    // Sends complete in the order they were queued, one at a time and outside the lock. One that a
    // routine queues meanwhile is picked up by the same loop.
    for (;;) {
        Posted posted;
        {
            std::lock_guard lock(mutex_);
            if (sends_.empty()) return;
            posted = std::move(sends_.front());
            sends_.pop_front();
            completing_ = posted.ecb;
        }
        Complete(posted, posted.completionCode);
        {
            std::lock_guard lock(mutex_);
            completing_ = nullptr;
        }
        passDone_.notify_all();
    }
}

}  // namespace dw::ipx
