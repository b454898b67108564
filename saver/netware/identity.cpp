// Who this desktop is on the NetWare network: the file server it is logged in to, its
// internetwork address, connection number and login name, read at start and read again when
// the workstation logs in anew.
#include <cstring>

#include "netware/netware.h"
#include "protocol/protocol.h"
#include "settings/settings.h"
#include "port_additions.h"

#define NOT_LOGGED_IN_TEXT "You must be logged on to a file server to use Driftwhorl!"

NetIdentity netIdentity;

BOOL CheckNetWareLogin(HWND saverWindow)
{
    if (IsWorkstationLoggedIn() == 0) {
        MessageBox(saverWindow, NOT_LOGGED_IN_TEXT, PRODUCT_NAME, MB_OK | MB_ICONEXCLAMATION);
        return FALSE;
    }
    GetFileServerName(0, netIdentity.fileServerName);
    return TRUE;
}

DWORD ReadNetIdentity(LPSTR loginName, DWORD* connectionNumber)
{
    WORD objectType;
    DWORD objectID;
    BYTE loginTime[8];

    IPXGetInternetworkAddress(ipxEndpoint.ipxTaskId, netIdentity.internetAddress);
    netIdentity.connectionNumber = GetConnectionNumber();
    GetConnectionInformation(netIdentity.connectionNumber, netIdentity.loginName, &objectType,
                             &objectID, loginTime);
    lstrcpyn(loginName, netIdentity.loginName, LOGIN_NAME_SIZE);
    *connectionNumber = netIdentity.connectionNumber;
    return netIdentity.connectionNumber;
}

BOOL RefreshNetIdentity(void)
{
    char loginName[LOGIN_NAME_SIZE];
    char serverName[SERVER_NAME_SIZE];
    DWORD connectionNumber;

    // Logged out: the saver goes on as what it was.
    connectionNumber = GetConnectionNumber();
    if (connectionNumber == 0 || GetShellLoginName(loginName) != 0 ||
        GetFileServerName(0, serverName) != 0)
        return FALSE;
    if (connectionNumber == netIdentity.connectionNumber &&
        lstrcmp(loginName, netIdentity.loginName) == 0 &&
        lstrcmpi(serverName, netIdentity.fileServerName) == 0)
        return FALSE;
    netIdentity.connectionNumber = connectionNumber;
    lstrcpyn(netIdentity.loginName, loginName, sizeof(netIdentity.loginName));
    lstrcpyn(netIdentity.fileServerName, serverName, sizeof(netIdentity.fileServerName));
    ForgetSenderChecks();
    return TRUE;
}

void EndNetWareUse(void)
{
    NWNetTerm();
}
