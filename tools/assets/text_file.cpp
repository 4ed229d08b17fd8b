/*
 * Turns texty.def into text for an editor and back. Export cuts the file into records, takes the
 * padding off each field and writes the rest as UTF-8 with escapes. Import goes line by line:
 * TextsReader holds the bytes so far and the stage of the record under way, readRecordStart and
 * readFieldLine check a line against that stage, and the first error ends the import. Fields are
 * appended as they are read, so the order of long before short is what puts the bytes in their
 * places.
 */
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

// A raw 0x0A would end the line and a single backslash would start an escape on the way back, so
// such bytes cannot be written as they are.
bool escaped(uint8_t b) { return b < 0x20 || b == 0x7F || b == 0xF0 || b == 0xFF || b == '\\'; }

// The padding byte of a field and where its text ends.
struct Field {
    uint8_t pad = 0;
    size_t length = 0;
};

// The last byte decides, so the field must not be empty. If it is 0x00, 0x20 or 0xFF, the whole
// run of it at the end is padding: "Motor" and 75 spaces give pad 0x20 and length 5. With any
// other last byte pad stays 0, which differs from that byte, so nothing is cut and the length is
// the full field.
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
    // Padding of 0 is left unsaid, as it is what splitFieldLine assumes when a line has no pad.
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

// error decides: when it is not empty, bytes holds only what came before the fault and must not be
// used.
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
            // The length test comes first, so that the digits are read only when both exist: in
            // "\x4" at the end of a text, 3 < 3 fails and the error below is given. "\xF0" gives
            // 15 * 16 + 0 = 240.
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
        // One character adds one byte, however many bytes of UTF-8 it took, so p.bytes can be
        // measured against the field's size.
        p.bytes += char(b);
        i += s.length;
    }
    return p;
}

// Takes off one CR, so that files saved with CR LF line ends read the same as those with LF.
std::string_view stripCr(std::string_view line) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    return line;
}

// The first line of text, taken off it.
std::string_view takeLine(std::string_view& text) {
    // Without a newline end is npos: the line is all that is left, and text becomes empty, which
    // ends the loop in importTexts. Otherwise the newline goes too, so even an empty line moves
    // the text on.
    const size_t end = text.find('\n');
    const std::string_view line = stripCr(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    return line;
}

constexpr std::string_view kFieldExpected = "\"long = ...\" or \"short = ...\" expected";

// Why "[N]" cannot start text number `expected`; empty when it can.
std::string recordNumberError(std::string_view line, size_t expected) {
    size_t n = 0;
    // The line is known to start with '['. The number has to end exactly at a closing bracket that
    // is the last character: "[12]" passes, while "[]", "[1 ]" and "[1] x" do not, nor does a
    // number too large for size_t.
    auto [ptr, ec] = std::from_chars(line.data() + 1, line.data() + line.size(), n);
    if (ec != std::errc() || ptr != line.data() + line.size() - 1 || line.back() != ']')
        return "a text starts with its number in brackets, e.g. [" + std::to_string(expected) + "]";
    if (n != expected)
        return "text " + std::to_string(expected) + " expected here, not " + std::to_string(n) +
               " (a text's number is its place in the file)";
    return {};
}

// A "long = ..." or "short pad NN = ..." line taken apart.
struct FieldLine {
    bool isLong = false;
    uint8_t pad = 0;
    // A view into the text given to importTexts, valid only as long as that text.
    std::string_view value;
    std::string error;
};

FieldLine splitFieldLine(std::string_view line) {
    FieldLine f;
    // The first '=' splits the line, so the text after it may hold more of them.
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
        f.error = kFieldExpected;
        return f;
    }
    std::string_view key = line.substr(0, eq);
    f.value = line.substr(eq + 1);
    // Only the one space that export writes after '=' is taken off, so a text that begins with a
    // space keeps its own.
    if (f.value.starts_with(' ')) f.value.remove_prefix(1);
    while (key.ends_with(' ')) key.remove_suffix(1);
    // In "long pad 20" the match is at 4, the digits start at 4 + 5 = 9, and the key is cut back
    // to "long".
    if (auto at = key.find(" pad "); at != std::string_view::npos) {
        const std::string_view hex = key.substr(at + 5);
        if (hex.size() != 2 || hexDigit(hex[0]) < 0 || hexDigit(hex[1]) < 0) {
            f.error = "\"pad\" takes a byte in two hex digits, e.g. pad 20";
            return f;
        }
        f.pad = uint8_t(hexDigit(hex[0]) * 16 + hexDigit(hex[1]));
        key = key.substr(0, at);
    }
    f.isLong = key == "long";
    // Without this test an unknown key would pass for a short text, as isLong is false for both.
    if (!f.isLong && key != "short") f.error = kFieldExpected;
    return f;
}

