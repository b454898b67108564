// Bitmaps and icons loaded from a module's resources, and the system icons.
#include <functional>
#include <map>
#include <optional>

#include "platform/gdi/dib.h"
#include "platform/gdi/icons.h"
#include "platform/kernel/resources.h"
#include "platform/gdi/gdi_state.h"
#include "win16/kernel.h"
#include "win16/user.h"

namespace dw::gdi {
namespace {

// Icons already made, by the resource bytes they came from (or the system icon's id): a
// second load of the same icon gives the same handle, as on Windows.
struct IconsByResource {
    std::map<const void*, HICON> icons;
};

std::map<const void*, HICON>& LoadedIcons() { return State().table<IconsByResource>().icons; }

HICON Shared(const void* key, const std::function<std::optional<DecodedIcon>()>& decode) {
    auto& icons = LoadedIcons();
    if (auto it = icons.find(key); it != icons.end()) return it->second;
    auto decoded = decode();
    if (!decoded) return 0;
    const HICON icon = MakeIcon(std::move(*decoded), true);
    if (icon) icons.emplace(key, icon);
    return icon;
}

}  // namespace
}  // namespace dw::gdi

using namespace dw::gdi;

HBITMAP LoadBitmap(HINSTANCE hInstance, LPCSTR name) {
    if (!hInstance || !name) return 0;
    const auto bytes = dw::kernel::FindResourceData(RT_BITMAP, name);
    if (!bytes) return 0;
    return CreateBitmapFromDib(std::span<const uint8_t>(bytes->data(), bytes->size()));
}

HICON LoadIcon(HINSTANCE hInstance, LPCSTR name) {
    if (!name) return 0;
    if (!hInstance) {
        if (!IS_INTRESOURCE(name)) return 0;
        const auto id = static_cast<WORD>(reinterpret_cast<uintptr_t>(name));
        return Shared(reinterpret_cast<const void*>(uintptr_t{id}), [id] { return SystemIcon(id); });
    }
    const auto bytes = dw::kernel::FindResourceData(RT_ICON, name);
    if (!bytes) return 0;
    return Shared(bytes->data(),
                  [&] { return DecodeIconFile(std::span<const uint8_t>(bytes->data(), bytes->size())); });
}
