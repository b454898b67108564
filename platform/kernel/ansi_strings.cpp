// The string calls of KERNEL with the Windows ANSI rules. A null string reads as empty.
// lstrcmp orders by unsigned byte values; lstrcmpi by the upper-cased byte values, so it
// gives 0 exactly when the texts are equal ignoring case.
#include <cstring>
#include <string_view>

#include "platform/kernel/ansi_chars.h"
#include "win16/kernel.h"

using namespace dw::kernel;

namespace {

std::string_view View(LPCSTR s) { return s ? std::string_view(s) : std::string_view(); }

// AnsiUpper and AnsiLower also take a single character in the low word of the pointer.
bool IsSingleCharacter(LPCSTR s) { return reinterpret_cast<uintptr_t>(s) >> 16 == 0; }

template <unsigned char (*Convert)(unsigned char)>
LPSTR ConvertString(LPSTR s) {
    if (IsSingleCharacter(s)) {
        const auto c = static_cast<unsigned char>(reinterpret_cast<uintptr_t>(s) & 0xFF);
        return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(Convert(c)));
    }
    for (char* p = s; *p; ++p) *p = static_cast<char>(Convert(static_cast<unsigned char>(*p)));
    return s;
}

// A length of 0 converts nothing (16-bit Windows took it as 64 KiB, which no buffer here has).
template <unsigned char (*Convert)(unsigned char)>
UINT ConvertBuffer(LPSTR s, UINT length) {
    if (!s) return 0;
    for (UINT i = 0; i < length; ++i) s[i] = static_cast<char>(Convert(static_cast<unsigned char>(s[i])));
    return length;
}

}  // namespace

int lstrlen(LPCSTR s) { return s ? static_cast<int>(std::strlen(s)) : 0; }

LPSTR lstrcpy(LPSTR dst, LPCSTR src) {
    if (!dst) return nullptr;
    const std::string_view text = View(src);
    std::memmove(dst, text.data(), text.size());
    dst[text.size()] = '\0';
    return dst;
}

LPSTR lstrcpyn(LPSTR dst, LPCSTR src, int count) {
    if (!dst || count <= 0) return dst;
    const std::string_view text = View(src);
    const size_t n = text.size() < static_cast<size_t>(count - 1) ? text.size() : static_cast<size_t>(count - 1);
    std::memmove(dst, text.data(), n);
    dst[n] = '\0';
    return dst;
}

LPSTR lstrcat(LPSTR dst, LPCSTR src) {
    if (!dst) return nullptr;
    lstrcpy(dst + std::strlen(dst), src);
    return dst;
}

int lstrcmp(LPCSTR a, LPCSTR b) {
    const int result = View(a).compare(View(b));  // char_traits<char> compares as unsigned char
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

int lstrcmpi(LPCSTR a, LPCSTR b) { return CompareIgnoringCase(View(a), View(b)); }

LPSTR AnsiUpper(LPSTR s) { return ConvertString<AnsiToUpper>(s); }
LPSTR AnsiLower(LPSTR s) { return ConvertString<AnsiToLower>(s); }
UINT AnsiUpperBuff(LPSTR s, UINT length) { return ConvertBuffer<AnsiToUpper>(s, length); }
UINT AnsiLowerBuff(LPSTR s, UINT length) { return ConvertBuffer<AnsiToLower>(s, length); }

BOOL IsCharAlpha(char c) { return IsAnsiAlpha(static_cast<unsigned char>(c)); }
BOOL IsCharUpper(char c) { return IsAnsiUpper(static_cast<unsigned char>(c)); }
BOOL IsCharLower(char c) { return IsAnsiLower(static_cast<unsigned char>(c)); }
