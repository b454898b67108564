// The NetWare transport: this desktop's NetWare identity and its IPX endpoint.
#pragma once

#include <cstddef>

#include "nwipxspx.h"
#include "nwnetapi.h"
#include "win16.h"

#define SAVER_SOCKET 0x2D19
#define IPX_PACKET_TYPE 4
#define RECEIVE_ECB_COUNT 32
#define ECB_SIZE 66
#define IPX_HEADER_SIZE 30
// Where a received block (IPX header, then payload) holds the sender's network, node and socket.
#define IPX_SOURCE_ADDRESS_OFFSET offsetof(IPXHeader, sourceNetwork)
// The notification window's handle rides in the size word of the first unused fragment
// descriptor of an ECB, right behind the fragmentCount used ones.
#define ECB_HANDLE_OFFSET(fragmentCount)                                         \
    (offsetof(ECB, fragmentDescriptor) + (fragmentCount) * sizeof(ECBFragment) + \
     offsetof(ECBFragment, size))
#define RECEIVE_BUFFER_SIZE 128
#define MAX_PENDING_SENDS 256
#define SERVER_NAME_SIZE 48
#define LOGIN_NAME_SIZE 48
#define ERROR_TEXT_SIZE 128
#define WM_IPXDONE (WM_USER + 1)

typedef struct tagNetIdentity {
    char fileServerName[SERVER_NAME_SIZE];
    BYTE internetAddress[12];
    DWORD connectionNumber;
    char loginName[LOGIN_NAME_SIZE];
} NetIdentity;

// A send in flight: its ECB, header and a copy of the payload, all released together when
// the send completes (or at teardown, for sends that never reported back).
typedef struct tagPendingSend {
    ECB* ecb;
    IPXHeader* header;
    BYTE* payload;
} PendingSend;

typedef struct tagIpxEndpoint {
    HINSTANCE instance;
    HWND receiveNotifyWindow;
    HWND sendNotifyWindow;
    HWND PeerList;
    DWORD ipxTaskId;
    BOOL ipxInitialized;
    BOOL socketOpen;
    FARPROC completionInstance;
    ECB* receiveEcbs[RECEIVE_ECB_COUNT];
    IPXHeader* receiveHeaders[RECEIVE_ECB_COUNT];
    BYTE* receiveBuffers[RECEIVE_ECB_COUNT];
    PendingSend pendingSends[MAX_PENDING_SENDS];
    char errorText[ERROR_TEXT_SIZE];
} IpxEndpoint;

extern NetIdentity netIdentity;
extern IpxEndpoint ipxEndpoint;
void ResetNetWareGlobals(void);

// Identity.
BOOL CheckNetWareLogin(HWND saverWindow);
DWORD ReadNetIdentity(LPSTR loginName, DWORD* connectionNumber);
// Takes this workstation's login as its login state now says (no question to the server);
// TRUE when it changed since the last call, and every sender verdict is forgotten then.
BOOL RefreshNetIdentity(void);
// The server answered that this desktop's login, trusted at start while it did not answer, is
// not there: the not-logged-on box (the saver goes on).
void OwnLoginRefused(void);
void EndNetWareUse(void);

// The IPX endpoint.
BOOL OpenIpxEndpoint(HWND saverWindow);
void CloseIpxEndpoint(void);
BOOL SendPeerPacket(const BYTE* destination, BYTE* payload, WORD length);
LRESULT IPXRNOTIFYWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT IPXSNOTIFYWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void IpxCompletionRoutine(DWORD ecbFarAddress);
void* AllocLockedBlock(DWORD size);
void FreeLockedBlock(void* block);
void* GatherFragments(ECB* ecb);
void FreeGatheredBlock(void* block);
// The socket number as IPX stores it: high byte first in memory.
WORD SocketHighLow(WORD socket);
