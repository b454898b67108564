/*
 * Resource ids of the Driftwhorl screen saver: the one definition of every icon, string,
 * dialog, picture, control and help context id, included both by the resource script and by
 * the saver.
 */
#ifndef DRIFTWHORL_RESOURCE_H
#define DRIFTWHORL_RESOURCE_H

/* Icons */
#define PROGRAM_ICON            100

/* Strings */
#define IDS_PWPROTECTED_KEY     1000
#define IDS_SETTINGS_FILE       1001
#define IDS_PASSWORD_SECTION    1002
#define IDS_PASSWORD_KEY        1003
#define IDS_MISMATCH_MESSAGE    1004
#define IDS_CHANGE_CAPTION      1005
#define IDS_WRONG_OLD_MESSAGE   1006
#define IDS_SECTION_NAME        1007
#define IDS_HELP_FAILED_MESSAGE 1008
#define IDS_HELP_FILE           1009

/* Dialogs */
#define CHANGE_PASSWORD_DIALOG  2000
#define PASSWORD_PROMPT_DIALOG  2001
#define INVALID_PASSWORD_DIALOG 2002
#define SETUP_DIALOG            2003
#define ABOUT_DIALOG            "AboutBox"

/* The 3-D kit's check box and radio button pictures, at the number the kit looks for */
#define CHECK_KIT_BITMAP        26567

/* Password dialogs */
#define IDC_OLD_LABEL           100
#define IDC_NEW_LABEL           101
#define IDC_RETYPE_LABEL        102
#define IDC_PASSWORD_LABEL      103
#define IDC_OLD_PASSWORD        104
#define IDC_NEW_PASSWORD        105
#define IDC_RETYPE_PASSWORD     106
#define IDC_PASSWORD            107
#define IDC_DIALOG_ICON         108
#define IDC_HELP                109

/* Setup dialog */
#define IDC_PWPROTECTED         100
#define IDC_SET_PASSWORD        101
#define IDC_ABOUT               500
#define IDC_MESSAGE             501
#define IDC_NETWORK_RATE        503
#define IDC_SEND_RATE           504
#define IDC_SOUND               505
/* Not a control: the command the setup dialog posts itself when F1 is pressed in it */
#define IDC_HELP_ACCEPTED       102

/* Help contexts in the help file */
#define HELP_CONTEXT_PASSWORD   9000    /* the Change Password dialog */

#endif
