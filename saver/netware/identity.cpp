// Who this desktop is on the NetWare network: the file server it is logged in to, its
// internetwork address, connection number and login name, read at start and read again when
// the workstation logs in anew.
#include <cstring>

#include "netware/netware.h"
#include "protocol/protocol.h"
#include "scene/scene.h"
#include "settings/settings.h"
#include "port_additions.h"

#define NOT_LOGGED_IN_TEXT "You must be logged on to a file server to use Driftwhorl!"

NetIdentity netIdentity;

// The shell's login test says 0 only when there is no login or the server answered that the
// connection is gone; a server that does not answer leaves the login trusted (confirmed later
// in the background, ReadNetIdentity).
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
    // A server that does not answer now is no verdict: the login name is the login state's,
    // and the server is asked again in the background until it answers.
    if (GetConnectionInformation(netIdentity.connectionNumber, netIdentity.loginName, &objectType,
                                 &objectID, loginTime) != NWNET_SUCCESS) {
        if (GetShellLoginName(netIdentity.loginName) != 0)
            netIdentity.loginName[0] = '\0';
        ConfirmOwnLogin(TRUE);
    }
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

// The box a start would have shown. The saver goes on, as it does when a login ends under it:
// ending it here would pass by the password, on the word of a datagram.
void OwnLoginRefused(void)
{
    if (activeSaverWindow == 0)
        return;
    MessageBox(activeSaverWindow, NOT_LOGGED_IN_TEXT, PRODUCT_NAME, MB_OK | MB_ICONEXCLAMATION);
}

void EndNetWareUse(void)
{
    NWNetTerm();
}
