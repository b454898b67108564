// Who this desktop is on the NetWare network: the file server it is logged in to, its
// internetwork address, connection number and login name; and the address of any other
// connection of that file server.
#include <cstring>

#include "netware/netware.h"
#include "settings/settings.h"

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

void ResolvePeerAddress(WORD connectionNumber, BYTE* address)
{
    WORD serverConnection;
    WORD socket;

    serverConnection = 0;
    GetConnectionID(netIdentity.fileServerName, &serverConnection);
    SetPreferredConnectionID(serverConnection);
    memset(address, 0, 12);
    GetInternetAddress((DWORD)connectionNumber, address, address + 4, &socket);
}

void EndNetWareUse(void)
{
    NWNetTerm();
}
