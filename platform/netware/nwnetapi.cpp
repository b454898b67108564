// The NWNETAPI calls, each handed to the workstation shell.
#include "nwnetapi.h"

#include "platform/netware/internal/workstation_shell.h"
#include "port_additions.h"

using dw::netware::WorkstationShell;

// Waits for the server's answer on the calling thread; a null pointer skips that output.
WORD GetConnectionInformation(DWORD connectionNumber, char* objectName, WORD* objectType, DWORD* objectID,
                              BYTE* loginTime) {
    return WorkstationShell::Instance().connectionInformation(connectionNumber, objectName, objectType, objectID,
                                                              loginTime);
}

// Read from the login state without asking the server; 0 when there is none.
DWORD GetConnectionNumber(void) { return WorkstationShell::Instance().connectionNumber(); }

WORD GetInternetAddress(DWORD connectionNumber, BYTE* networkNumber, BYTE* nodeAddress, WORD* socketNumber) {
    return WorkstationShell::Instance().internetAddress(connectionNumber, networkNumber, nodeAddress, socketNumber);
}

WORD GetFileServerName(WORD connectionID, char* fileServerName) {
    return WorkstationShell::Instance().fileServerName(connectionID, fileServerName);
}

WORD NWNetTerm(void) { return WorkstationShell::Instance().terminate(); }

WORD GetConnectionID(const char* fileServerName, WORD* connectionID) {
    return WorkstationShell::Instance().connectionId(fileServerName, connectionID);
}

// Also 1 when the server gives no answer, so it does not prove that the server can be reached.
WORD IsWorkstationLoggedIn(void) { return WorkstationShell::Instance().loggedIn(); }

// Nothing is checked here: an identifier other than 0 or 1 shows up later, as
// NWNET_INVALID_CONNECTION from the information and address calls.
void SetPreferredConnectionID(WORD connectionID) { WorkstationShell::Instance().setPreferred(connectionID); }

// Success means only that the question is queued; the block must stay valid until its answer is
// posted or NWNetTerm returns.
WORD PostConnectionInformation(NWCONNINFOREQUEST* request) {
    return WorkstationShell::Instance().postConnectionInformation(request);
}

WORD GetShellLoginName(char* loginName) { return WorkstationShell::Instance().loginName(loginName); }
