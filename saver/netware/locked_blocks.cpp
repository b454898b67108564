// Fixed, zero-filled, locked global blocks for everything the IPX transport reaches; in 386
// enhanced mode they are page-locked too.
#include <cstring>

#include "netware/netware.h"

static HGLOBAL BlockHandle(void* block)
{
    // GlobalHandle takes a selector and returns the handle in its low word, so a block can be
    // freed from its pointer alone and no caller has to keep the handle.
    return (HGLOBAL)LOWORD(GlobalHandle(SELECTOROF(FarAddress(block))));
}

void* AllocLockedBlock(DWORD size)
{
    HGLOBAL handle;
    void* block;

    // SendPeerPacket relies on the zero fill: it sets only some of the ECB and header fields.
    handle = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size);
    if (handle == 0)
        return NULL;
    block = GlobalLock(handle);
    if (block == NULL) {
        GlobalFree(handle);
        return NULL;
    }
    if (GetWinFlags() & WF_ENHANCED)
        GlobalPageLock(handle);
    return block;
}

// NULL is accepted because ReleaseReceiveEntries also passes the entry whose allocation stopped
// halfway.
void FreeLockedBlock(void* block)
{
    HGLOBAL handle;

    if (block == NULL)
        return;
    handle = BlockHandle(block);
    if (GetWinFlags() & WF_ENHANCED)
        GlobalPageUnlock(handle);
    GlobalUnlock(handle);
    GlobalFree(handle);
}

// Joins the fragments in descriptor order: sizes 30 and 128 give a 158-byte block with the payload
// at offset 30. The caller releases it with FreeGatheredBlock, since it is never page-locked.
void* GatherFragments(ECB* ecb)
{
    HGLOBAL handle;
    BYTE* block;
    BYTE* fragment;
    WORD total;
    WORD offset;
    int i;

    total = 0;
    for (i = 0; i < ecb->fragmentCount && i < 5; i++)
        total = (WORD)(total + ecb->fragmentDescriptor[i].size);
    handle = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, total);
    if (handle == 0)
        return NULL;
    block = (BYTE*)GlobalLock(handle);
    if (block == NULL) {
        GlobalFree(handle);
        return NULL;
    }
    offset = 0;
    for (i = 0; i < ecb->fragmentCount && i < 5; i++) {
        fragment = (BYTE*)FarPointer(ecb->fragmentDescriptor[i].address);
        if (fragment != NULL)
            memcpy(block + offset, fragment, ecb->fragmentDescriptor[i].size);
        // A NULL fragment still advances the offset, leaving zeros so that later fragments keep
        // their place.
        offset = (WORD)(offset + ecb->fragmentDescriptor[i].size);
    }
    return block;
}

void FreeGatheredBlock(void* block)
{
    HGLOBAL handle;

    if (block == NULL)
        return;
    handle = BlockHandle(block);
    GlobalUnlock(handle);
    GlobalFree(handle);
}

// Swaps the two bytes, 0x2D19 becoming 0x192D; a second call restores the number.
WORD SocketHighLow(WORD socket)
{
    return (WORD)((socket >> 8) | (socket << 8));
}
