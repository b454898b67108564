// The NWIPXSPX calls, each handed to the process's IPX stand-in.
#include "nwipxspx.h"

#include "dwtest.h"
#include "platform/ipx/internal/ipx_stack.h"

using dw::ipx::IpxStack;

// The two size limits are part of the call's signature but are ignored, so they cannot change the
// result.
int IPXInitialize(DWORD* IPXTaskID, WORD /*maxECBs*/, WORD /*maxPacketSize*/) {
    // A null task ID pointer is answered here, before the stack is reached. The other calls pass
    // their pointers on as given.
    if (!IPXTaskID) return IPX_NOT_INSTALLED;
    return IpxStack::Instance().initialize(IPXTaskID);
}

// The socket type is ignored; the stack sees only the task and the socket number.
int IPXOpenSocket(DWORD IPXTaskID, WORD* socket, BYTE /*socketType*/) {
    return IpxStack::Instance().openSocket(IPXTaskID, socket);
}

void IPXSPXDeinit(DWORD IPXTaskID) { IpxStack::Instance().deinitialize(IPXTaskID); }

void IPXCloseSocket(DWORD IPXTaskID, WORD socket) { IpxStack::Instance().closeSocket(IPXTaskID, socket); }

int IPXGetLocalTarget(DWORD IPXTaskID, BYTE* destination, BYTE* immediateAddress, int* transportTime) {
    return IpxStack::Instance().localTarget(IPXTaskID, destination, immediateAddress, transportTime);
}

// Gives no status back, whereas listening and cancelling return the stack's result.
void IPXSendPacket(DWORD IPXTaskID, ECB* ecb) { IpxStack::Instance().send(IPXTaskID, ecb); }

int IPXListenForPacket(DWORD IPXTaskID, ECB* ecb) { return IpxStack::Instance().listen(IPXTaskID, ecb); }

int IPXCancelEvent(DWORD IPXTaskID, ECB* ecb) { return IpxStack::Instance().cancel(IPXTaskID, ecb); }

void IPXGetInternetworkAddress(DWORD IPXTaskID, BYTE* internetAddress) {
    IpxStack::Instance().internetworkAddress(IPXTaskID, internetAddress);
}

namespace dwtest {

// These set the failure on the same instance that the calls above use.
void FailIpxInitialize(int result) { IpxStack::Instance().failInitialize(result); }
void FailIpxOpenSocket(int result) { IpxStack::Instance().failOpenSocket(result); }

}  // namespace dwtest
