// The one packet format desktops exchange, discovery of peers, and delivery of notes.
#pragma once

#include "win16.h"

#define PEER_PACKET_SIZE 111
#define PEER_SIGNATURE "DW"
#define PACKET_QUERY 0
#define PACKET_REPLY 1
#define PACKET_NOTE 2
#define PACKET_TYPE_OFFSET 4
#define PACKET_NUMBER_OFFSET 6
#define PACKET_NAME_OFFSET 10
#define PACKET_NAME_SIZE 68
#define PACKET_MESSAGE_OFFSET 78
#define PACKET_MESSAGE_SIZE 33
#define PEER_LABEL_FORMAT "%s (%lu)"
#define ARRIVED_LABEL_SIZE 48
#define ARRIVED_MESSAGE_SIZE 33
#define SOURCE_ADDRESS_SIZE 10

extern char arrivedSenderLabel[ARRIVED_LABEL_SIZE];
extern char arrivedMessage[ARRIVED_MESSAGE_SIZE];

void CheckNetwork(void);
void HandlePeerPacket(const BYTE* packet, const BYTE* sourceAddress);
void SendReply(const BYTE* address);
void SendNote(HGLOBAL targetLabel, LPCSTR message);

// Copies a text field of a received packet: at most fieldSize bytes are read and at most
// bufferSize - 1 characters are written, always followed by a zero.
void CopyPacketText(LPSTR buffer, int bufferSize, const BYTE* field, int fieldSize);

// Whether the file server confirms that connection `connectionNumber` belongs to the
// workstation at `sourceAddress` (network and node) and is logged in as `loginName`.
// Answers are kept for a while, so a desktop costs one round trip, not one per packet.
BOOL IsGenuineSender(const BYTE* sourceAddress, DWORD connectionNumber, LPCSTR loginName);
void ForgetSenderChecks(void);