// A field's bytes, padded to the field's size.
Parsed fieldRecordBytes(const FieldLine& f) {
    Parsed p = fieldBytes(f.value);
    if (!p.error.empty()) return p;
    const size_t size = f.isLong ? formats::kLongTextSize : formats::kShortTextSize;
    // Measured after the conversion, in bytes of code page 852 with escapes undone, so "\x20"
    // counts as one.
    if (p.bytes.size() > size) {
        p.error = std::string(f.isLong ? "the long" : "the short") + " text has " + std::to_string(p.bytes.size()) +
                  " characters, at most " + std::to_string(size);
        return p;
    }
    // Only lengthens, as longer texts were refused above; the fixed size keeps every later record
    // at its place.
    p.bytes.resize(size, char(f.pad));
    return p;
}

struct LineError {
    size_t line = 0;
    std::string why;
};

TextsImport failed(const LineError& e) { return {std::nullopt, "line " + std::to_string(e.line) + ": " + e.why}; }

// The texts read so far.
struct TextsReader {
    std::vector<uint8_t> out;
    // Where the record under way stands: 0 its number read, 1 long, 2 short.
    int stage = 2;
    // records counts the "[N]" lines accepted, so it is also the number the next one must have.
    // recordLine is the line of the latest, for errors that show only when the record turns out to
    // be incomplete.
    size_t records = 0, recordLine = 0;
    bool any = false;
};

// records was already raised for the unfinished text, hence the minus 1.
std::string missingText(const TextsReader& r, std::string_view field) {
    return "text " + std::to_string(r.records - 1) + " has no " + std::string(field) + " text";
}

// Settles the record before this one first. If that one lacks a field, the error names the line
// where it began, not the line of the new number. r changes only after all checks have passed.
std::optional<LineError> readRecordStart(TextsReader& r, std::string_view line, size_t lineNumber) {
    if (r.any && r.stage == 0) return LineError{r.recordLine, missingText(r, "long")};
    if (r.stage == 1) return LineError{r.recordLine, missingText(r, "short")};
    std::string error = recordNumberError(line, r.records);
    if (!error.empty()) return LineError{lineNumber, std::move(error)};
    ++r.records;
    r.recordLine = lineNumber;
    r.stage = 0;
    r.any = true;
    return std::nullopt;
}

std::optional<LineError> readFieldLine(TextsReader& r, std::string_view line, size_t lineNumber) {
    if (!r.any) return LineError{lineNumber, std::string(kFieldExpected)};
    const FieldLine f = splitFieldLine(line);
    if (!f.error.empty()) return LineError{lineNumber, f.error};
    // The stage says which field may come: 0 takes the long text, 1 the short one, and 2 takes
    // neither until the next "[N]".
    if (r.stage != (f.isLong ? 0 : 1))
        return LineError{lineNumber, f.isLong ? "a second long text: each text is [N], one long and one short line"
                                              : "the short text comes after the long one"};
    Parsed p = fieldRecordBytes(f);
    if (!p.error.empty()) return LineError{lineNumber, p.error};
    r.out.insert(r.out.end(), p.bytes.begin(), p.bytes.end());
    r.stage = f.isLong ? 1 : 2;
    return std::nullopt;
}

}  // namespace

TextsExport exportTexts(std::span<const uint8_t> file) {
    const size_t whole = file.size() / formats::kTextRecordSize;
    const size_t rest = file.size() % formats::kTextRecordSize;
    // Besides whole records, a rest of exactly 80 bytes is accepted: 200 bytes are text 0 and the
    // long text of text 1, while 199 are refused.
    if (rest != 0 && rest != formats::kLongTextSize)
        return {std::nullopt, "damaged: " + std::to_string(file.size()) + " bytes are not whole records of 120 bytes" +
                                  " (nor a last one of only its 80-byte long text)"};
    std::string out(kHeader);
    // Runs on the byte offset and not up to whole, so that a last record with only its long text
    // is shown too.
    for (size_t n = 0; n * formats::kTextRecordSize < file.size(); ++n) {
        std::span<const uint8_t> record = file.subspan(n * formats::kTextRecordSize);
        out += "\n[" + std::to_string(n) + "]\n";
        appendField(out, "long", record.first(formats::kLongTextSize));
        if (n < whole) appendField(out, "short", record.subspan(formats::kLongTextSize, formats::kShortTextSize));
    }
    return {out, {}};
}

TextsImport importTexts(std::string_view text) {
    // A byte order mark left in place would make the first line neither a comment nor a record.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    TextsReader r;
    size_t lineNumber = 0;
    while (!text.empty()) {
        // Counted before comments and blank lines are skipped, so that errors give the line an
        // editor shows.
        ++lineNumber;
        const std::string_view line = takeLine(text);
        if (line.empty() || line.front() == '#') continue;
        const std::optional<LineError> e = line.front() == '[' ? readRecordStart(r, line, lineNumber)
                                                               : readFieldLine(r, line, lineNumber);
        if (e) return failed(*e);
    }
    // Stage 1 is let through here, unlike in readRecordStart: the last text may lack its short
    // field, and the result then ends with the 80 bytes of the long one.
    if (r.any && r.stage == 0) return failed({r.recordLine, missingText(r, "long")});
    return {r.out, {}};
}

}  // namespace assets
