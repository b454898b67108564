// The peer protocol in action: network checks, their replies, and notes.
#include <cstdio>
#include <cstring>

#include "netware/netware.h"
#include "protocol/protocol.h"
#include "scene/scene.h"

char arrivedSenderLabel[ARRIVED_LABEL_SIZE];
char arrivedMessage[ARRIVED_MESSAGE_SIZE];

void ResetProtocolGlobals(void)
{
    arrivedSenderLabel[0] = '\0';
    arrivedMessage[0] = '\0';
    ForgetSenderChecks();
}

// "%47s" is the login name's buffer of LOGIN_NAME_SIZE less its terminating zero.
BOOL ParsePeerLabel(LPCSTR label, LPSTR name, DWORD* number)
{
    unsigned long value;

    if (sscanf(label, "%47s (%lu", name, &value) != 2 || value > 0xFFFFFFFFul)
        return FALSE;
    *number = (DWORD)value;
    return TRUE;
}

void CopyPacketText(LPSTR buffer, int bufferSize, const BYTE* field, int fieldSize)
{
    int length;

    length = 0;
    while (length < fieldSize && length < bufferSize - 1 && field[length] != 0)
        length++;
    memcpy(buffer, field, (size_t)length);
    buffer[length] = '\0';
}

static WORD ReadWord(const BYTE* p)
{
    return (WORD)(p[0] | (p[1] << 8));
}

static DWORD ReadDword(const BYTE* p)
{
    return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24);
}

static void WriteWord(BYTE* p, WORD value)
{
    p[0] = LOBYTE(value);
    p[1] = HIBYTE(value);
}

static void WriteDword(BYTE* p, DWORD value)
{
    p[0] = (BYTE)value;
    p[1] = (BYTE)(value >> 8);
    p[2] = (BYTE)(value >> 16);
    p[3] = (BYTE)(value >> 24);
}

void CheckNetwork(void)
{
    BYTE* packet;

    // A workstation logged in anew under the running saver goes on as its new self.
    if (RefreshNetIdentity()) {
        wsprintf(desktopTable.ownLabel, PEER_LABEL_FORMAT, (LPSTR)netIdentity.loginName,
                 netIdentity.connectionNumber);
        LowercaseLetters(desktopTable.ownLabel);
    }
    ConfirmOwnLogin(FALSE);
    packet = (BYTE*)AllocLockedBlock(PEER_PACKET_SIZE);
    if (packet == NULL)
        return;
    WriteWord(packet + PACKET_TYPE_OFFSET, PACKET_QUERY);
    lstrcpyn((LPSTR)packet + PACKET_NAME_OFFSET, netIdentity.fileServerName, PACKET_NAME_SIZE);
    SendMessage(ipxEndpoint.PeerList, LB_RESETCONTENT, 0, 0);
    SendPeerPacket(NULL, packet, PEER_PACKET_SIZE);
    FreeLockedBlock(packet);
}

void AcceptReply(LPCSTR label)
{
    char copy[LABEL_SIZE];

    lstrcpyn(copy, label, sizeof(copy));
    if (SendMessage(ipxEndpoint.PeerList, LB_FINDSTRINGEXACT, (WPARAM)-1,
                    (LPARAM)FarAddress(copy)) != LB_ERR)
        return;
    SendMessage(ipxEndpoint.PeerList, LB_ADDSTRING, 0, (LPARAM)FarAddress(copy));
}

void DeliverNote(LPCSTR label, LPCSTR message)
{
    if (activeSaverWindow == 0)
        return;
    lstrcpyn(arrivedSenderLabel, label, sizeof(arrivedSenderLabel));
    lstrcpyn(arrivedMessage, message, sizeof(arrivedMessage));
    SendMessage(activeSaverWindow, WM_NOTEARRIVED, 0, 0);
}

static void HandleReply(const BYTE* packet, const BYTE* sourceAddress)
{
    char name[PACKET_NAME_SIZE];
    char label[LABEL_SIZE];
    char formatted[1024];
    DWORD number;

    CopyPacketText(name, sizeof(name), packet + PACKET_NAME_OFFSET, PACKET_NAME_SIZE);
    number = ReadDword(packet + PACKET_NUMBER_OFFSET);
    // A label longer than 67 characters is cut at the bound.
    wsprintf(formatted, PEER_LABEL_FORMAT, (LPSTR)name, number);
    lstrcpyn(label, formatted, sizeof(label));
    if (SendMessage(ipxEndpoint.PeerList, LB_FINDSTRINGEXACT, (WPARAM)-1,
                    (LPARAM)FarAddress(label)) != LB_ERR)
        return;
    // The reply names a desktop that the receiver would otherwise take on trust: it counts
    // only when the file server confirms that the connection is at the reply's source (at
    // once for a desktop confirmed before, else when the answer comes).
    if (CheckSender(sourceAddress, number, name, label, NULL) == SENDER_GENUINE)
        AcceptReply(label);
}

