// The screen-saver password: its scrambled storage and the dialogs that ask for it.
#pragma once

#include "resources/resource.h"
#include "win16.h"

#define MAX_PASSWORD 20
#define PASSWORD_BUFFER_SIZE (MAX_PASSWORD + 1)

// The end character mixed into the first character of the forward pass and the last of the
// backward pass. It is part of the stored format: every saver that shares the password
// section must use the same value, or its stored passwords will not match.
#define PASSWORD_END_CHARACTER 'Q'

BOOL MixCharacter(char* character, BYTE keyValue);
void ScramblePassword(LPSTR text);
// Reads the stored scrambled password (at most MAX_PASSWORD characters) into buffer.
void ReadStoredPassword(LPSTR buffer);
// Stores a scrambled password so that ReadStoredPassword gives it back unchanged.
void StorePassword(LPCSTR scrambled);
// Whether a stored password matches a scrambled entry.
BOOL StoredPasswordMatches(LPCSTR stored, LPCSTR scrambled);

BOOL DLGGETPASSWORD(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL DLGINVALIDPASSWORD(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL DLGCHANGEPASSWORD(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

extern BOOL invalidBoxShown;
extern BOOL invalidBoxDone;
extern BOOL helpStarted;
void ResetPasswordGlobals(void);
