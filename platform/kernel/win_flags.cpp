// The Windows flags and the task switch of KERNEL.
#include "win16/kernel.h"

// Windows here always runs as 386 enhanced mode does.
DWORD GetWinFlags(void) { return WF_PMODE | WF_CPU386 | WF_ENHANCED; }

// Tasks are processes here, scheduled by the system: there is nothing to yield to.
void Yield(void) {}