// The sender label of a note is "name (number)"; it must name the connection that sent it.
static void HandleNote(const BYTE* packet, const BYTE* sourceAddress)
{
    char label[PACKET_NAME_SIZE];
    char message[ARRIVED_MESSAGE_SIZE];
    char name[LOGIN_NAME_SIZE];
    DWORD number;

    if (activeSaverWindow == 0)
        return;
    CopyPacketText(label, sizeof(label), packet + PACKET_NAME_OFFSET, PACKET_NAME_SIZE);
    if (!ParsePeerLabel(label, name, &number))
        return;
    CopyPacketText(message, sizeof(message), packet + PACKET_MESSAGE_OFFSET, PACKET_MESSAGE_SIZE);
    if (CheckSender(sourceAddress, number, name, label, message) == SENDER_GENUINE)
        DeliverNote(label, message);
}

void HandlePeerPacket(const BYTE* packet, const BYTE* sourceAddress)
{
    char serverName[PACKET_NAME_SIZE];

    if (memcmp(packet, PEER_SIGNATURE, sizeof(PEER_SIGNATURE)) != 0)
        return;
    switch (ReadWord(packet + PACKET_TYPE_OFFSET)) {
    case PACKET_QUERY:
        CopyPacketText(serverName, sizeof(serverName), packet + PACKET_NAME_OFFSET,
                       PACKET_NAME_SIZE);
        if (lstrcmpi(serverName, netIdentity.fileServerName) == 0)
            SendReply(sourceAddress);
        break;
    case PACKET_REPLY:
        HandleReply(packet, sourceAddress);
        break;
    case PACKET_NOTE:
        HandleNote(packet, sourceAddress);
        break;
    }
}

void SendReply(const BYTE* address)
{
    BYTE* packet;

    packet = (BYTE*)AllocLockedBlock(PEER_PACKET_SIZE);
    if (packet == NULL)
        return;
    WriteWord(packet + PACKET_TYPE_OFFSET, PACKET_REPLY);
    lstrcpyn((LPSTR)packet + PACKET_NAME_OFFSET, netIdentity.loginName, PACKET_NAME_SIZE);
    WriteDword(packet + PACKET_NUMBER_OFFSET, netIdentity.connectionNumber);
    SendPeerPacket(address, packet, PEER_PACKET_SIZE);
    FreeLockedBlock(packet);
}

void SendNote(HGLOBAL targetLabel, LPCSTR message)
{
    BYTE* packet;
    LPSTR text;
    char label[LABEL_SIZE];
    char name[LOGIN_NAME_SIZE];
    char ownLabel[1024];
    DWORD number;
    BYTE address[12];

    packet = (BYTE*)AllocLockedBlock(PEER_PACKET_SIZE);
    if (packet == NULL)
        return;
    WriteWord(packet + PACKET_TYPE_OFFSET, PACKET_NOTE);
    wsprintf(ownLabel, PEER_LABEL_FORMAT, (LPSTR)netIdentity.loginName,
             netIdentity.connectionNumber);
    lstrcpyn((LPSTR)packet + PACKET_NAME_OFFSET, ownLabel, PACKET_NAME_SIZE);
    lstrcpyn((LPSTR)packet + PACKET_MESSAGE_OFFSET, message, PACKET_MESSAGE_SIZE);

    text = targetLabel != 0 ? (LPSTR)GlobalLock(targetLabel) : NULL;
    if (text == NULL) {
        FreeLockedBlock(packet);
        return;
    }
    lstrcpyn(label, text, sizeof(label));
    GlobalUnlock(targetLabel);
    if (!ParsePeerLabel(label, name, &number)) {
        FreeLockedBlock(packet);
        return;
    }
    // Only to where the file server confirmed that desktop: a connection number that has
    // changed hands since gets no note meant for its former holder.
    if (FindSenderAddress(number, name, address))
        SendPeerPacket(address, packet, PEER_PACKET_SIZE);
    FreeLockedBlock(packet);
}
