#include <benchmark/benchmark.h>

#include <random>

#include "tools/pcx2obr/pcx_decode.h"

namespace {

// Decodes a 640 x 400 picture's data as pcx2obr does: the whole picture into storage
// kept between pictures.
void decodeRepeatedly(benchmark::State& state, const std::vector<uint8_t>& data) {
    pcx2obr::PcxHeader header{639, 399, 640};
    std::vector<uint8_t> pixels;
    for (auto _ : state) {
        pcx2obr::decodePcxPixels(header, data, pixels);
        benchmark::DoNotOptimize(pixels.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 640 * 400);
}

// A 640 x 400 background: short runs mixed with single pixels, as paint programs write.
std::vector<uint8_t> backgroundData() {
    std::mt19937 rnd(7);
    std::vector<uint8_t> data;
    for (int y = 0; y < 400; ++y) {
        int x = 0;
        while (x < 640) {
            int count = std::min<int>(1 + int(rnd() % 20), 640 - x);
            data.push_back(uint8_t(0xC0 + count));
            data.push_back(uint8_t(rnd()));
            x += count;
        }
    }
    return data;
}

void BM_DecodeBackground(benchmark::State& state) { decodeRepeatedly(state, backgroundData()); }
BENCHMARK(BM_DecodeBackground);

// A 640 x 400 photograph or plasma as ImageMagick writes it: literals, and runs of
// one to eight, most of them one or two long, at random.
void BM_DecodeDetailed(benchmark::State& state) {
    std::mt19937 rnd(11);
    std::vector<uint8_t> data;
    for (int y = 0; y < 400; ++y) {
        int x = 0;
        while (x < 640) {
            const unsigned kind = rnd() % 100;
            const int count = std::min(kind < 40   ? 0
                                       : kind < 65 ? 1
                                       : kind < 85 ? 2
                                       : kind < 93 ? 3
                                                   : 4 + int(rnd() % 5),
                                       640 - x);
            if (count == 0) {
                data.push_back(uint8_t(rnd() % 0xC0));
                ++x;
            } else {
                data.push_back(uint8_t(0xC0 + count));
                data.push_back(uint8_t(rnd()));
                x += count;
            }
        }
    }
    decodeRepeatedly(state, data);
}
BENCHMARK(BM_DecodeDetailed);

}  // namespace
