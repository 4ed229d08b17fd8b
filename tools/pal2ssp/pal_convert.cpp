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

private:
    std::span<const uint8_t> text_;
    size_t pos_ = 0;
};

uint8_t readValue(CharReader& in, uint8_t end) {
    std::string text;
    for (;;) {
        uint8_t c = in.read();
        if (c == end) break;
        text.push_back(char(c));
        if (in.eof()) break;
    }
    if (end == '\r') in.read();  // the line feed
    return uint8_t(palValue(text));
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
