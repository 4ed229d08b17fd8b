#include "platform/machine/cp852.h"

namespace pc {

std::string unicodeToUtf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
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
        auto u = static_cast<unsigned char>(utf8[i]);
        char32_t c;
        int extra;
        if (u < 0x80) { c = u; extra = 0; }
        else if ((u & 0xE0) == 0xC0) { c = u & 0x1F; extra = 1; }
        else if ((u & 0xF0) == 0xE0) { c = u & 0x0F; extra = 2; }
        else if ((u & 0xF8) == 0xF0) { c = u & 0x07; extra = 3; }
        else { out += '?'; ++i; continue; }
        if (i + extra >= utf8.size() + 0 && extra > 0 && i + extra > utf8.size() - 1) {
            out += '?';
            break;
        }
        bool ok = true;
        for (int k = 1; k <= extra; ++k) {
            auto cont = static_cast<unsigned char>(utf8[i + k]);
            if ((cont & 0xC0) != 0x80) { ok = false; break; }
            c = (c << 6) | (cont & 0x3F);
        }
        if (!ok) { out += '?'; ++i; continue; }
        int b = cp852FromUnicode(c);
        out += b < 0 ? '?' : static_cast<char>(b);
        i += 1 + extra;
    }
    return out;
}

}  // namespace pc
