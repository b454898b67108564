// The one packet format desktops exchange, discovery of peers, and delivery of notes.
#pragma once

#include "nwnetapi.h"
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
void ResetProtocolGlobals(void);

void CheckNetwork(void);
void HandlePeerPacket(const BYTE* packet, const BYTE* sourceAddress);
void SendReply(const BYTE* address);
void SendNote(HGLOBAL targetLabel, LPCSTR message);

// Copies a text field of a received packet: at most fieldSize bytes are read and at most
// bufferSize - 1 characters are written, always followed by a zero.
void CopyPacketText(LPSTR buffer, int bufferSize, const BYTE* field, int fieldSize);

// Reads a label made with PEER_LABEL_FORMAT: the login name (its first LOGIN_NAME_SIZE - 1
// characters, into a buffer of LOGIN_NAME_SIZE) and a connection number that fits 32 bits.
// FALSE when the label is not of that form.
BOOL ParsePeerLabel(LPCSTR label, LPSTR name, DWORD* number);

// The sender check's answer to the receive notification window.
#define WM_SENDERCHECKED (WM_USER + 4)

#define SENDER_GENUINE 1   // confirmed, or a reply from a desktop the server did not answer for
#define SENDER_REFUSED 2
#define SENDER_WAITING 3     // asked; the reply or note is held until the answer comes
#define SENDER_UNCHECKED 4   // cannot be asked right now; dropped (it comes again)

// Whether the file server confirms that connection `connectionNumber` belongs to the
// workstation at `sourceAddress` (network and node) and is logged in as `loginName`. Never
// waits: with SENDER_WAITING the reply (heldLabel, no message) or note (heldLabel and
// heldMessage) is held and handed to AcceptReply or DeliverNote once the server confirms.
int CheckSender(const BYTE* sourceAddress, DWORD connectionNumber, LPCSTR loginName,
                LPCSTR heldLabel, LPCSTR heldMessage);
// Takes the answer to a question that CheckSender asked (WM_SENDERCHECKED's parameters).
void SenderCheckAnswered(WORD completionCode, LPARAM farAddress);
// Where a confirmed desktop (or this one) is: network, node and socket 0. FALSE for a desktop
// not confirmed, whose address is not sent to.
BOOL FindSenderAddress(DWORD connectionNumber, LPCSTR loginName, BYTE* address);
// Asks the server about this desktop's own connection in the background when `needed` (the
// server did not answer for it at start) or when an earlier such question is still without a
// real answer; a refusal shows the not-logged-on box (OwnLoginRefused). Called at start and at every check.
void ConfirmOwnLogin(BOOL needed);
// Forgets every verdict (this workstation's login changed); questions already out are ignored
// when they come back.
void ForgetSenderChecks(void);
// Forgets everything, questions included: only once the shell has ended its use (NWNetTerm).
void EndSenderChecks(void);

// What a confirmed sender's held reply and note become.
void AcceptReply(LPCSTR label);
void DeliverNote(LPCSTR label, LPCSTR message);
