/*
 * Streams samples to disk behind a 44-byte header that is written twice: as a placeholder on open,
 * and again on close, when the data size is known. The write methods add to the byte count that
 * the final header reports, and do nothing while no file is open.
 */
#include "platform/devices/sound/wav_writer.h"

namespace pc {
namespace {

void put16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

}  // namespace

WavWriter::~WavWriter() { close(); }

bool WavWriter::open(const std::string& hostPath, uint32_t rate, int bits) {
    close();
    file_ = std::fopen(hostPath.c_str(), "wb");
    if (!file_) return false;
    std::setvbuf(file_, nullptr, _IOFBF, 1 << 16);
    rate_ = rate;
    bits_ = bits;
    dataBytes_ = 0;
    writeHeader();
    return true;
}

// Reaches the file only when close rewrites the header; one rate then applies to the whole
// recording, including samples already written.
void WavWriter::setRate(uint32_t rate) { rate_ = rate; }

void WavWriter::writeHeader() {
    uint8_t h[44] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' '};
    // The cap keeps the RIFF size within 32 bits: 0xFFFFFFD0 + 36 is 0xFFFFFFF4.
    uint32_t data = dataBytes_ > 0xFFFFFFD0u ? 0xFFFFFFD0u : uint32_t(dataBytes_);
    uint16_t blockAlign = uint16_t(bits_ / 8);
    put32(h + 4, 36 + data);
    put32(h + 16, 16);
    put16(h + 20, 1);  // PCM
    put16(h + 22, 1);  // mono
    put32(h + 24, rate_);
    put32(h + 28, rate_ * blockAlign);
    put16(h + 32, blockAlign);
    put16(h + 34, uint16_t(bits_));
    h[36] = 'd';
    h[37] = 'a';
    h[38] = 't';
    h[39] = 'a';
    put32(h + 40, data);
    std::fwrite(h, 1, sizeof h, file_);
}

void WavWriter::write8(const uint8_t* samples, size_t count) {
    if (!file_ || count == 0) return;
    std::fwrite(samples, 1, count, file_);
    dataBytes_ += count;
}

void WavWriter::write16(const int16_t* samples, size_t count) {
    if (!file_ || count == 0) return;
    uint8_t buf[1024];
    while (count > 0) {
        // At most 512 samples a round fit the buffer, where put16 makes them little-endian on
        // every host.
        size_t n = count < sizeof buf / 2 ? count : sizeof buf / 2;
        for (size_t i = 0; i < n; ++i) put16(buf + 2 * i, uint16_t(samples[i]));
        std::fwrite(buf, 2, n, file_);
        dataBytes_ += 2 * n;
        samples += n;
        count -= n;
    }
}

void WavWriter::close() {
    if (!file_) return;
    std::fflush(file_);
    std::fseek(file_, 0, SEEK_SET);
    writeHeader();
    std::fclose(file_);
    file_ = nullptr;
}

}  // namespace pc
