#include "tools/pal2ssp/pal_convert.h"

#include <algorithm>
#include <optional>

namespace pal2ssp {

namespace {

constexpr char kCtrlZ = 0x1A;

// The lines of a text up to its end or a Ctrl-Z, each without its LF or CR LF.
class Lines {
public:
    explicit Lines(std::string_view text) : rest_(text.substr(0, text.find(kCtrlZ))) {}
    bool next(std::string_view& line) {
        if (rest_.empty()) return false;
        size_t end = rest_.find('\n');
        line = rest_.substr(0, end);
        rest_ = end == std::string_view::npos ? std::string_view{} : rest_.substr(end + 1);
        if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
        ++number_;
        return true;
    }
    int number() const { return number_; }

private:
    std::string_view rest_;
    int number_ = 0;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The next word of blanks-separated text; empty at its end.
std::string_view nextWord(std::string_view& s) {
    while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
    size_t end = 0;
    while (end < s.size() && !isBlank(s[end])) ++end;
    std::string_view word = s.substr(0, end);
    s.remove_prefix(end);
    return word;
}

// A word as the message shows it: printable ASCII as it is, other bytes as \xNN,
// cut after 20 characters.
std::string shown(std::string_view word) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : word.substr(0, 20)) {
        auto b = uint8_t(c);
        if (b >= 0x20 && b < 0x7F) {
            out += c;
        } else {
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
    }
    if (word.size() > 20) out += "...";
    return out;
}

std::optional<unsigned> wholeNumber(std::string_view word, unsigned max) {
    if (word.empty() || word.size() > 9) return std::nullopt;
    unsigned value = 0;
    for (char c : word) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + unsigned(c - '0');
    }
    if (value > max) return std::nullopt;
    return value;
}

// Appends the colour of a line to `ssp`; the reason when the line is no colour. A
// GIMP line may go on with the colour's name.
std::string readColour(std::string_view line, bool nameMayFollow, std::vector<uint8_t>& ssp) {
    std::string_view rest = line;
    uint8_t rgb[3];
    for (int i = 0; i < 3; ++i) {
        std::string_view word = nextWord(rest);
        if (word.empty()) {
            if (i == 0) return "an empty line; a colour is three whole numbers 0..255";
            return std::to_string(i) + (i == 1 ? " number" : " numbers") + " where a colour has 3";
        }
        auto value = wholeNumber(word, 255);
        if (!value) return "\"" + shown(word) + "\" is not a whole number 0..255";
        rgb[i] = uint8_t(*value);
    }
    if (!nameMayFollow && !trimmed(rest).empty()) return "more than the 3 numbers of a colour";
    ssp.insert(ssp.end(), rgb, rgb + 3);
    return {};
}

std::string atLine(int number, const std::string& why) { return "line " + std::to_string(number) + ": " + why; }

PaletteRead refused(std::string why) { return {{}, std::move(why)}; }

// The colour lines that follow, up to the text's end; `gimp` passes over blank lines
// and comments and takes a name after the numbers.
PaletteRead readColourLines(Lines& lines, bool gimp) {
    PaletteRead read;
    std::string_view line;
    while (lines.next(line)) {
        if (gimp && (trimmed(line).empty() || trimmed(line).starts_with('#'))) continue;
        if (read.ssp.size() == kMaxColours * 3) return refused(atLine(lines.number(), "more than 256 colours"));
        if (std::string why = readColour(line, gimp, read.ssp); !why.empty())
            return refused(atLine(lines.number(), why));
    }
    if (read.ssp.empty()) return refused("the file holds no colour");
    return read;
}

uint32_t littleEndian(std::span<const uint8_t> b, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + size_t(i)];
    return v;
}

bool startsWith(std::span<const uint8_t> file, std::string_view text, size_t at = 0) {
    return file.size() >= at + text.size() && std::equal(text.begin(), text.end(), file.begin() + long(at));
}

// The first line of the text is `header` (blanks after it allowed).
bool firstLineIs(std::string_view text, std::string_view header) {
    Lines lines(text);
    std::string_view line;
    return lines.next(line) && trimmed(line) == header;
}

}  // namespace

PaletteRead readPlainPal(std::string_view text) {
    Lines lines(text);
    return readColourLines(lines, false);
}

PaletteRead readJascPal(std::string_view text) {
    Lines lines(text);
    std::string_view line;
    lines.next(line);
    if (!lines.next(line) || trimmed(line) != "0100")
        return refused(atLine(2, "the JASC-PAL version \"" + shown(trimmed(line)) + "\"; 0100 is known"));
    auto count = lines.next(line) ? wholeNumber(trimmed(line), kMaxColours) : std::nullopt;
    if (!count || *count == 0)
        return refused(atLine(3, "the colour count \"" + shown(trimmed(line)) + "\" is not 1..256"));
    PaletteRead read = readColourLines(lines, false);
    if (read.refusal.empty() && read.ssp.size() != size_t(*count) * 3)
        return refused("the header states " + std::to_string(*count) + " colours, the file holds " +
                       std::to_string(read.ssp.size() / 3));
    return read;
}

PaletteRead readGimpPal(std::string_view text) {
    Lines lines(text);
    std::string_view line;
    lines.next(line);
    // "Name:" and "Columns:" follow the first line.
    Lines afterHeader = lines;
    while (lines.next(line) && (trimmed(line).starts_with("Name:") || trimmed(line).starts_with("Columns:")))
        afterHeader = lines;
    return readColourLines(afterHeader, true);
}

PaletteRead readRiffPal(std::span<const uint8_t> file) {
    if (!startsWith(file, "PAL ", 8)) return refused("a RIFF file that holds no palette");
    size_t end = std::min<size_t>(file.size(), 8 + size_t(littleEndian(file, 4, 4)));
    for (size_t at = 12; at + 8 <= end;) {
        size_t size = littleEndian(file, at + 4, 4);
        if (size > end - at - 8) return refused("a RIFF chunk runs past the end of the file");
        if (startsWith(file, "data", at)) {
            if (size < 4) return refused("the RIFF palette's data chunk is too short");
            size_t count = littleEndian(file, at + 10, 2);
            if (count == 0 || count > kMaxColours)
                return refused("the RIFF palette holds " + std::to_string(count) + " colours; 1..256 convert");
            if (size < 4 + 4 * count) return refused("the RIFF palette's data end before its colours do");
            PaletteRead read;
            for (size_t i = 0; i < count; ++i) {
                auto entry = file.subspan(at + 12 + 4 * i, 3);  // red, green, blue, flags
                read.ssp.insert(read.ssp.end(), entry.begin(), entry.end());
            }
            return read;
        }
        at += 8 + size + (size & 1);
    }
    return refused("a RIFF palette without its data chunk");
}

PaletteRead readPalette(std::span<const uint8_t> file) {
    if (startsWith(file, "RIFF")) return readRiffPal(file);
    std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
    if (firstLineIs(text, "GIMP Palette")) return readGimpPal(text);
    if (firstLineIs(text, "JASC-PAL")) return readJascPal(text);
    return readPlainPal(text);
}

std::string sspNameFor(std::string_view palName) {
    std::string base(palName);
    size_t dot = base.find('.');
    if (dot != std::string::npos) base.erase(dot, 4);
    return base + ".ssp";
}

}  // namespace pal2ssp
