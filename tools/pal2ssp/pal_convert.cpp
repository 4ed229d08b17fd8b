#include "tools/pal2ssp/pal_convert.h"

#include "formats/decimal.h"

namespace pal2ssp {

namespace {

constexpr uint8_t kCtrlZ = 0x1A;

// Character reading of a DOS text file: at its end (or at a Ctrl-Z) every read gives
// Ctrl-Z.
class CharReader {
public:
    explicit CharReader(std::span<const uint8_t> text) : text_(text) {}
    bool eof() const { return pos_ >= text_.size() || text_[pos_] == kCtrlZ; }
    uint8_t read() { return eof() ? kCtrlZ : text_[pos_++]; }
    // Passes `line` and its CR LF or LF when the text goes on with it.
    bool skipLine(std::string_view line) {
        std::string_view rest(reinterpret_cast<const char*>(text_.data()) + pos_, text_.size() - pos_);
        if (!rest.starts_with(line)) return false;
        rest.remove_prefix(line.size());
        size_t end = rest.starts_with("\r\n") ? 2 : rest.starts_with("\n") ? 1 : 0;
        if (end == 0) return false;
        pos_ += line.size() + end;
        return true;
    }
    void skipAnyLine() {
        while (!eof() && text_[pos_] != '\n') ++pos_;
        if (!eof()) ++pos_;
    }

private:
    std::span<const uint8_t> text_;
    size_t pos_ = 0;
};

// A line ends at CR LF, or at LF alone as files written on Unix have it.
uint8_t readValue(CharReader& in, uint8_t end) {
    std::string text;
    for (;;) {
        uint8_t c = in.read();
        if (c == end) break;
        if (end == '\r' && c == '\n') return uint8_t(palValue(text));
        text.push_back(char(c));
        if (in.eof()) break;
    }
    if (end == '\r') in.read();  // the line feed
    return uint8_t(palValue(text));
}

// The three header lines of a JASC-PAL file: its name, the version and the count.
void skipJascHeader(CharReader& in) {
    if (!in.skipLine("JASC-PAL")) return;
    in.skipAnyLine();
    in.skipAnyLine();
}

}  // namespace

int16_t palValue(std::string_view text) {
    auto value = formats::parseDecimal(text);
    if (!value || *value < INT16_MIN || *value > INT16_MAX) return 0;
    return int16_t(*value);
}

std::vector<uint8_t> palToSsp(std::span<const uint8_t> text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 + 3);
    CharReader in(text);
    skipJascHeader(in);
    do {
        out.push_back(readValue(in, ' '));
        out.push_back(readValue(in, ' '));
        out.push_back(readValue(in, '\r'));
    } while (!in.eof());
    return out;
}

std::string sspNameFor(std::string_view palName) {
    std::string base(palName);
    size_t dot = base.find('.');
    if (dot != std::string::npos) base.erase(dot, 4);
    return base + ".ssp";
}

}  // namespace pal2ssp
