// Bitmaps and icons loaded from a module's resources, and the system icons.
#include <cctype>
#include <map>
#include <string>
#include <utility>

#include "gdi/dib.h"
#include "gdi/icons.h"
#include "win16/kernel.h"
#include "win16/user.h"

namespace dw::gdi {
namespace {

// Calls `use` with the bytes of a resource while they are loaded; false when there is none.
template <class F>
bool WithResource(HINSTANCE instance, LPCSTR name, LPCSTR type, F use) {
    const HRSRC info = FindResource(instance, name, type);
    if (!info) return false;
    const HGLOBAL data = LoadResource(instance, info);
    if (!data) return false;
    const auto* bytes = static_cast<const uint8_t*>(LockResource(data));
    const DWORD size = SizeofResource(instance, info);
    if (bytes) use(std::span<const uint8_t>(bytes, size));
    FreeResource(data);
    return bytes != nullptr;
}

// Loaded icons by instance and name (a numeric id, or a name in upper case): a second load of
// the same icon gives the same handle, as on Windows.
using IconKey = std::pair<HINSTANCE, std::string>;
std::map<IconKey, HICON>& LoadedIcons() {
    static auto* icons = new std::map<IconKey, HICON>;
    return *icons;
}

std::string KeyName(LPCSTR name) {
    if (IS_INTRESOURCE(name)) return "#" + std::to_string(static_cast<WORD>(reinterpret_cast<uintptr_t>(name)));
    std::string s(name);
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace
}  // namespace dw::gdi

using namespace dw::gdi;

HBITMAP LoadBitmap(HINSTANCE hInstance, LPCSTR name) {
    if (!hInstance || !name) return 0;
    HBITMAP bitmap = 0;
    WithResource(hInstance, name, RT_BITMAP,
                 [&](std::span<const uint8_t> bytes) { bitmap = CreateBitmapFromDib(bytes); });
    return bitmap;
}

HICON LoadIcon(HINSTANCE hInstance, LPCSTR name) {
    if (!name) return 0;
    const IconKey key{hInstance, KeyName(name)};
    auto& icons = LoadedIcons();
    if (auto it = icons.find(key); it != icons.end()) return it->second;
    std::optional<DecodedIcon> decoded;
    if (!hInstance) {
        if (IS_INTRESOURCE(name)) decoded = SystemIcon(static_cast<WORD>(reinterpret_cast<uintptr_t>(name)));
    } else {
        WithResource(hInstance, name, RT_ICON,
                     [&](std::span<const uint8_t> bytes) { decoded = DecodeIconFile(bytes); });
    }
    if (!decoded) return 0;
    const HICON icon = MakeIcon(std::move(*decoded), true);
    if (icon) icons.emplace(key, icon);
    return icon;
}
