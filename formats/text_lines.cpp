/*
 * Cuts DOS text into lines by moving a single position through the bytes, with splitTextLines
 * collecting what readLine yields until it returns false.
 */
#include "formats/text_lines.h"

namespace formats {

bool TextLineReader::readLine(std::string& line) {
    line.clear();
    if (atEnd()) return false;
    while (!atEnd()) {
        uint8_t c = bytes_[pos_];
        if (c == '\n') {
            ++pos_;
            break;
        }
        if (c == '\r') {
            ++pos_;
            // A lone CR ends a line too; taking the LF with it keeps CR LF from yielding an extra
            // empty line.
            if (pos_ < bytes_.size() && bytes_[pos_] == '\n') ++pos_;
            break;
        }
        // Characters past the limit are dropped but still stepped over, so they do not start the
        // next line.
        if (line.size() < kMaxLineLength) line.push_back(char(c));
        ++pos_;
    }
    return true;
}

std::vector<std::string> splitTextLines(std::span<const uint8_t> bytes) {
    std::vector<std::string> lines;
    TextLineReader reader(bytes);
    std::string line;
    while (reader.readLine(line)) lines.push_back(line);
    return lines;
}

}  // namespace formats
