// Code page 852, the character set of every text the system shows or stores.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// Unicode code points of the bytes 128..255.
inline constexpr char16_t kCp852High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x016F, 0x0107, 0x00E7, 0x0142, 0x00EB, 0x0150, 0x0151, 0x00EE,
    0x0179, 0x00C4, 0x0106, 0x00C9, 0x0139, 0x013A, 0x00F4, 0x00F6, 0x013D, 0x013E, 0x015A, 0x015B, 0x00D6,
    0x00DC, 0x0164, 0x0165, 0x0141, 0x00D7, 0x010D, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x0104, 0x0105, 0x017D,
    0x017E, 0x0118, 0x0119, 0x00AC, 0x017A, 0x010C, 0x015F, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x011A, 0x015E, 0x2563, 0x2551, 0x2557, 0x255D, 0x017B, 0x017C, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x0102, 0x0103, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x0111, 0x0110, 0x010E, 0x00CB, 0x010F, 0x0147, 0x00CD, 0x00CE, 0x011B, 0x2518, 0x250C,
    0x2588, 0x2584, 0x0162, 0x016E, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x0143, 0x0144, 0x0148, 0x0160, 0x0161,
    0x0154, 0x00DA, 0x0155, 0x0170, 0x00FD, 0x00DD, 0x0163, 0x00B4, 0x00AD, 0x02DD, 0x02DB, 0x02C7, 0x02D8,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x02D9, 0x0171, 0x0158, 0x0159, 0x25A0, 0x00A0,
};

// Byte for a code point, or -1 when code page 852 has none.
constexpr int cp852FromUnicode(char32_t c) {
    if (c < 0x80) return static_cast<int>(c);
    for (int i = 0; i < 128; ++i)
        if (kCp852High[i] == c) return 128 + i;
    return -1;
}

constexpr char32_t cp852ToUnicode(uint8_t b) { return b < 0x80 ? char32_t(b) : char32_t(kCp852High[b - 128]); }

// UTF-8 text to code page 852; characters without a byte become '?'.
std::string utf8ToCp852(std::string_view utf8);
// Code page 852 bytes to UTF-8.
std::string cp852ToUtf8(std::string_view cp852);
// One code point as UTF-8.
std::string unicodeToUtf8(char32_t c);

namespace detail {

// The UTF-8 sequence at `text[at]` of a text `size` bytes long: its code point and
// length, or why it is none (a byte that cannot begin or continue one, or the text
// ends inside it).
struct Utf8Sequence {
    enum Kind { kWhole, kInvalid, kCutShort } kind;
    char32_t code;
    std::size_t length;
};
constexpr Utf8Sequence readUtf8(const char* text, std::size_t size, std::size_t at) {
    const auto u = static_cast<unsigned char>(text[at]);
    char32_t c;
    std::size_t extra;
    if (u < 0x80) {
        c = u;
        extra = 0;
    } else if ((u & 0xE0) == 0xC0) {
        c = u & 0x1F;
        extra = 1;
    } else if ((u & 0xF0) == 0xE0) {
        c = u & 0x0F;
        extra = 2;
    } else if ((u & 0xF8) == 0xF0) {
        c = u & 0x07;
        extra = 3;
    } else return {Utf8Sequence::kInvalid, 0, 0};
    if (extra > 0 && at + extra >= size) return {Utf8Sequence::kCutShort, 0, 0};
    for (std::size_t k = 1; k <= extra; ++k) {
        const auto cont = static_cast<unsigned char>(text[at + k]);
        if ((cont & 0xC0) != 0x80) return {Utf8Sequence::kInvalid, 0, 0};
        c = (c << 6) | (cont & 0x3F);
    }
    return {Utf8Sequence::kWhole, c, 1 + extra};
}

template <std::size_t N>
struct Utf8Literal {
    char text[N]{};
    consteval Utf8Literal(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
    }
};

template <std::size_t N>
struct Cp852Bytes {
    char bytes[N]{};
    std::size_t size = 0;
};

template <std::size_t N>
consteval Cp852Bytes<N> convertLiteral(const Utf8Literal<N>& lit) {
    Cp852Bytes<N> out;
    std::size_t i = 0;
    while (i + 1 < N) {  // the last byte is the terminating NUL
        const Utf8Sequence sequence = readUtf8(lit.text, N, i);
        if (sequence.kind == Utf8Sequence::kCutShort) throw "truncated UTF-8 in a code page 852 literal";
        if (sequence.kind == Utf8Sequence::kInvalid) throw "invalid UTF-8 in a code page 852 literal";
        int b = cp852FromUnicode(sequence.code);
        if (b < 0) throw "character outside code page 852";
        out.bytes[out.size++] = static_cast<char>(b);
        i += sequence.length;
    }
    return out;
}

template <Utf8Literal L>
inline constexpr auto kCp852Storage = convertLiteral(L);
}  // namespace detail

// "Pravý dolní roh"_cp852: a UTF-8 literal checked and converted to code page 852
// at compile time.
template <detail::Utf8Literal L>
constexpr std::string_view operator""_cp852() {
    return std::string_view(detail::kCp852Storage<L>.bytes, detail::kCp852Storage<L>.size);
}

}  // namespace pc

using pc::operator""_cp852;
