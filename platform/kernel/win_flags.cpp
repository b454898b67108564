// The Windows flags of KERNEL.
#include "win16/kernel.h"

// Windows here always runs as 386 enhanced mode does.
DWORD GetWinFlags(void) { return WF_PMODE | WF_CPU386 | WF_ENHANCED; }
