// The saver's one IPX socket: a pool of 32 receives that are always listening, the completion
// routine that only posts to a hidden notification window, the send path, and teardown of
// whatever was opened.
#include <cstring>

#include "netware/netware.h"
#include "protocol/protocol.h"
#include "settings/settings.h"

#define RECEIVE_NOTIFY_CLASS "IPXRNotify"
#define SEND_NOTIFY_CLASS "IPXSNotify"
#define IPX_MAX_ECBS 33
#define IPX_SOCKET_TYPE 0xFF
#define FRAGMENT_COUNT 2

IpxEndpoint ipxEndpoint;

void ResetNetWareGlobals(void)
{
    memset(&ipxEndpoint, 0, sizeof(ipxEndpoint));
    memset(&netIdentity, 0, sizeof(netIdentity));
}

static void ShowFailureBox(HWND owner)
{
    MessageBox(owner, ipxEndpoint.errorText, PRODUCT_NAME, MB_OK | MB_ICONEXCLAMATION);
}

static BOOL RegisterNotifyClass(LPCSTR className, WNDPROC procedure)
{
    WNDCLASS wc;

    memset(&wc, 0, sizeof(wc));
    wc.style = 0;
    wc.lpfnWndProc = procedure;
    wc.hInstance = ipxEndpoint.instance;
    wc.lpszClassName = className;
    return RegisterClass(&wc) != 0;
}

static HWND CreateNotifyWindow(LPCSTR className, HWND owner)
{
    return CreateWindow(className, "", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, owner, 0,
                        ipxEndpoint.instance, NULL);
}

static void SetEcbNotifyWindow(ECB* ecb, HWND window)
{
    WORD handle;

    handle = window;
    memcpy((BYTE*)ecb + ECB_HANDLE_OFFSET(ecb->fragmentCount), &handle, sizeof(handle));
}

static void PrepareReceiveEcb(int entry)
{
    ECB* ecb;
    IPXHeader* header;

    ecb = ipxEndpoint.receiveEcbs[entry];
    header = ipxEndpoint.receiveHeaders[entry];
    memset(header, 0, IPX_HEADER_SIZE);
    header->packetType = IPX_PACKET_TYPE;
    memset(ecb, 0, ECB_SIZE);
    ecb->ESRAddress = ipxEndpoint.completionInstance;
    ecb->socketNumber = SocketHighLow(SAVER_SOCKET);
    ecb->fragmentCount = FRAGMENT_COUNT;
    ecb->fragmentDescriptor[0].address = FarAddress(header);
    ecb->fragmentDescriptor[0].size = IPX_HEADER_SIZE;
    ecb->fragmentDescriptor[1].address = FarAddress(ipxEndpoint.receiveBuffers[entry]);
    ecb->fragmentDescriptor[1].size = RECEIVE_BUFFER_SIZE;
    SetEcbNotifyWindow(ecb, ipxEndpoint.receiveNotifyWindow);
}

static void ReleaseReceiveEntries(int last)
{
    int i;

    for (i = 0; i <= last; i++) {
        FreeLockedBlock(ipxEndpoint.receiveEcbs[i]);
        FreeLockedBlock(ipxEndpoint.receiveHeaders[i]);
        FreeLockedBlock(ipxEndpoint.receiveBuffers[i]);
        ipxEndpoint.receiveEcbs[i] = NULL;
        ipxEndpoint.receiveHeaders[i] = NULL;
        ipxEndpoint.receiveBuffers[i] = NULL;
    }
}

static void EndIpxUse(void)
{
    if (ipxEndpoint.ipxInitialized) {
        IPXSPXDeinit(ipxEndpoint.ipxTaskId);
        ipxEndpoint.ipxInitialized = FALSE;
    }
}

