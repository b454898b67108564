// NWNETAPI: the workstation shell's connections to file servers and the questions a
// workstation asks its file server.
#pragma once

#include "win16/types.h"

WORD GetConnectionInformation(DWORD connectionNumber, char* objectName, WORD* objectType,
                              DWORD* objectID, BYTE* loginTime);                // ordinal 1309
DWORD GetConnectionNumber(void);                                                // ordinal 1310
WORD GetInternetAddress(DWORD connectionNumber, BYTE* networkNumber, BYTE* nodeAddress,
                        WORD* socketNumber);                                    // ordinal 1311
WORD GetFileServerName(WORD connectionID, char* fileServerName);                // ordinal 2129
WORD NWNetTerm(void);                                                           // ordinal 2404
WORD GetConnectionID(const char* fileServerName, WORD* connectionID);           // ordinal 2405
WORD IsWorkstationLoggedIn(void);                                               // ordinal 2410
void SetPreferredConnectionID(WORD connectionID);                               // ordinal 2417
