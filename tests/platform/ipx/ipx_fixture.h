// A workstation for IPX tests: its own Windows directory with NET.CFG (127.0.0.2 on a port of
// this test process), IPX initialised and the saver's socket open; ECBs in global memory with
// an event service routine made by MakeProcInstance that records every completion.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "tests/support/nwtest.h"
#include "nwipxspx.h"
#include "win16/kernel.h"

namespace ipxtest {

inline constexpr WORD kSaverSocket = 0x2D19;  // as the bytes 2D 19 are read high-low

// Every completion the ESR saw, in order, with the thread it ran on.
struct EsrLog {
    std::mutex mutex;
    std::vector<DWORD> ecbs;
    std::vector<std::thread::id> threads;
};
inline EsrLog esrLog;

inline void RecordingEsr(DWORD ecbFarAddress) {
    std::lock_guard lock(esrLog.mutex);
    esrLog.ecbs.push_back(ecbFarAddress);
    esrLog.threads.push_back(std::this_thread::get_id());
}

inline size_t EsrCount() {
    std::lock_guard lock(esrLog.mutex);
    return esrLog.ecbs.size();
}

// One ECB with a header buffer and a data buffer, all in fixed global memory.
class TestEcb {
public:
    TestEcb(FARPROC esr, size_t dataSize = 128) : dataSize_(dataSize) {
        ecbBlock_ = GlobalAlloc(GPTR, sizeof(ECB));
        headerBlock_ = GlobalAlloc(GPTR, sizeof(IPXHeader));
        dataBlock_ = GlobalAlloc(GPTR, static_cast<DWORD>(dataSize));
        ecb_ = static_cast<ECB*>(GlobalLock(ecbBlock_));
        header_ = static_cast<IPXHeader*>(GlobalLock(headerBlock_));
        data_ = static_cast<BYTE*>(GlobalLock(dataBlock_));
        ecb_->ESRAddress = esr;
        dw::ipx::WriteHighLow(&ecb_->socketNumber, kSaverSocket);
        ecb_->fragmentCount = 2;
        ecb_->fragmentDescriptor[0] = {FarAddress(header_), static_cast<WORD>(sizeof(IPXHeader))};
        ecb_->fragmentDescriptor[1] = {FarAddress(data_), static_cast<WORD>(dataSize)};
    }
    ~TestEcb() {
        for (HGLOBAL block : {ecbBlock_, headerBlock_, dataBlock_}) {
            GlobalUnlock(block);
            GlobalFree(block);
        }
    }
    TestEcb(const TestEcb&) = delete;
    TestEcb& operator=(const TestEcb&) = delete;

    ECB* ecb() { return ecb_; }
    IPXHeader* header() { return header_; }
    BYTE* data() { return data_; }
    DWORD farAddress() const { return FarAddress(ecb_); }
    // Polls the in-use flag as a program may, with an acquiring read.
    bool completed() const { return std::atomic_ref<BYTE>(ecb_->inUseFlag).load(std::memory_order_acquire) == 0; }

    // Prepares a send of `payload` to node (broadcast when null), as the saver does it.
    void prepareSend(DWORD task, const BYTE* network, const dw::ipx::NodeAddress* node,
                     const std::vector<BYTE>& payload) {
        std::memset(header_, 0, sizeof(IPXHeader));
        header_->packetType = 4;
        std::memcpy(header_->destNetwork, network, 4);
        if (node) {
            std::memcpy(header_->destNode, node->data(), 6);
            int time = 0;
            IPXGetLocalTarget(task, header_->destNetwork, ecb_->immediateAddress, &time);
        } else {
            std::memset(header_->destNode, 0xFF, 6);
            std::memset(ecb_->immediateAddress, 0xFF, 6);
        }
        dw::ipx::WriteHighLow(&header_->destSocket, kSaverSocket);
        // A payload longer than the data buffer would be written past it.
        if (payload.size() > dataSize_) throw std::length_error("payload longer than the ECB's data buffer");
        std::memcpy(data_, payload.data(), payload.size());
        ecb_->fragmentDescriptor[1].size = static_cast<WORD>(payload.size());
    }

private:
    size_t dataSize_;
    HGLOBAL ecbBlock_ = 0, headerBlock_ = 0, dataBlock_ = 0;
    ECB* ecb_ = nullptr;
    IPXHeader* header_ = nullptr;
    BYTE* data_ = nullptr;
};

class IpxFixture : public ::testing::Test {
protected:
    static constexpr int kHost = 2;

    void SetUp() override {
        port_ = nwtest::TestPort();
        testsupport::WriteNetCfg(dir_.path(), "127.0.0.2", port_);
        nwtest::UseWindowsDirectory(dir_.path());
        {
            std::lock_guard lock(esrLog.mutex);
            esrLog.ecbs.clear();
            esrLog.threads.clear();
        }
        esr_ = MakeProcInstance(reinterpret_cast<PROC>(&RecordingEsr), 0);
        ASSERT_EQ(IPXInitialize(&task_, 33, 0), 0);
        WORD socket = 0;
        dw::ipx::WriteHighLow(&socket, kSaverSocket);
        ASSERT_EQ(IPXOpenSocket(task_, &socket, 0xFF), 0);
    }
    void TearDown() override {
        WORD socket = 0;
        dw::ipx::WriteHighLow(&socket, kSaverSocket);
        IPXCloseSocket(task_, socket);
        IPXSPXDeinit(task_);
        FreeProcInstance(esr_);
    }

    dw::ipx::UdpEndpoint wellKnown(int host) const { return {nwtest::Loopback(host), port_}; }
    dw::ipx::UdpEndpoint broadcast() const { return {dw::ipx::Ipv4{0x7FFFFFFF}, port_}; }
    static std::vector<BYTE> Network() { return {0x00, 0x00, 0xBE, 0xEF}; }

    testsupport::TempFolder dir_;
    uint16_t port_ = 0;
    DWORD task_ = 0;
    FARPROC esr_ = 0;
};

}  // namespace ipxtest