BOOL OpenIpxEndpoint(HWND saverWindow)
{
    WORD socket;
    int result;
    int i;

    ipxEndpoint.instance = (HINSTANCE)GetWindowWord(saverWindow, GWW_HINSTANCE);
    if (!RegisterNotifyClass(RECEIVE_NOTIFY_CLASS, IPXRNOTIFYWNDPROC))
        return FALSE;
    if (!RegisterNotifyClass(SEND_NOTIFY_CLASS, IPXSNOTIFYWNDPROC))
        return FALSE;
    ipxEndpoint.receiveNotifyWindow = CreateNotifyWindow(RECEIVE_NOTIFY_CLASS, saverWindow);
    if (ipxEndpoint.receiveNotifyWindow == 0)
        return FALSE;
    ipxEndpoint.sendNotifyWindow = CreateNotifyWindow(SEND_NOTIFY_CLASS, saverWindow);
    if (ipxEndpoint.sendNotifyWindow == 0)
        return FALSE;
    ipxEndpoint.PeerList = CreateWindow("ListBox", NULL, WS_CHILD, 0, 0, 0, 0, saverWindow, 0,
                                        ipxEndpoint.instance, NULL);
    if (ipxEndpoint.PeerList == 0)
        return FALSE;

    ipxEndpoint.ipxTaskId = 0;
    result = IPXInitialize(&ipxEndpoint.ipxTaskId, IPX_MAX_ECBS, 0);
    if (result != 0 && result != IPX_ALREADY_INITIALIZED) {
        wsprintf(ipxEndpoint.errorText, "IPXInitialize failure: %x", (unsigned)(WORD)result);
        ShowFailureBox(saverWindow);
        return FALSE;
    }
    ipxEndpoint.ipxInitialized = TRUE;

    ipxEndpoint.completionInstance =
        MakeProcInstance((PROC)IpxCompletionRoutine, ipxEndpoint.instance);
    if (GetWinFlags() & WF_ENHANCED)
        GlobalPageLock(SELECTOROF(ipxEndpoint.completionInstance));

    socket = SocketHighLow(SAVER_SOCKET);
    result = IPXOpenSocket(ipxEndpoint.ipxTaskId, &socket, IPX_SOCKET_TYPE);
    if (result != 0) {
        EndIpxUse();
        wsprintf(ipxEndpoint.errorText, "IPXOpenSocket failure: %x", (unsigned)(WORD)result);
        ShowFailureBox(saverWindow);
        return FALSE;
    }
    ipxEndpoint.socketOpen = TRUE;

    for (i = 0; i < RECEIVE_ECB_COUNT; i++) {
        ipxEndpoint.receiveEcbs[i] = (ECB*)AllocLockedBlock(ECB_SIZE);
        ipxEndpoint.receiveHeaders[i] = (IPXHeader*)AllocLockedBlock(IPX_HEADER_SIZE);
        ipxEndpoint.receiveBuffers[i] = (BYTE*)AllocLockedBlock(RECEIVE_BUFFER_SIZE);
        if (ipxEndpoint.receiveEcbs[i] == NULL || ipxEndpoint.receiveHeaders[i] == NULL ||
            ipxEndpoint.receiveBuffers[i] == NULL) {
            ReleaseReceiveEntries(i);
            // Ending the IPX use closes the socket with it.
            EndIpxUse();
            ipxEndpoint.socketOpen = FALSE;
            lstrcpy(ipxEndpoint.errorText, "Memory allocation failure");
            ShowFailureBox(saverWindow);
            return FALSE;
        }
    }

    for (i = 0; i < RECEIVE_ECB_COUNT; i++) {
        PrepareReceiveEcb(i);
        IPXListenForPacket(ipxEndpoint.ipxTaskId, ipxEndpoint.receiveEcbs[i]);
    }
    return TRUE;
}

// Interrupt time: reads the notification window from the ECB and posts it the ECB's address.
// It touches no variable of the program and calls nothing but IsWindow and PostMessage.
void IpxCompletionRoutine(DWORD ecbFarAddress)
{
    ECB* ecb;
    WORD handle;

    ecb = (ECB*)FarPointer(ecbFarAddress);
    if (ecb == NULL || ecb->fragmentCount > 4)
        return;
    memcpy(&handle, (BYTE*)ecb + ECB_HANDLE_OFFSET(ecb->fragmentCount), sizeof(handle));
    if (IsWindow((HWND)handle))
        PostMessage((HWND)handle, WM_IPXDONE, 0, (LPARAM)ecbFarAddress);
}

