// Lines of a DOS text file held in memory: a line ends with CR LF, a Ctrl-Z or the
// physical end ends the file, and only the first 255 characters of a line are kept.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace formats {

inline constexpr size_t kMaxLineLength = 255;

class TextLineReader {
public:
    explicit TextLineReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool atEnd() const { return pos_ >= bytes_.size() || bytes_[pos_] == 0x1A; }
    // The next line without its end; false at the end of the file.
    bool readLine(std::string& line);

private:
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

std::vector<std::string> splitTextLines(std::span<const uint8_t> bytes);

}  // namespace formats
