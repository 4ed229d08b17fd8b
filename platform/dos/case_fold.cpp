/*
 * Folds code page 852 bytes to small letters through a 256-entry table, filled on first use by a
 * detour through Unicode for bytes from 0x80 up.
 */
#include "platform/dos/case_fold.h"

#include <array>

#include "platform/machine/cp852.h"

namespace pc::internal {
namespace {

char32_t foldUnicode(char32_t c) {
    if (c >= 'A' && c <= 'Z') return c + 32;
    // U+00D7 is the multiplication sign, amid the capitals.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return c | 1;
    // Capitals are odd here, so U+0141 becomes U+0142; in the ranges above they are even.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? c + 1 : c;
    return c;
}

}  // namespace

uint8_t foldCp852(uint8_t c) {
    static const std::array<uint8_t, 256> kFolded = [] {
        std::array<uint8_t, 256> table{};
        for (int i = 0; i < 256; ++i) {
            const auto byte = uint8_t(i);
            int b = byte < 0x80 ? ((byte >= 'A' && byte <= 'Z') ? byte + 32 : byte)
                                : cp852FromUnicode(foldUnicode(cp852ToUnicode(byte)));
            // Without a byte for the small letter, the original stays.
            table[size_t(i)] = b < 0 ? byte : uint8_t(b);
        }
        return table;
    }();
    return kFolded[c];
}

std::string foldName(std::string_view cp852) {
    std::string out(cp852);
    for (char& c : out) c = char(foldCp852(uint8_t(c)));
    return out;
}

}  // namespace pc::internal