static int ReceiveEntryOf(ECB* ecb)
{
    int i;

    for (i = 0; i < RECEIVE_ECB_COUNT; i++) {
        if (ipxEndpoint.receiveEcbs[i] == ecb)
            return i;
    }
    return -1;
}

static void HandleReceiveCompletion(ECB* ecb)
{
    BYTE* block;
    int entry;

    entry = ReceiveEntryOf(ecb);
    if (entry < 0)
        return;
    // A cancelled receive is being taken out of service by the teardown.
    if (ecb->completionCode == IPX_CANCELLED)
        return;
    if (ecb->completionCode == 0) {
        block = (BYTE*)GatherFragments(ecb);
        if (block != NULL) {
            HandlePeerPacket(block + IPX_HEADER_SIZE, block + IPX_SOURCE_ADDRESS_OFFSET);
            FreeGatheredBlock(block);
        }
    }
    // Any other completion code drops the packet but keeps the receive in service, so that a
    // burst of bad packets cannot leave the desktop deaf. The buffer is cleared so that no byte
    // of an earlier packet shows up behind a shorter one.
    memset(ipxEndpoint.receiveBuffers[entry], 0, RECEIVE_BUFFER_SIZE);
    ecb->fragmentDescriptor[1].size = RECEIVE_BUFFER_SIZE;
    IPXListenForPacket(ipxEndpoint.ipxTaskId, ecb);
}

LRESULT IPXRNOTIFYWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ECB* ecb;

    if (message == WM_SENDERCHECKED) {
        SenderCheckAnswered((WORD)wParam, lParam);
        return 0;
    }
    if (message != WM_IPXDONE)
        return DefWindowProc(hwnd, message, wParam, lParam);
    ecb = (ECB*)FarPointer((DWORD)lParam);
    if (ecb != NULL)
        HandleReceiveCompletion(ecb);
    return 0;
}

static void ReleasePendingSend(PendingSend* send)
{
    FreeLockedBlock(send->header);
    FreeLockedBlock(send->ecb);
    FreeLockedBlock(send->payload);
    send->ecb = NULL;
    send->header = NULL;
    send->payload = NULL;
}

LRESULT IPXSNOTIFYWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ECB* ecb;
    int i;

    if (message != WM_IPXDONE)
        return DefWindowProc(hwnd, message, wParam, lParam);
    ecb = (ECB*)FarPointer((DWORD)lParam);
    // A send is released whatever its completion code: a failed send is over just as well.
    for (i = 0; i < MAX_PENDING_SENDS; i++) {
        if (ecb != NULL && ipxEndpoint.pendingSends[i].ecb == ecb) {
            ReleasePendingSend(&ipxEndpoint.pendingSends[i]);
            break;
        }
    }
    return 0;
}

static PendingSend* FreePendingSlot(void)
{
    int i;

    for (i = 0; i < MAX_PENDING_SENDS; i++) {
        if (ipxEndpoint.pendingSends[i].ecb == NULL)
            return &ipxEndpoint.pendingSends[i];
    }
    return NULL;
}

static BOOL IsNullNode(const BYTE* node)
{
    int i;

    for (i = 0; i < 6; i++) {
        if (node[i] != 0)
            return FALSE;
    }
    return TRUE;
}

