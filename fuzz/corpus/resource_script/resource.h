/* Resource ids of the Driftwhorl screen saver, shared by the resource script. */
#ifndef DRIFTWHORL_RESOURCE_H
#define DRIFTWHORL_RESOURCE_H

/* Icons */
#define IDI_DRIFTWHORL          100

/* Strings */
#define IDS_PWPROTECTED         1000
#define IDS_CONTROLINI          1001
#define IDS_SCREENSAVER         1002
#define IDS_PASSWORD            1003
#define IDS_NOMATCH             1004
#define IDS_CHANGEPASSWORD      1005
#define IDS_BADOLDPASSWORD      1006
#define IDS_SECTION             1007
#define IDS_NOHELPMEMORY        1008
#define IDS_HELPFILE            1009

/* Dialogs */
#define DLG_CHANGEPASSWORD      2000
#define DLG_GETPASSWORD         2001
#define DLG_INVALIDPASSWORD     2002
#define DLG_SETUP               2003

/* The 3-D kit's check box and radio button pictures */
#define IDB_CHECKKIT            26567

/* Password dialogs */
#define IDC_OLDLABEL            100
#define IDC_NEWLABEL            101
#define IDC_RETYPELABEL         102
#define IDC_PROMPTLABEL         103
#define IDC_OLDPASSWORD         104
#define IDC_NEWPASSWORD         105
#define IDC_RETYPEPASSWORD      106
#define IDC_PASSWORD            107
#define IDC_ICON                108
#define IDC_HELP                109

/* Setup dialog */
#define IDC_PWPROTECTED         100
#define IDC_SETPASSWORD         101
#define IDC_ABOUT               500
#define IDC_MESSAGE             501
#define IDC_NETCHECKRATE        503
#define IDC_MSGSENDRATE         504
#define IDC_SOUND               505

#endif
