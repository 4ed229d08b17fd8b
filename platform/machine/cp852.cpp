/*
 * Converts whole strings between code page 852 and UTF-8 at run time, going through Unicode code
 * points with the header's table and sequence reader. Neither direction reports an error: input
 * that cannot be converted to code page 852 shows up as '?'.
 */
#include "platform/machine/cp852.h"

namespace pc {

std::string unicodeToUtf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        // U+00FD gives 0xC0 | 3 and 0x80 | 0x3D, the bytes C3 BD.
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

std::string cp852ToUtf8(std::string_view cp852) {
    std::string out;
    out.reserve(cp852.size() * 2);
    for (char ch : cp852) {
        auto b = static_cast<uint8_t>(ch);
        if (b < 0x80) out += ch;
        else out += unicodeToUtf8(cp852ToUnicode(b));
    }
    return out;
}

std::string utf8ToCp852(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto sequence = detail::readUtf8(utf8.data(), utf8.size(), i);
        if (sequence.kind == detail::Utf8Sequence::kCutShort) {
            // All bytes left over at a cut-off end give a single '?'.
            out += '?';
            break;
        }
        if (sequence.kind == detail::Utf8Sequence::kInvalid) {
            out += '?';
            // An invalid sequence has length 0, so the step must be made here or the loop would
            // never end. Reading resumes at the very next byte.
            ++i;
            continue;
        }
        int b = cp852FromUnicode(sequence.code);
        out += b < 0 ? '?' : static_cast<char>(b);
        i += sequence.length;
    }
    return out;
}

}  // namespace pc
