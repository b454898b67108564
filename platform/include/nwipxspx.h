// NWIPXSPX: the IPX part of the NetWare client for Windows. IPX travels in UDP datagrams
// (IPX header first); a receiving thread completes posted ECBs and calls their event service
// routine, which is given the ECB's far address.
#pragma once

#include "win16/types.h"

#pragma pack(push, 1)
typedef struct tagECBFragment {
    DWORD address;  // far address (FarAddress) of the fragment's memory
    WORD size;
} ECBFragment;

// Event Control Block, 66 bytes. Two-byte values are least significant byte first except the
// socket number, which is high-low as IPX stores it.
typedef struct tagECB {
    DWORD linkAddress;
    DWORD ESRAddress;  // procedure instance (FARPROC) of an IPXESRPROC, or 0
    BYTE inUseFlag;
    BYTE completionCode;
    WORD socketNumber;  // high-low
    BYTE IPXWorkspace[4];
    BYTE driverWorkspace[12];
    BYTE immediateAddress[6];
    WORD fragmentCount;
    ECBFragment fragmentDescriptor[5];
} ECB;

// IPX header, 30 bytes; multi-byte fields high-low.
typedef struct tagIPXHeader {
    WORD checksum;
    WORD length;
    BYTE transportControl;
    BYTE packetType;
    BYTE destNetwork[4];
    BYTE destNode[6];
    WORD destSocket;
    BYTE sourceNetwork[4];
    BYTE sourceNode[6];
    WORD sourceSocket;
} IPXHeader;
#pragma pack(pop)

static_assert(sizeof(ECB) == 66, "an ECB is 66 bytes");
static_assert(sizeof(IPXHeader) == 30, "an IPX header is 30 bytes");

// The event service routine, called on the receiving thread with the ECB's far address.
typedef void (*IPXESRPROC)(DWORD ecbFarAddress);

// Completion codes.
#define IPX_SUCCESS 0x00
#define IPX_CANCELLED 0xFC
#define IPX_PACKET_OVERFLOW 0xFD
#define IPX_UNDELIVERABLE 0xFE
#define IPX_HARDWARE_ERROR 0xFF
// IPXInitialize result meaning "already initialised"; counts as success.
#define IPX_ALREADY_INITIALIZED 0xF6
// IPXOpenSocket results.
#define IPX_SOCKET_ALREADY_OPEN 0xFF
#define IPX_SOCKET_TABLE_FULL 0xFE
// IPXInitialize / IPXOpenSocket: no usable IPX (no valid [IPX] Address in NET.CFG, the address
// cannot be bound, or no IPX use for the task).
#define IPX_NOT_INSTALLED 0xF0
// IPXListenForPacket: the ECB's socket is not open (the ECB completes at once with this code).
#define IPX_SOCKET_NOT_OPEN 0xFF
// IPXCancelEvent results: the ECB is being completed or is a send on its way; it is not in use.
#define IPX_CANNOT_CANCEL 0xF9
#define IPX_NOT_IN_USE 0xFF
// IPXGetLocalTarget: the destination network is not this one and there is no router.
#define IPX_NO_PATH 0xFA

int IPXInitialize(DWORD* IPXTaskID, WORD maxECBs, WORD maxPacketSize);  // ordinal 1002
int IPXOpenSocket(DWORD IPXTaskID, WORD* socket, BYTE socketType);      // ordinal 1003
void IPXSPXDeinit(DWORD IPXTaskID);                                     // ordinal 1004
void IPXCloseSocket(DWORD IPXTaskID, WORD socket);                      // ordinal 1006
int IPXGetLocalTarget(DWORD IPXTaskID, BYTE* destination, BYTE* immediateAddress,
                      int* transportTime);                               // ordinal 1008
void IPXSendPacket(DWORD IPXTaskID, ECB* ecb);                           // ordinal 1009
int IPXListenForPacket(DWORD IPXTaskID, ECB* ecb);                       // ordinal 1010
int IPXCancelEvent(DWORD IPXTaskID, ECB* ecb);                           // ordinal 1011
void IPXGetInternetworkAddress(DWORD IPXTaskID, BYTE* internetAddress);  // ordinal 1014
