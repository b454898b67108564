// Hooks into the platform stand-ins for tests. Production code never calls these.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "win16/types.h"

namespace dwtest {

// ---- kernel --------------------------------------------------------------------------------
// The test clock: once set, GetCurrentTime/GetTickCount and timers run on it instead of the
// real clock, and only move when the test moves them.
void SetTickCount(DWORD now);
void AdvanceTickCount(DWORD milliseconds);
void UseRealClock();
// Makes GlobalAlloc fail once `successes` more calls have succeeded; -1 turns failures off.
void FailGlobalAllocAfter(int successes);
// Number of global blocks currently allocated.
size_t LiveGlobalBlocks();
// Pen Windows present or absent (absent by default), and the RegisterPenApp calls seen.
void SetPenWindowsPresent(bool present);
struct PenRegistration {
    WORD flags;
    BOOL registerApp;
};
std::vector<PenRegistration> PenRegistrations();
// Sets up the platform for a test without going through main(): Windows directory, headless
// screen of the given size, and the instance handle that WinMain would get. Each start is a new
// session: StopPlatform (or the next StartPlatform) ends the last one, and nothing it made
// (windows, classes, timers, hooks, held keys, GDI objects, IPX use, ...) reaches the next.
HINSTANCE StartPlatform(const std::string& windowsDirectory, int width = 640, int height = 480);
void StopPlatform();

// ---- user ----------------------------------------------------------------------------------
// Message boxes do not wait for a person while a test answers them: every MessageBox call is
// recorded and returns `answer` at once. AnswerMessageBoxes(0) lets boxes run for real again
// (they are recorded all the same).
struct MessageBoxCall {
    HWND owner;
    std::string text;
    std::string caption;
    UINT type;
};
void AnswerMessageBoxes(int answer);
std::vector<MessageBoxCall> MessageBoxCalls();
void ClearMessageBoxCalls();
// Input as the screen would deliver it (screen coordinates, virtual keys).
void MoveMouse(int x, int y);
void PressButton(int button, bool down);  // 0 left, 1 right, 2 middle
void PressKey(int virtualKey, bool down);
void TypeChar(char c);
// Runs the message loop until `done` returns true or `timeoutMs` real milliseconds pass;
// returns whether `done` became true.
bool PumpMessagesUntil(const std::function<bool()>& done, int timeoutMs);
// The MessageBeep calls seen.
std::vector<UINT> Beeps();

// ---- dialogs -------------------------------------------------------------------------------
// Called with the dialog each time a modal dialog's loop finds nothing to do, before it waits;
// tests drive a running dialog from it. An empty function turns it off.
void SetDialogIdleAction(std::function<void(HWND dialog)> action);

// ---- video ---------------------------------------------------------------------------------
// The screen as last presented, 0x00RRGGBB per pixel, row by row.
struct ScreenImage {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};
ScreenImage CaptureScreen();
// Number of transfers into a window's surface that covered the whole window.
uint64_t FullWindowTransfers(HWND hwnd);

// ---- ipx -----------------------------------------------------------------------------------
// From now on every IPXInitialize (IPXOpenSocket) returns `result` and does nothing else;
// 0 gives back the real behaviour.
void FailIpxInitialize(int result);
void FailIpxOpenSocket(int result);

}  // namespace dwtest
