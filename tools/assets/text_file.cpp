#include "tools/assets/text_file.h"

#include <charconv>
#include <cstdio>

#include "formats/text_record.h"
#include "platform/machine/cp852.h"

namespace assets {

namespace {

constexpr std::string_view kHeader =
    "# Texts of texty.def, one record a text: its number, the long text (at most 80\n"
    "# characters, the 640 x 400 mode) and the short one (at most 40, 320 x 200).\n"
    "# \\xNN is a byte by its hex code, \\\\ a backslash; \"pad 20\" pads with that byte\n"
    "# instead of 0. A text's number is its place: add new texts at the end.\n";

bool escaped(uint8_t b) { return b < 0x20 || b == 0x7F || b == 0xF0 || b == 0xFF || b == '\\'; }

// The padding byte of a field and where its text ends.
struct Field {
    uint8_t pad = 0;
    size_t length = 0;
};

Field splitField(std::span<const uint8_t> field) {
    Field f;
    const uint8_t last = field.back();
    if (last == 0x00 || last == 0x20 || last == 0xFF) f.pad = last;
    f.length = field.size();
    if (f.pad == last)
        while (f.length > 0 && field[f.length - 1] == f.pad) --f.length;
    return f;
}

void appendHex(std::string& out, uint8_t b) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02X", b);
    out += hex;
}

void appendField(std::string& out, std::string_view key, std::span<const uint8_t> field) {
    const Field f = splitField(field);
    out += key;
    if (f.pad != 0) {
        out += " pad ";
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", f.pad);
        out += hex;
    }
    out += " = ";
    for (size_t i = 0; i < f.length; ++i) {
        const uint8_t b = field[i];
        if (b == '\\') out += "\\\\";
        else if (escaped(b) || (b == ' ' && i + 1 == f.length)) appendHex(out, b);
        else out += pc::unicodeToUtf8(pc::cp852ToUnicode(b));
    }
    out += '\n';
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

struct Parsed {
    std::string bytes;
    std::string error;
};

// A field's text from UTF-8 to code page 852, escapes undone.
Parsed fieldBytes(std::string_view text) {
    Parsed p;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '\\') {
            if (i + 1 < text.size() && text[i + 1] == '\\') {
                p.bytes += '\\';
                i += 2;
                continue;
            }
            if (i + 3 < text.size() && text[i + 1] == 'x' && hexDigit(text[i + 2]) >= 0 && hexDigit(text[i + 3]) >= 0) {
                p.bytes += char(hexDigit(text[i + 2]) * 16 + hexDigit(text[i + 3]));
                i += 4;
                continue;
            }
            p.error = "a backslash starts \\xNN (two hex digits) or \\\\";
            return p;
        }
        const pc::detail::Utf8Sequence s = pc::detail::readUtf8(text.data(), text.size(), i);
        if (s.kind != pc::detail::Utf8Sequence::kWhole) {
            p.error = "not UTF-8";
            return p;
        }
        const int b = pc::cp852FromUnicode(s.code);
        if (b < 0) {
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", unsigned(s.code));
            p.error = "\"" + std::string(text.substr(i, s.length)) + "\" (" + code + ") is not in code page 852";
            return p;
        }
        p.bytes += char(b);
        i += s.length;
    }
    return p;
}

std::string_view stripCr(std::string_view line) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

}  // namespace

TextsExport exportTexts(std::span<const uint8_t> file) {
    const size_t whole = file.size() / formats::kTextRecordSize;
    const size_t rest = file.size() % formats::kTextRecordSize;
    if (rest != 0 && rest != formats::kLongTextSize)
        return {std::nullopt, "damaged: " + std::to_string(file.size()) + " bytes are not whole records of 120 bytes" +
                                  " (nor a last one of only its 80-byte long text)"};
    std::string out(kHeader);
    for (size_t n = 0; n * formats::kTextRecordSize < file.size(); ++n) {
        std::span<const uint8_t> record = file.subspan(n * formats::kTextRecordSize);
        out += "\n[" + std::to_string(n) + "]\n";
        appendField(out, "long", record.first(formats::kLongTextSize));
        if (n < whole) appendField(out, "short", record.subspan(formats::kLongTextSize, formats::kShortTextSize));
    }
    return {out, {}};
}

TextsImport importTexts(std::string_view text) {
    std::vector<uint8_t> out;
    auto fail = [](size_t line, std::string_view why) {
        return TextsImport{std::nullopt, "line " + std::to_string(line) + ": " + std::string(why)};
    };
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    // Where the record under way stands: -1 none yet, 0 its number read, 1 long, 2 short.
    int stage = 2;
    size_t records = 0, recordLine = 0, lineNumber = 0;
    bool any = false;
    while (!text.empty()) {
        ++lineNumber;
        const size_t end = text.find('\n');
        const std::string_view line = stripCr(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            if (any && stage == 0) return fail(recordLine, "text " + std::to_string(records - 1) + " has no long text");
            if (stage == 1) return fail(recordLine, "text " + std::to_string(records - 1) + " has no short text");
            size_t n = 0;
            auto [ptr, ec] = std::from_chars(line.data() + 1, line.data() + line.size(), n);
            if (ec != std::errc() || ptr != line.data() + line.size() - 1 || line.back() != ']')
                return fail(lineNumber,
                            "a text starts with its number in brackets, e.g. [" + std::to_string(records) + "]");
            if (n != records)
                return fail(lineNumber, "text " + std::to_string(records) + " expected here, not " + std::to_string(n) +
                                            " (a text's number is its place in the file)");
            ++records;
            recordLine = lineNumber;
            stage = 0;
            any = true;
            continue;
        }
        const size_t eq = line.find('=');
        if (!any || eq == std::string_view::npos) return fail(lineNumber, "\"long = ...\" or \"short = ...\" expected");
        std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
        if (value.starts_with(' ')) value.remove_prefix(1);
        while (key.ends_with(' ')) key.remove_suffix(1);
        uint8_t pad = 0;
        if (auto at = key.find(" pad "); at != std::string_view::npos) {
            const std::string_view hex = key.substr(at + 5);
            if (hex.size() != 2 || hexDigit(hex[0]) < 0 || hexDigit(hex[1]) < 0)
                return fail(lineNumber, "\"pad\" takes a byte in two hex digits, e.g. pad 20");
            pad = uint8_t(hexDigit(hex[0]) * 16 + hexDigit(hex[1]));
            key = key.substr(0, at);
        }
        const bool isLong = key == "long";
        if (!isLong && key != "short") return fail(lineNumber, "\"long = ...\" or \"short = ...\" expected");
        if (stage != (isLong ? 0 : 1))
            return fail(lineNumber, isLong ? "a second long text: each text is [N], one long and one short line"
                                           : "the short text comes after the long one");
        Parsed p = fieldBytes(value);
        if (!p.error.empty()) return fail(lineNumber, p.error);
        const size_t size = isLong ? formats::kLongTextSize : formats::kShortTextSize;
        if (p.bytes.size() > size)
            return fail(lineNumber, std::string(isLong ? "the long" : "the short") + " text has " +
                                        std::to_string(p.bytes.size()) + " characters, at most " +
                                        std::to_string(size));
        p.bytes.resize(size, char(pad));
        out.insert(out.end(), p.bytes.begin(), p.bytes.end());
        stage = isLong ? 1 : 2;
    }
    if (any && stage == 0) return fail(recordLine, "text " + std::to_string(records - 1) + " has no long text");
    return {out, {}};
}

}  // namespace assets
