// NWNETAPI: the workstation shell's connections to file servers and the questions a
// workstation asks its file server.
#pragma once

#include "win16/types.h"

// Results. 0 is success; the saver examines only IsWorkstationLoggedIn's.
#define NWNET_SUCCESS 0x0000
#define NWNET_INVALID_CONNECTION 0x8801       // the connection identifier is not in use
#define NWNET_NO_CONNECTION_TO_SERVER 0x880F  // not logged in (to that server)
#define NWNET_NO_RESPONSE 0x8810              // the file server did not answer in time
#define NWNET_NO_SUCH_CONNECTION 0x89FD       // the server has no connection of that number
#define NWNET_REQUEST_QUEUE_FULL 0x8812       // too many asynchronous questions waiting already
// GetConnectionInformation's object type of a user.
#define NWNET_OT_USER 0x0001

WORD GetConnectionInformation(DWORD connectionNumber, char* objectName, WORD* objectType, DWORD* objectID,
                              BYTE* loginTime);  // ordinal 1309
DWORD GetConnectionNumber(void);                 // ordinal 1310
WORD GetInternetAddress(DWORD connectionNumber, BYTE* networkNumber, BYTE* nodeAddress,
                        WORD* socketNumber);                           // ordinal 1311
WORD GetFileServerName(WORD connectionID, char* fileServerName);       // ordinal 2129
WORD NWNetTerm(void);                                                  // ordinal 2404
WORD GetConnectionID(const char* fileServerName, WORD* connectionID);  // ordinal 2405
WORD IsWorkstationLoggedIn(void);                                      // ordinal 2410
void SetPreferredConnectionID(WORD connectionID);                      // ordinal 2417
