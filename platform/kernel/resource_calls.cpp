// FindResource, LoadResource and friends, and LoadString.
//
// A resource handle (HRSRC) is the entry's index in the resource table plus one. Loading a
// resource copies it into a moveable global block, shared by every load of the same
// resource until the last FreeResource. String resources are one entry per string id
// (FindResource(..., MAKEINTRESOURCE(id), RT_STRING) names the string itself).
#include <cstring>
#include <map>
#include <mutex>

#include "platform/kernel/internal/global_heap.h"
#include "platform/kernel/resources.h"
#include "win16/kernel.h"

using namespace dw::kernel;

namespace {

const DwResource* EntryOf(HRSRC resource) {
    const DwModuleResources* table = ModuleResources();
    if (!table || resource == 0 || resource > table->count) return nullptr;
    return &table->entries[resource - 1];
}

class LoadedResources {
public:
    static LoadedResources& Instance() {
        static LoadedResources& loaded = *new LoadedResources;  // never destroyed, like the heap
        return loaded;
    }

    HGLOBAL Load(HRSRC resource) {
        const DwResource* entry = EntryOf(resource);
        if (!entry) return 0;
        std::lock_guard lock(mutex_);
        auto it = byResource_.find(resource);
        if (it != byResource_.end()) {
            ++it->second.uses;
            return it->second.block;
        }
        GlobalHeap& heap = GlobalHeap::Instance();
        const HGLOBAL block = heap.Allocate(GMEM_MOVEABLE, entry->size ? entry->size : 1);
        if (!block) return 0;
        void* memory = heap.Lock(block);
        if (entry->size) std::memcpy(memory, entry->data, entry->size);
        heap.Unlock(block);
        byResource_[resource] = Loaded{block, 1};
        return block;
    }

    BOOL Free(HGLOBAL block) {
        std::lock_guard lock(mutex_);
        for (auto it = byResource_.begin(); it != byResource_.end(); ++it) {
            if (it->second.block != block) continue;
            if (--it->second.uses == 0) {
                GlobalHeap::Instance().Free(block);
                byResource_.erase(it);
            }
            return FALSE;
        }
        return TRUE;
    }

private:
    struct Loaded {
        HGLOBAL block;
        uint32_t uses;
    };
    std::mutex mutex_;
    std::map<HRSRC, Loaded> byResource_;
};

}  // namespace

HRSRC FindResource(HINSTANCE /*hInstance*/, LPCSTR name, LPCSTR type) {
    const DwModuleResources* table = ModuleResources();
    if (!table) return 0;
    const int index = FindResourceEntry(*table, type, name);
    return index < 0 ? 0 : static_cast<HRSRC>(index + 1);
}

HGLOBAL LoadResource(HINSTANCE /*hInstance*/, HRSRC hResInfo) { return LoadedResources::Instance().Load(hResInfo); }

void* LockResource(HGLOBAL hResData) { return GlobalLock(hResData); }

// Zero when the resource was freed, as 16-bit Windows reports it.
BOOL FreeResource(HGLOBAL hResData) { return LoadedResources::Instance().Free(hResData); }

DWORD SizeofResource(HINSTANCE /*hInstance*/, HRSRC hResInfo) {
    const DwResource* entry = EntryOf(hResInfo);
    return entry ? entry->size : 0;
}

int LoadString(HINSTANCE /*hInstance*/, UINT id, LPSTR buffer, int bufferSize) {
    if (!buffer || bufferSize <= 0) return 0;
    buffer[0] = '\0';
    const auto data = FindResourceData(RT_STRING, MAKEINTRESOURCE(id));
    if (!data) return 0;
    const size_t length =
        data->size() < static_cast<size_t>(bufferSize - 1) ? data->size() : static_cast<size_t>(bufferSize - 1);
    std::memcpy(buffer, data->data(), length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}
