// texty.def as a UTF-8 text file a person can edit, and back. Each record is a line
// "[N]" and its two fields:
//
//   [5]
//   long = Nastavení volnoběhu motoru
//   short = Otáčky motoru
//
// A field's text is its bytes up to its padding, code page 852 shown as UTF-8. Bytes
// below 32, 127, 240 (soft hyphen) and 255 (no-break space) are written "\xNN", the
// backslash "\\", and a space that ends the text "\x20", so editors that trim lines
// lose nothing. Padding is bytes of 0 (as textdef writes it); a field padded with
// spaces or bytes of 255 says so: "long pad 20 = ...". Lines starting with "#" are
// comments. Records are numbered from 0 on, in order, as their number is their place
// in the file; the last may hold only its long text, as a file of N x 120 + 80 bytes
// does.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace assets {

struct TextsExport {
    std::optional<std::string> text;
    std::string error;  // why not: the size is not whole records
};

TextsExport exportTexts(std::span<const uint8_t> textyDef);

struct TextsImport {
    std::optional<std::vector<uint8_t>> textyDef;
    std::string error;  // "line N: why"
};

TextsImport importTexts(std::string_view text);

}  // namespace assets
