// Virtual keys that the Windows header (win16/user.h) does not name, for the screens' key maps:
// the number pad, the lock keys, Print Screen and the US layout's punctuation keys.
#pragma once

namespace dw::video {

inline constexpr int kVkNumpad0 = 0x60;
inline constexpr int kVkMultiply = 0x6A;
inline constexpr int kVkAdd = 0x6B;
inline constexpr int kVkSubtract = 0x6D;
inline constexpr int kVkDecimal = 0x6E;
inline constexpr int kVkDivide = 0x6F;
inline constexpr int kVkNumLock = 0x90;
inline constexpr int kVkScroll = 0x91;
inline constexpr int kVkSnapshot = 0x2C;
inline constexpr int kVkOem1 = 0xBA;       // ;
inline constexpr int kVkOemPlus = 0xBB;    // =
inline constexpr int kVkOemComma = 0xBC;   // ,
inline constexpr int kVkOemMinus = 0xBD;   // -
inline constexpr int kVkOemPeriod = 0xBE;  // .
inline constexpr int kVkOem2 = 0xBF;       // /
inline constexpr int kVkOem3 = 0xC0;       // `
inline constexpr int kVkOem4 = 0xDB;       // [
inline constexpr int kVkOem5 = 0xDC;       // backslash
inline constexpr int kVkOem6 = 0xDD;       // ]
inline constexpr int kVkOem7 = 0xDE;       // '

}  // namespace dw::video
