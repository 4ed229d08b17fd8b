// A WAV file written as samples arrive; the sizes in the header are set at close.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace pc {

class WavWriter {
public:
    WavWriter() = default;
    ~WavWriter();
    WavWriter(const WavWriter&) = delete;
    WavWriter& operator=(const WavWriter&) = delete;

    // Opens a mono file of 8-bit unsigned or 16-bit signed samples; false when the
    // file cannot be created.
    bool open(const std::string& hostPath, uint32_t rate, int bits);
    bool isOpen() const { return file_ != nullptr; }
    void setRate(uint32_t rate);
    void write8(const uint8_t* samples, size_t count);
    void write16(const int16_t* samples, size_t count);
    void close();

private:
    void writeHeader();
    std::FILE* file_ = nullptr;
    uint32_t rate_ = 0;
    int bits_ = 8;
    uint64_t dataBytes_ = 0;
};

}  // namespace pc
