// wsprintf, Windows' own formatter.
//
// Conversions: %c %d %i %u %x %X %s, with an optional l before the type, a width, a precision
// and the flags '-' (left-align), '0' (pad numbers with zeros) and '#' (0x/0X before
// nonzero hexadecimal). '%%' gives '%'; any other character after '%' is copied.
//
// Arguments: every integer argument arrives promoted to int, so each one is read as an int
// (or unsigned). Without l a number is a 16-bit value, as a Windows int was: %d and %i print
// the low 16 bits as signed, %u %x %X as unsigned (so %x of -1 is ffff). With l it is a
// 32-bit long: pass an int32_t or uint32_t (LONG, DWORD); %lu of 4294967295 prints
// 4294967295. %c prints the low byte; %s takes a zero-terminated string, "(null)" for null.
//
// At most 1024 bytes are written, the terminating zero included; the result is the number
// of characters written before the zero.
#include <cstdarg>
#include <cstring>

#include "win16/kernel.h"

namespace {

constexpr int kBufferBytes = 1024;
constexpr int kMaxField = kBufferBytes;

class Output {
public:
    explicit Output(char* buffer) : buffer_(buffer) {}
    void Put(char c) {
        if (length_ < kBufferBytes - 1) buffer_[length_++] = c;
    }
    void Put(const char* text, int n) {
        for (int i = 0; i < n; ++i) Put(text[i]);
    }
    void Repeat(char c, int n) {
        for (int i = 0; i < n; ++i) Put(c);
    }
    int Finish() {
        buffer_[length_] = '\0';
        return length_;
    }

private:
    char* buffer_;
    int length_ = 0;
};

struct Conversion {
    bool left = false;
    bool zero = false;
    bool alternate = false;
    int width = 0;
    int precision = -1;
    bool isLong = false;
    char type = 0;
};

// Parses what follows a '%'; returns the position after the type character.
const char* ParseSpec(const char* p, Conversion& conversion) {
    for (;; ++p) {
        if (*p == '-') conversion.left = true;
        else if (*p == '0') conversion.zero = true;
        else if (*p == '#') conversion.alternate = true;
        else break;
    }
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (conversion.width < kMaxField) conversion.width = conversion.width * 10 + (*p - '0');
    }
    if (*p == '.') {
        conversion.precision = 0;
        for (++p; *p >= '0' && *p <= '9'; ++p) {
            if (conversion.precision < kMaxField) conversion.precision = conversion.precision * 10 + (*p - '0');
        }
    }
    if (*p == 'l' || *p == 'L') {
        conversion.isLong = true;
        ++p;
    }
    conversion.type = *p;
    return *p ? p + 1 : p;
}

void PutField(Output& out, const Conversion& conversion, const char* text, int length) {
    const int pad = conversion.width > length ? conversion.width - length : 0;
    if (!conversion.left) out.Repeat(' ', pad);
    out.Put(text, length);
    if (conversion.left) out.Repeat(' ', pad);
}

void PutNumber(Output& out, const Conversion& conversion, unsigned value, bool negative) {
    const bool hex = conversion.type == 'x' || conversion.type == 'X';
    const char* digitsOf = conversion.type == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";
    char digits[16];
    int count = 0;
    do {
        digits[count++] = digitsOf[hex ? value % 16 : value % 10];
        value = hex ? value / 16 : value / 10;
    } while (value != 0);
    const bool zeroValue = count == 1 && digits[0] == '0';

    char prefix[2];
    int prefixLength = 0;
    if (negative) prefix[prefixLength++] = '-';
    if (hex && conversion.alternate && !zeroValue) {
        prefix[0] = '0';
        prefix[1] = conversion.type;
        prefixLength = 2;
    }
    const int precisionZeros = conversion.precision > count ? conversion.precision - count : 0;
    int length = prefixLength + precisionZeros + count;
    int padZeros = 0;
    if (conversion.zero && !conversion.left && conversion.precision < 0 && conversion.width > length)
        padZeros = conversion.width - length;
    length += padZeros;
    const int padBlanks = conversion.width > length ? conversion.width - length : 0;

    if (!conversion.left) out.Repeat(' ', padBlanks);
    out.Put(prefix, prefixLength);
    out.Repeat('0', padZeros + precisionZeros);
    while (count > 0) out.Put(digits[--count]);
    if (conversion.left) out.Repeat(' ', padBlanks);
}

}  // namespace

int wvsprintf(LPSTR buffer, LPCSTR format, va_list args) {
    if (!buffer) return 0;
    Output out(buffer);
    if (!format) return out.Finish();
    for (const char* p = format; *p;) {
        if (*p != '%') {
            out.Put(*p++);
            continue;
        }
        Conversion conversion;
        p = ParseSpec(p + 1, conversion);
        switch (conversion.type) {
        case 'd':
        case 'i': {
            const int raw = va_arg(args, int);
            const int32_t value = conversion.isLong ? static_cast<int32_t>(raw) : static_cast<int16_t>(raw);
            const auto magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
            PutNumber(out, conversion, magnitude, value < 0);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            const auto raw = static_cast<uint32_t>(va_arg(args, unsigned));
            PutNumber(out, conversion, conversion.isLong ? raw : static_cast<uint16_t>(raw), false);
            break;
        }
        case 'c': {
            const char c = static_cast<char>(va_arg(args, int));
            PutField(out, conversion, &c, 1);
            break;
        }
        case 's': {
            const char* text = va_arg(args, const char*);
            if (!text) text = "(null)";
            int length = static_cast<int>(strnlen(text, kBufferBytes));
            if (conversion.precision >= 0 && conversion.precision < length) length = conversion.precision;
            PutField(out, conversion, text, length);
            break;
        }
        case 0: break;
        default: out.Put(conversion.type); break;
        }
    }
    return out.Finish();
}

int wsprintf(LPSTR buffer, LPCSTR format, ...) {
    va_list args;
    va_start(args, format);
    const int result = wvsprintf(buffer, format, args);
    va_end(args);
    return result;
}