BOOL SendPeerPacket(const BYTE* destination, BYTE* payload, WORD length)
{
    PendingSend* send;
    ECB* ecb;
    IPXHeader* header;
    BYTE* copy;
    int transportTime;

    memcpy(payload, PEER_SIGNATURE, sizeof(PEER_SIGNATURE));
    // A directed send to node 0 (an address query that failed) has nowhere to go.
    if (destination != NULL && IsNullNode(destination + 4))
        return FALSE;
    send = FreePendingSlot();
    if (send == NULL)
        return FALSE;
    ecb = (ECB*)AllocLockedBlock(ECB_SIZE);
    if (ecb == NULL)
        return FALSE;
    header = (IPXHeader*)AllocLockedBlock(IPX_HEADER_SIZE);
    if (header == NULL) {
        FreeLockedBlock(ecb);
        return FALSE;
    }
    // The transport reads the payload until the send completes, while the caller releases
    // its own block as soon as this returns: the send keeps a copy of its own.
    copy = (BYTE*)AllocLockedBlock(length);
    if (copy == NULL) {
        FreeLockedBlock(header);
        FreeLockedBlock(ecb);
        return FALSE;
    }
    memcpy(copy, payload, length);

    header->packetType = IPX_PACKET_TYPE;
    if (destination == NULL) {
        memcpy(header->destNetwork, netIdentity.internetAddress, 4);
        memset(header->destNode, 0xFF, 6);
        memset(ecb->immediateAddress, 0xFF, 6);
    } else {
        memcpy(header->destNetwork, destination, 10);
        IPXGetLocalTarget(ipxEndpoint.ipxTaskId, header->destNetwork, ecb->immediateAddress,
                          &transportTime);
    }
    ecb->ESRAddress = ipxEndpoint.completionInstance;
    header->destSocket = SocketHighLow(SAVER_SOCKET);
    ecb->socketNumber = SocketHighLow(SAVER_SOCKET);
    ecb->fragmentCount = FRAGMENT_COUNT;
    ecb->fragmentDescriptor[0].address = FarAddress(header);
    ecb->fragmentDescriptor[0].size = IPX_HEADER_SIZE;
    ecb->fragmentDescriptor[1].address = FarAddress(copy);
    ecb->fragmentDescriptor[1].size = length;
    SetEcbNotifyWindow(ecb, ipxEndpoint.sendNotifyWindow);

    send->ecb = ecb;
    send->header = header;
    send->payload = copy;
    IPXSendPacket(ipxEndpoint.ipxTaskId, ecb);
    return TRUE;
}

void CloseIpxEndpoint(void)
{
    int i;

    if (ipxEndpoint.ipxInitialized) {
        for (i = 0; i < RECEIVE_ECB_COUNT; i++) {
            if (ipxEndpoint.receiveEcbs[i] != NULL)
                IPXCancelEvent(ipxEndpoint.ipxTaskId, ipxEndpoint.receiveEcbs[i]);
        }
    }
    ReleaseReceiveEntries(RECEIVE_ECB_COUNT - 1);
    if (ipxEndpoint.socketOpen) {
        IPXCloseSocket(ipxEndpoint.ipxTaskId, SocketHighLow(SAVER_SOCKET));
        ipxEndpoint.socketOpen = FALSE;
    }
    // Once the IPX use has ended no send can complete any more, so the sends that did not
    // report back and the completion routine's instance can go.
    EndIpxUse();
    for (i = 0; i < MAX_PENDING_SENDS; i++) {
        if (ipxEndpoint.pendingSends[i].ecb != NULL)
            ReleasePendingSend(&ipxEndpoint.pendingSends[i]);
    }
    if (ipxEndpoint.receiveNotifyWindow != 0) {
        DestroyWindow(ipxEndpoint.receiveNotifyWindow);
        ipxEndpoint.receiveNotifyWindow = 0;
    }
    if (ipxEndpoint.sendNotifyWindow != 0) {
        DestroyWindow(ipxEndpoint.sendNotifyWindow);
        ipxEndpoint.sendNotifyWindow = 0;
    }
    if (ipxEndpoint.completionInstance != 0) {
        if (GetWinFlags() & WF_ENHANCED)
            GlobalPageUnlock(SELECTOROF(ipxEndpoint.completionInstance));
        FreeProcInstance(ipxEndpoint.completionInstance);
        ipxEndpoint.completionInstance = 0;
    }
    EndNetWareUse();
    // The shell posts no answer any more: the sender checks' questions can go.
    EndSenderChecks();
}
