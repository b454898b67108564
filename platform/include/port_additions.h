// What the Linux port adds to the Windows and NetWare calls: four calls that neither platform
// had, each standing in for something the original program got from its surroundings. A file
// that uses one includes this header by name, so every use of the port's additions shows.
#pragma once

#include "win16/types.h"

// ---- USER: the desktop's input hold ---------------------------------------------------------

// The desktop's input hold for a screen saver: from this call to the program's end no other
// program of the display gets a key or a pointer event. With mustHoldKeyboard, a keyboard that
// cannot be held for four seconds ends the program with a nonzero exit value, after saying why.
void HoldSaverInput(BOOL mustHoldKeyboard);

// ---- KERNEL: why a profile write failed -----------------------------------------------------

// Why the last WritePrivateProfileString of this thread failed ("" after a success), cut to
// bufferSize - 1 characters; returns the number copied. A program that must tell the user that
// settings were not saved names the reason with it.
int GetProfileErrorText(LPSTR buffer, int bufferSize);

// ---- NWNETAPI: questions that never make the caller wait ------------------------------------

// An asynchronous connection-information question, owned by the caller. The shell asks the
// server on a thread of its own, fills in the outputs and then posts `notifyMessage` to
// `notifyWindow` with wParam = completionCode and lParam = the block's far address. The block
// belongs to the shell from the call until that message (or until NWNetTerm returns, which
// drops questions not yet answered without posting).
typedef struct tagNWCONNINFOREQUEST {
    DWORD connectionNumber;  // in
    HWND notifyWindow;       // in
    UINT notifyMessage;      // in
    WORD completionCode;     // out: 0, 0x880F, 0x8801, 0x8810, 0x89FD as GetConnectionInformation
    char objectName[48];     // out: the login name
    BYTE networkNumber[4];   // out: the connection's workstation
    BYTE nodeAddress[6];     // out
} NWCONNINFOREQUEST;

// Queues the question and returns at once: 0, or 0x8812 when 256 questions wait already (nothing
// will be posted then).
WORD PostConnectionInformation(NWCONNINFOREQUEST* request);
// The login name of this workstation's connection as its login state holds it; no question to
// the server. 0, or 0x880F (and "") when not logged in.
WORD GetShellLoginName(char* loginName);
