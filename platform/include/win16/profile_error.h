// An addition to the private-profile calls: why a write failed.
#pragma once

#include "win16/types.h"

// Why the last WritePrivateProfileString of this thread failed ("" after a success), cut to
// bufferSize - 1 characters; returns the number copied. A program that must tell the user that
// settings were not saved names the reason with it.
int GetProfileErrorText(LPSTR buffer, int bufferSize);
