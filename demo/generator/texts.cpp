// texty.def from demo/texts.txt: one text a line, "number | long text | short text",
// UTF-8, converted to code page 852. Each text is checked against the width the font
// has where the front end draws it (9 pixels a character).
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "demo/generator/generator.h"
#include "formats/text_record.h"
#include "platform/machine/cp852.h"

namespace demo {

namespace {

// A field between two bars: one space after the bar belongs to the layout of the
// source, further leading spaces are the text's own.
std::string field(const std::string& s) {
    size_t a = s.empty() || s[0] != ' ' ? 0 : 1, b = s.find_last_not_of(' ');
    return b == std::string::npos || b < a ? "" : s.substr(a, b - a + 1);
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

std::string toCp852(const std::string& utf8, int line) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        auto u = uint8_t(utf8[i]);
        int extra = u < 0x80 ? 0 : (u & 0xE0) == 0xC0 ? 1 : (u & 0xF0) == 0xE0 ? 2 : 3;
        char32_t c = extra == 0 ? u : extra == 1 ? (u & 0x1F) : extra == 2 ? (u & 0x0F) : (u & 0x07);
        for (int k = 1; k <= extra && i + k < utf8.size(); ++k) c = (c << 6) | (uint8_t(utf8[i + k]) & 0x3F);
        int b = pc::cp852FromUnicode(c);
        if (b < 0)
            throw std::runtime_error("texts.txt line " + std::to_string(line) + ": a character outside code page 852");
        out += char(b);
        i += 1 + extra;
    }
    return out;
}

// Where the front end draws text n (x in 640 x 400), and the right edge it must keep to.
struct Place {
    int x;
    int right;  // last column the long text may use
};

Place placeOf(int n) {
    if (n <= 13) return {200, 639};
    if (n == 19) return {240, 409};  // inside the wait box, whose frame is at x 410
    return {10, 639};
}

// Characters that fit: character i starts at x + 9 i and is 8 pixels wide.
size_t fits(int x, int right) { return size_t((right - 7 - x) / 9 + 1); }

}  // namespace

std::vector<uint8_t> makeTextTable(const std::string& sourcePath) {
    std::ifstream in(sourcePath);
    if (!in) throw std::runtime_error("cannot read " + sourcePath);
    std::map<int, std::pair<std::string, std::string>> texts;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (trim(line).empty() || trim(line)[0] == '#') continue;
        std::istringstream fields(line);
        std::string number, longText, shortText;
        std::getline(fields, number, '|');
        std::getline(fields, longText, '|');
        std::getline(fields, shortText, '|');
        int n = std::stoi(trim(number));
        std::string l = toCp852(field(longText), lineNumber), s = toCp852(field(shortText), lineNumber);
        Place p = placeOf(n);
        if (l.size() > fits(p.x, p.right))
            throw std::runtime_error("text " + std::to_string(n) + ": the long text is longer than " +
                                     std::to_string(fits(p.x, p.right)) + " characters");
        if (s.size() > fits(p.x / 2, 319))
            throw std::runtime_error("text " + std::to_string(n) + ": the short text is longer than " +
                                     std::to_string(fits(p.x / 2, 319)) + " characters");
        texts[n] = {l, s};
    }
    int last = texts.empty() ? -1 : texts.rbegin()->first;
    std::vector<uint8_t> out;
    for (int n = 0; n <= last; ++n) {
        auto it = texts.find(n);
        auto record = it == texts.end() ? formats::buildTextRecord("", "")
                                        : formats::buildTextRecord(it->second.first, it->second.second);
        out.insert(out.end(), record.begin(), record.end());
    }
    return out;
}

}  // namespace demo
