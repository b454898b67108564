// Checks that a reply or note comes from the connection it names, by asking this desktop's
// file server where that connection is and who is logged in on it. Answers are kept for a
// minute, so each desktop costs one round trip (the connection information brings the
// address along), not one per packet.
#include <cstring>

#include "netware/netware.h"
#include "protocol/protocol.h"

#define SENDER_CHECK_SLOTS 512
#define SENDER_CHECK_LIFETIME 60000

typedef struct tagSenderCheck {
    BOOL used;
    BOOL genuine;
    DWORD connectionNumber;
    BYTE sourceAddress[SOURCE_ADDRESS_SIZE];
    char loginName[PACKET_NAME_SIZE];
    DWORD checkTime;
} SenderCheck;

static SenderCheck senderChecks[SENDER_CHECK_SLOTS];
static int nextSenderSlot;

static SenderCheck* FindSenderCheck(const BYTE* sourceAddress, DWORD connectionNumber,
                                    LPCSTR loginName, DWORD now)
{
    SenderCheck* check;
    int i;

    for (i = 0; i < SENDER_CHECK_SLOTS; i++) {
        check = &senderChecks[i];
        if (!check->used)
            continue;
        if ((DWORD)(now - check->checkTime) > SENDER_CHECK_LIFETIME) {
            check->used = FALSE;
            continue;
        }
        if (check->connectionNumber == connectionNumber &&
            memcmp(check->sourceAddress, sourceAddress, SOURCE_ADDRESS_SIZE) == 0 &&
            lstrcmp(check->loginName, loginName) == 0)
            return check;
    }
    return NULL;
}

static BOOL AskFileServer(const BYTE* sourceAddress, DWORD connectionNumber, LPCSTR loginName)
{
    WORD serverConnection;
    BYTE network[4];
    BYTE node[6];
    WORD socket;
    char connectionName[LOGIN_NAME_SIZE];
    WORD objectType;
    DWORD objectID;
    BYTE loginTime[8];

    serverConnection = 0;
    if (GetConnectionID(netIdentity.fileServerName, &serverConnection) != 0)
        return FALSE;
    SetPreferredConnectionID(serverConnection);
    // Who is on the connection first: its answer brings the address along, so the address
    // question that follows costs no second round trip.
    connectionName[0] = '\0';
    if (GetConnectionInformation(connectionNumber, connectionName, &objectType, &objectID,
                                 loginTime) != 0)
        return FALSE;
    memset(network, 0, sizeof(network));
    memset(node, 0, sizeof(node));
    if (GetInternetAddress(connectionNumber, network, node, &socket) != 0)
        return FALSE;
    if (memcmp(network, sourceAddress, 4) != 0 || memcmp(node, sourceAddress + 4, 6) != 0)
        return FALSE;
    return connectionName[0] != '\0' && lstrcmpi(connectionName, loginName) == 0;
}

BOOL IsGenuineSender(const BYTE* sourceAddress, DWORD connectionNumber, LPCSTR loginName)
{
    SenderCheck* check;
    DWORD now;

    now = GetCurrentTime();
    check = FindSenderCheck(sourceAddress, connectionNumber, loginName, now);
    if (check != NULL)
        return check->genuine;

    check = &senderChecks[nextSenderSlot];
    nextSenderSlot = (nextSenderSlot + 1) % SENDER_CHECK_SLOTS;
    check->used = TRUE;
    check->genuine = AskFileServer(sourceAddress, connectionNumber, loginName);
    check->connectionNumber = connectionNumber;
    memcpy(check->sourceAddress, sourceAddress, SOURCE_ADDRESS_SIZE);
    lstrcpyn(check->loginName, loginName, sizeof(check->loginName));
    check->checkTime = now;
    return check->genuine;
}

void ForgetSenderChecks(void)
{
    memset(senderChecks, 0, sizeof(senderChecks));
    nextSenderSlot = 0;
}
