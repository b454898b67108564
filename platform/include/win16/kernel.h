// KERNEL: global memory with selectors, procedure instances, modules and resources, ANSI
// strings, wsprintf, private profiles and the Windows flags.
#pragma once

#include <cstdarg>

#include "win16/types.h"

// ---- Program entry -------------------------------------------------------------------------
// The program defines WinMain; the platform's main() sets up the stand-ins, passes the command
// line (the arguments after the program name joined by single blanks), and returns WinMain's
// value as the process exit value.
int PASCAL WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine, int nCmdShow);

// ---- Global memory -------------------------------------------------------------------------
#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_DISCARDABLE 0x0100
#define GMEM_SHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)

HGLOBAL GlobalAlloc(UINT flags, DWORD bytes);
HGLOBAL GlobalFree(HGLOBAL h);  // 0 on success, h when it failed
void* GlobalLock(HGLOBAL h);    // null for a bad handle
BOOL GlobalUnlock(HGLOBAL h);   // nonzero while still locked
DWORD GlobalSize(HGLOBAL h);
DWORD GlobalHandle(UINT selector);  // low word: the handle of the block with that selector
UINT GlobalPageLock(HGLOBAL h);     // new page-lock count, 0 on failure
UINT GlobalPageUnlock(HGLOBAL h);
UINT GlobalFlags(HGLOBAL h);  // low byte: lock count

// Far addresses. FarAddress gives the 32-bit selector:offset address of a byte in a global
// block, or of any other program memory through an alias selector kept by the kernel;
// FarPointer turns such an address back into memory (null for 0 or an unknown selector).
DWORD FarAddress(const void* p);
void* FarPointer(DWORD farAddress);

// ---- Procedure instances and modules -------------------------------------------------------
FARPROC MakeProcInstance(PROC proc, HINSTANCE hInstance);
void FreeProcInstance(FARPROC proc);
// The native procedure behind a procedure instance or exported entry; null when unknown.
PROC FarProcPointer(FARPROC proc);
FARPROC GetProcAddress(HMODULE hModule, LPCSTR procName);
HMODULE GetModuleHandle(LPCSTR moduleName);

// ---- Resources -----------------------------------------------------------------------------
#define RT_CURSOR MAKEINTRESOURCE(1)
#define RT_BITMAP MAKEINTRESOURCE(2)
#define RT_ICON MAKEINTRESOURCE(3)
#define RT_MENU MAKEINTRESOURCE(4)
#define RT_DIALOG MAKEINTRESOURCE(5)
#define RT_STRING MAKEINTRESOURCE(6)
#define RT_GROUP_ICON MAKEINTRESOURCE(14)

HRSRC FindResource(HINSTANCE hInstance, LPCSTR name, LPCSTR type);
HGLOBAL LoadResource(HINSTANCE hInstance, HRSRC hResInfo);
void* LockResource(HGLOBAL hResData);
BOOL FreeResource(HGLOBAL hResData);
DWORD SizeofResource(HINSTANCE hInstance, HRSRC hResInfo);
// Copies string resource id into buffer, cut to bufferSize - 1 characters; returns the length.
int LoadString(HINSTANCE hInstance, UINT id, LPSTR buffer, int bufferSize);

// ---- Windows flags -------------------------------------------------------------------------
#define WF_PMODE 0x0001
#define WF_CPU286 0x0002
#define WF_CPU386 0x0004
#define WF_CPU486 0x0008
#define WF_STANDARD 0x0010
#define WF_ENHANCED 0x0020
DWORD GetWinFlags(void);

// ---- Strings (Windows ANSI, code page 1252) ------------------------------------------------
int lstrlen(LPCSTR s);
LPSTR lstrcpy(LPSTR dst, LPCSTR src);
LPSTR lstrcpyn(LPSTR dst, LPCSTR src, int count);  // at most count - 1 characters and a zero
LPSTR lstrcat(LPSTR dst, LPCSTR src);
int lstrcmp(LPCSTR a, LPCSTR b);
int lstrcmpi(LPCSTR a, LPCSTR b);
LPSTR AnsiUpper(LPSTR s);
LPSTR AnsiLower(LPSTR s);
UINT AnsiUpperBuff(LPSTR s, UINT length);
UINT AnsiLowerBuff(LPSTR s, UINT length);
BOOL IsCharAlpha(char c);
BOOL IsCharUpper(char c);
BOOL IsCharLower(char c);
// Windows' own formatter: %c %d %i %u %x %X %s with l, width, precision and the -, 0, # flags.
// Every integer argument is passed as an int or unsigned: without l it is a 16-bit value
// (%d of an int16_t, %u/%x of a WORD/UINT; only the low 16 bits are printed), with l a 32-bit
// long (%ld of a LONG/int32_t, %lu/%lx of a DWORD/uint32_t). At most 1024 bytes are written,
// the terminating zero included; the result is the length of the text.
int wsprintf(LPSTR buffer, LPCSTR format, ...);
int wvsprintf(LPSTR buffer, LPCSTR format, va_list args);

// ---- Private profiles ----------------------------------------------------------------------
// A file name without a directory names a file of the Windows directory (DW_WINDIR); file,
// section and key names are compared ignoring case. Writes replace the file atomically.
UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);
int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int bufferSize,
                            LPCSTR fileName);
BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
UINT GetWindowsDirectory(LPSTR buffer, UINT size);
