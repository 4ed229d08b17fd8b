// Helpers of the sound tests: a tap that records the port writes the program makes,
// WAV fixtures and a reader for the capture files.
#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "formats/cmf.h"
#include "formats/test_cmf.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_impl.h"

namespace soundtest {

// Records every write to a set of ports and passes reads and writes on to the
// device that served them before.
class PortTap : public pc::PortDevice {
public:
    PortTap(pc::Machine& m, std::vector<uint16_t> ports) : m_(m), ports_(std::move(ports)) {
        for (uint16_t p : ports_) {
            previous_.push_back(m_.impl().device(p));
            m_.mapPorts(p, p, this);
        }
    }
    ~PortTap() override {
        for (size_t i = 0; i < ports_.size(); ++i) m_.mapPorts(ports_[i], ports_[i], previous_[i]);
    }
    uint8_t read(uint16_t port) override {
        pc::PortDevice* d = device(port);
        return d ? d->read(port) : 0xFF;
    }
    void write(uint16_t port, uint8_t value) override {
        writes.emplace_back(port, value);
        if (pc::PortDevice* d = device(port)) d->write(port, value);
    }
    std::vector<std::pair<uint16_t, uint8_t>> writes;

private:
    pc::PortDevice* device(uint16_t port) {
        for (size_t i = 0; i < ports_.size(); ++i)
            if (ports_[i] == port) return previous_[i];
        return nullptr;
    }
    pc::Machine& m_;
    std::vector<uint16_t> ports_;
    std::vector<pc::PortDevice*> previous_;
};

inline std::vector<uint16_t> portRange(uint16_t first, uint16_t last) {
    std::vector<uint16_t> v;
    for (uint32_t p = first; p <= last; ++p) v.push_back(uint16_t(p));
    return v;
}

// A WAV file as the program reads it: a 46-byte header, then the sample bytes.
inline std::string wavFixture(const std::vector<uint8_t>& samples) {
    std::string bytes(46, '\0');
    bytes.replace(0, 4, "RIFF");
    bytes.replace(8, 8, "WAVEfmt ");
    bytes.append(samples.begin(), samples.end());
    return bytes;
}

inline void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

struct Wav {
    uint32_t rate = 0;
    int bits = 0;
    std::vector<int> samples;  // 8-bit as 0..255, 16-bit signed
};

inline Wav readWav(const std::string& path) {
    std::string b = readFile(path);
    Wav w;
    if (b.size() < 44) return w;
    auto u32 = [&](size_t at) {
        return uint32_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 |
                        uint32_t(uint8_t(b[at + 3])) << 24);
    };
    w.rate = u32(24);
    w.bits = uint8_t(b[34]);
    uint32_t size = u32(40);
    for (size_t i = 44; i + (w.bits / 8) <= 44 + size && i < b.size(); i += w.bits / 8) {
        if (w.bits == 8) w.samples.push_back(uint8_t(b[i]));
        else w.samples.push_back(int16_t(uint8_t(b[i]) | uint8_t(b[i + 1]) << 8));
    }
    return w;
}

using formats::testing::pureToneInstrument;

// The frequency of a stretch of samples by its rising zero crossings.
inline double frequency(const std::vector<int>& s, size_t from, size_t to, double rate) {
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = from + 1; i < to && i < s.size(); ++i)
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (crossings++ == 0) first = i;
            last = i;
        }
    return crossings < 2 ? 0 : (crossings - 1) * rate / double(last - first);
}

inline double rms(const std::vector<int>& s, size_t from, size_t to) {
    double sum = 0;
    for (size_t i = from; i < to && i < s.size(); ++i) sum += double(s[i]) * s[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0;
}

}  // namespace soundtest
