// The IPX stand-in of one session: the task's IPX use, its open sockets with their posted
// listens, and the receiving thread that plays interrupt time.
//
// The receiving thread takes the packets of every open socket, completes the oldest listen
// posted on the packet's destination socket (a packet with none waiting is lost, as on the
// wire) and calls the ECB's event service routine; it also completes sends, which go on the
// wire inside IPXSendPacket but complete afterwards, never on the caller's stack. Cancelling an
// ECB, closing its socket or ending the IPX use completes it on the caller's thread before
// the call returns; after that call no event service routine of those ECBs runs again, so
// their memory and procedure instance may be released at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/ipx/internal/ecb_fragments.h"
#include "platform/ipx/ipx_transport.h"
#include "platform/ipx/internal/wake_signal.h"
#include "nwipxspx.h"

namespace dw::ipx {

class IpxStack {
public:
    // The stack of the session's IpxState (ipx/ipx_state.h), made on first use.
    static IpxStack& Instance();
    IpxStack() = default;
    IpxStack(const IpxStack&) = delete;
    IpxStack& operator=(const IpxStack&) = delete;
    ~IpxStack();

    int initialize(DWORD* taskId);
    void deinitialize(DWORD taskId);
    int openSocket(DWORD taskId, WORD* socket);
    void closeSocket(DWORD taskId, WORD socket);
    int localTarget(DWORD taskId, const BYTE* destination, BYTE* immediateAddress, int* transportTime);
    void send(DWORD taskId, ECB* ecb);
    int listen(DWORD taskId, ECB* ecb);
    int cancel(DWORD taskId, ECB* ecb);
    void internetworkAddress(DWORD taskId, BYTE* address);

    // Test hooks: a nonzero result makes every later call fail with it, 0 restores.
    void failInitialize(int result);
    void failOpenSocket(int result);

private:
    // An ECB in the library's hands, with what was resolved from it when it was handed over.
    struct Posted {
        ECB* ecb = nullptr;
        DWORD farAddress = 0;
        IPXESRPROC esr = nullptr;
        uint16_t socket = 0;
        std::optional<EcbFragments> fragments;  // none when the fragment list is unusable
        BYTE completionCode = IPX_SUCCESS;      // for a send: its result, known when it was sent
    };
    struct Socket {
        std::shared_ptr<IpxTransport> transport;  // the node's well-known binding or its own
        bool dynamic = false;
        std::deque<Posted> listens;
        // Packets that came while no listen was posted, oldest first, as a network card's
        // receive ring holds them; bounded, so a flood costs memory only up to the bound.
        std::deque<IpxPacket> waiting;
    };
    struct Task {
        DWORD id = 0;
        IpxConfig config;
    };

    bool validTask(DWORD taskId) const { return task_ && task_->id == taskId; }
    bool inLibrary(const ECB* ecb) const;
    // An ECB whose in-use flag is clear has completed as far as the program can tell, though
    // its event service routine may still be running on the receiving thread: a listen or send
    // of it from another thread waits for the routine to return instead of being refused.
    void waitWhileCompleting(std::unique_lock<std::mutex>& lock, const ECB* ecb);
    static Posted Prepare(ECB* ecb);
    BYTE transmit(const Posted& posted, const Socket& socket);
    std::optional<uint16_t> freeDynamicSocket();
    static void Complete(Posted& posted, BYTE completionCode);

    // Waits (lock held by the caller) until the receiving thread has left every pass that
    // began before this call, so it holds no descriptor and no ECB taken out before it.
    void waitForThread(std::unique_lock<std::mutex>& lock);
    void run();
    void deliver(const std::shared_ptr<IpxTransport>& transport, IpxPacket&& packet);
    // Completes posted listens with packets that waited for them.
    void deliverWaiting();
    void completeListen(Posted& posted, const IpxPacket& packet);
    void completeSends();
    void wake() const {
        if (wake_) wake_->raise();
    }

    mutable std::mutex mutex_;
    std::condition_variable passDone_;
    std::optional<Task> task_;
    DWORD nextTaskId_ = 1;
    std::shared_ptr<IpxTransport> wellKnown_;
    std::map<uint16_t, Socket> sockets_;
    std::deque<Posted> sends_;  // sent, waiting to complete on the receiving thread
    const ECB* completing_ = nullptr;
    uint16_t nextDynamic_ = 0;

    // Made with the thread when IPX use begins, so a process forked earlier has its own.
    std::unique_ptr<WakeSignal> wake_;
    std::thread thread_;
    bool stopping_ = false;
    uint64_t passesStarted_ = 0;
    uint64_t passesFinished_ = 0;

    int failInitialize_ = 0;
    int failOpenSocket_ = 0;
};

}  // namespace dw::ipx
