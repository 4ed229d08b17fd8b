#include "tools/pcx2obr/pcx_decode.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pcx2obr {

namespace {
uint16_t word(std::span<const uint8_t, kPcxHeaderSize> b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
}  // namespace

PcxHeader decodePcxHeader(std::span<const uint8_t, kPcxHeaderSize> header) {
    return {word(header, 8), word(header, 10), word(header, 66), word(header, 4), word(header, 6)};
}

std::optional<PcxPalette> pcxPalette(std::span<const uint8_t> file) {
    if (file.size() < kPcxPaletteTrailer) return std::nullopt;
    auto trailer = file.subspan(file.size() - kPcxPaletteTrailer);
    if (trailer[0] != 12) return std::nullopt;
    PcxPalette palette;
    std::copy(trailer.begin() + 1, trailer.end(), palette.begin());
    return palette;
}

PcxPalette dacTable(const PcxPalette& palette) {
    PcxPalette table;
    for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t(palette[i] >> 2);
    return table;
}

std::string sizeRefusal(const PcxHeader& header, uint64_t dataBytes) {
    uint64_t capacity = dataBytes / 2 * 63 + dataBytes % 2;
    uint64_t needed = uint64_t(header.height()) * std::max<uint32_t>(header.width(), header.bytesPerLine);
    if (needed <= capacity) return {};
    return "its " + std::to_string(dataBytes) + " bytes of data cannot fill the " + std::to_string(header.width()) +
           " x " + std::to_string(header.height()) + " pixels it states";
}

namespace {

constexpr uint64_t kEachByte = 0x0101010101010101ull;  // times a byte: that byte eight times

inline void fill8(uint8_t* at, uint64_t bytes) { std::memcpy(at, &bytes, 8); }

// The first `count` (at most 8) of eight bytes set to `value`, the others kept: short
// runs near a row's end without a call.
void fillShort(uint8_t* at, uint8_t value, uint32_t count) {
    uint64_t bytes;
    std::memcpy(&bytes, at, 8);
    const uint64_t mask = count == 8 ? ~0ull : (uint64_t(1) << (8 * count)) - 1;
    bytes = (kEachByte * value & mask) | (bytes & ~mask);
    std::memcpy(at, &bytes, 8);
}

// Bit i set where byte i of 64 is 192 or more.
inline uint64_t highBytes64(const uint8_t* in) {
    uint64_t high = 0;
    for (int k = 0; k < 8; ++k) {
        uint64_t bytes;
        std::memcpy(&bytes, in + 8 * size_t(k), 8);
        const uint64_t top = bytes & bytes << 1 & 0x8080808080808080ull;
        high |= uint64_t((top >> 7) * 0x0102040810204080ull >> 56) << (8 * k);
    }
    return high;
}

// Of 64 bytes that begin with a literal or a run, the bits of the bytes that are a
// run's value: each byte >= 192 that is not itself a value is a count and takes the
// next byte. A count byte in a row of them takes every other place from where the row
// begins, so rows that begin on an odd place are moved to even ones by adding them to
// themselves at their first bit, and the even places then flipped back.
inline uint64_t runValues(uint64_t high) {
    const uint64_t even = 0x5555555555555555ull;
    const uint64_t follows = high << 1;
    const uint64_t oddStarts = high & ~even & ~follows;
    const uint64_t evenRows = oddStarts + high;
    return (even ^ evenRows << 1) & follows;
}

// How far a literal or run moves on in the row, for each first byte: a literal one, a
// run its count; a run longer than the two stores that every one gets is marked by far
// more than any row holds.
constexpr uint32_t kLongRun = 1u << 20;
constexpr std::array<uint32_t, 256> kStride = [] {
    std::array<uint32_t, 256> stride{};
    for (uint32_t b = 0; b < 256; ++b) stride[b] = b < 0xC0 ? 1 : b - 192 <= 16 ? b - 192 : kLongRun + b - 192;
    return stride;
}();

// How far the fast path may write: each literal or run is stored as sixteen bytes (a
// long run as more) that end before the row's last pixel, so that no run meets the
// line end there.
constexpr uint32_t kRowSlack = 17;

// Where the decoder stands, and the picture's shape.
struct Cursor {
    const uint8_t* in;
    uint8_t* line;
    uint32_t x, y;
};
struct Rows {
    const uint8_t* end;
    uint32_t width, perLine, height, fastEnd;
};

// The vector path decodes 16 bytes of data at a time that begin with a literal or run
// (15 when the last is a count), and the row's end among them; it returns at the first
// 16 it leaves to the portable code, or with fewer than 16 left.
using VectorRun = void (*)(Cursor& at, const Rows& rows);

#if defined(__x86_64__)

struct Window {
    __m128i ends;       // byte i: the pixels of bytes 0..i, at most 255
    uint32_t pixels;    // of all 16; 255 when there may be more
    uint32_t consumed;  // 16, or 15 when byte 15 is a count
};

// Byte i of the result 0xFF where bit i of `mask` is set.
__attribute__((target("ssse3"), always_inline)) inline __m128i byteMask(uint32_t mask) {
    const __m128i bits = _mm_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
    const __m128i spread = _mm_shuffle_epi8(_mm_cvtsi32_si128(int(mask)),
                                            _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1));
    return _mm_cmpeq_epi8(_mm_and_si128(spread, bits), bits);
}

// The pixels each of 16 bytes gives (a literal one, a count none, a run's value its
// count), summed from the first.
__attribute__((target("ssse3"), always_inline)) inline Window window(__m128i bytes) {
    // The top bit of each byte set where it is 192 or more.
    const __m128i marks = _mm_and_si128(bytes, _mm_add_epi8(bytes, bytes));
    const uint32_t high = uint32_t(_mm_movemask_epi8(marks));
    const uint32_t values = uint32_t(runValues(high)) & 0xFFFF;
    const __m128i counts = _mm_sub_epi8(_mm_slli_si128(bytes, 1), _mm_set1_epi8(char(192)));
    const __m128i isValue = byteMask(values);
    const __m128i below192 = _mm_and_si128(_mm_cmpgt_epi8(marks, _mm_set1_epi8(-1)), _mm_set1_epi8(1));
    __m128i sum = _mm_or_si128(_mm_and_si128(isValue, counts), _mm_andnot_si128(isValue, below192));
    sum = _mm_adds_epu8(sum, _mm_slli_si128(sum, 1));
    sum = _mm_adds_epu8(sum, _mm_slli_si128(sum, 2));
    sum = _mm_adds_epu8(sum, _mm_slli_si128(sum, 4));
    sum = _mm_adds_epu8(sum, _mm_slli_si128(sum, 8));
    return {sum, uint32_t(_mm_extract_epi16(sum, 7)) >> 8, 16 - ((high & ~values) >> 15)};
}

// For each output place j, which of the 16 bytes gives its pixel: the number of bytes
// whose pixels all lie before j, found by halving.
__attribute__((target("ssse3"), always_inline)) inline __m128i sources(__m128i ends, __m128i j) {
    __m128i pos = _mm_setzero_si128();
    for (int step = 8; step > 0; step /= 2) {
        const __m128i probe = _mm_shuffle_epi8(ends, _mm_add_epi8(pos, _mm_set1_epi8(char(step - 1))));
        pos = _mm_add_epi8(pos,
                           _mm_and_si128(_mm_cmpeq_epi8(_mm_min_epu8(probe, j), probe), _mm_set1_epi8(char(step))));
    }
    return pos;
}

// The same for 32 places, with the 16 sums in both halves.
__attribute__((target("avx2"), always_inline)) inline __m256i sources(__m256i ends, __m256i j) {
    __m256i pos = _mm256_setzero_si256();
    for (int step = 8; step > 0; step /= 2) {
        const __m256i probe = _mm256_shuffle_epi8(ends, _mm256_add_epi8(pos, _mm256_set1_epi8(char(step - 1))));
        pos = _mm256_add_epi8(pos, _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(probe, j), probe),
                                                    _mm256_set1_epi8(char(step))));
    }
    return pos;
}

// How far from the row's start the vector stores may reach: into the next row while
// there is one and the row has no padding to keep, as all of that row is written
// again or cleared; else not past the row's pixels.
inline uint32_t writeEnd(const Cursor& at, const Rows& rows) {
    return rows.perLine >= rows.width && at.y + 1 < rows.height ? 2 * rows.width : rows.fastEnd;
}

// Whether the vector path takes these 16 bytes, their pixels stored in `chunk`-byte
// stores from the cursor; then how many of them it takes: all, or up to the one
// that ends the row.
__attribute__((target("ssse3"), always_inline)) inline bool takes(const Window& w, const Cursor& at, const Rows& rows,
                                                                  uint32_t chunk, uint32_t& consumed) {
    const uint32_t limit = writeEnd(at, rows);
    if (w.pixels == 255 || at.x + (w.pixels + chunk - 1) / chunk * chunk > limit) return false;
    if (at.x + w.pixels < rows.perLine) {
        consumed = w.consumed;
        return true;
    }
    // The row ends after the first byte whose pixels reach its end. Pixels past the
    // width land in the next row like the stores' rest, within `writeEnd`.
    const __m128i left = _mm_set1_epi8(char(rows.perLine - at.x));
    const uint32_t reach = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(w.ends, left), w.ends)));
    consumed = uint32_t(std::countr_zero(reach)) + 1;
    return true;
}

inline void advance(Cursor& at, const Rows& rows, uint32_t pixels, uint32_t consumed) {
    at.in += consumed;
    at.x += pixels;
    if (at.x >= rows.perLine) {
        at.x = 0;
        ++at.y;
        at.line += rows.width;
    }
}

__attribute__((target("ssse3"))) void vectorRunSsse3(Cursor& cursor, const Rows& picture) {
    // Copies the pixel stores cannot alias.
    Cursor at = cursor;
    const Rows rows = picture;
    const __m128i places = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    while (rows.end - at.in >= 16 && at.y < rows.height) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at.in));
        const Window w = window(bytes);
        uint32_t consumed;
        if (!takes(w, at, rows, 16, consumed)) break;
        for (uint32_t k = 0; k < w.pixels; k += 16) {
            const __m128i j = _mm_add_epi8(places, _mm_set1_epi8(char(k)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(at.line + at.x + k),
                             _mm_shuffle_epi8(bytes, sources(w.ends, j)));
        }
        advance(at, rows, w.pixels, consumed);
    }
    cursor = at;
}

// The pixels of 16 bytes in 32-byte stores from the cursor, with their sums and the
// bytes in both halves, as the shuffle takes each half from its own.
__attribute__((target("avx2"), always_inline)) inline void store32(const Cursor& at, __m256i ends, __m256i source,
                                                                   uint32_t pixels) {
    const __m256i places = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                            21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    for (uint32_t k = 0; k < pixels; k += 32) {
        const __m256i j = _mm256_add_epi8(places, _mm256_set1_epi8(char(k)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at.line + at.x + k),
                            _mm256_shuffle_epi8(source, sources(ends, j)));
    }
}

__attribute__((target("avx2"))) void vectorRunAvx2(Cursor& cursor, const Rows& picture) {
    // Copies the pixel stores cannot alias.
    Cursor at = cursor;
    const Rows rows = picture;
    // 32 bytes at a time: the sums of their two halves side by side, the second half
    // taking a run whose count ends the first.
    while (rows.end - at.in >= 32 && at.y < rows.height) {
        const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at.in));
        const __m256i marks = _mm256_and_si256(bytes, _mm256_add_epi8(bytes, bytes));
        const uint32_t high = uint32_t(_mm256_movemask_epi8(marks));
        const uint32_t values = uint32_t(runValues(high));
        const __m256i before = _mm256_alignr_epi8(bytes, _mm256_permute2x128_si256(bytes, bytes, 0x08), 15);
        const __m256i counts = _mm256_sub_epi8(before, _mm256_set1_epi8(char(192)));
        const __m256i bits = _mm256_setr_epi8(1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128, 1, 2, 4, 8,
                                              16, 32, 64, -128, 1, 2, 4, 8, 16, 32, 64, -128);
        const __m256i spread = _mm256_shuffle_epi8(_mm256_set1_epi32(int(values)),
                                                   _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2,
                                                                    2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3));
        const __m256i isValue = _mm256_cmpeq_epi8(_mm256_and_si256(spread, bits), bits);
        const __m256i below192 = _mm256_and_si256(_mm256_cmpgt_epi8(marks, _mm256_set1_epi8(-1)), _mm256_set1_epi8(1));
        __m256i sum = _mm256_or_si256(_mm256_and_si256(isValue, counts), _mm256_andnot_si256(isValue, below192));
        sum = _mm256_adds_epu8(sum, _mm256_slli_si256(sum, 1));
        sum = _mm256_adds_epu8(sum, _mm256_slli_si256(sum, 2));
        sum = _mm256_adds_epu8(sum, _mm256_slli_si256(sum, 4));
        sum = _mm256_adds_epu8(sum, _mm256_slli_si256(sum, 8));
        const uint32_t countAt15 = (high & ~values) >> 15 & 1, countAt31 = (high & ~values) >> 31;
        const Window first{_mm256_castsi256_si128(sum), uint32_t(_mm256_extract_epi16(sum, 7)) >> 8, 16 - countAt15};
        uint32_t consumed;
        if (!takes(first, at, rows, 32, consumed)) break;
        store32(at, _mm256_permute2x128_si256(sum, sum, 0x00), _mm256_permute2x128_si256(bytes, bytes, 0x00),
                first.pixels);
        advance(at, rows, first.pixels, consumed);
        // Unless the row ended before the half's last byte, the second half follows.
        if (consumed != first.consumed || at.y == rows.height) continue;
        const Window second{_mm256_extracti128_si256(sum, 1), uint32_t(_mm256_extract_epi16(sum, 15)) >> 8,
                            16 - countAt31};
        if (!takes(second, at, rows, 32, consumed)) break;
        store32(at, _mm256_permute2x128_si256(sum, sum, 0x11), _mm256_permute2x128_si256(bytes, bytes, 0x11),
                second.pixels);
        advance(at, rows, second.pixels, consumed + countAt15);
    }
    // The last 16 to 31 bytes.
    while (rows.end - at.in >= 16 && rows.end - at.in < 32 && at.y < rows.height) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at.in));
        const Window w = window(bytes);
        uint32_t consumed;
        if (!takes(w, at, rows, 32, consumed)) break;
        store32(at, _mm256_broadcastsi128_si256(w.ends), _mm256_broadcastsi128_si256(bytes), w.pixels);
        advance(at, rows, w.pixels, consumed);
    }
    cursor = at;
}

VectorRun vectorRun(PcxDecodePath path) {
    switch (path) {
    case PcxDecodePath::avx2: return vectorRunAvx2;
    case PcxDecodePath::ssse3: return vectorRunSsse3;
    default: return nullptr;
    }
}

#else

VectorRun vectorRun(PcxDecodePath) { return nullptr; }

#endif

// One literal or run written from line[x], what lies past the picture's width left
// out; false for a run whose value byte is missing.
[[gnu::always_inline]] inline bool decodeOne(const uint8_t*& in, const uint8_t* end, uint8_t* line, uint32_t& x,
                                             uint32_t width) {
    const uint8_t b = *in++;
    if (b < 0xC0) {
        if (x < width) line[x] = b;
        ++x;
        return true;
    }
    const uint32_t count = b - 192u;
    if (in == end) return false;
    const uint8_t value = *in++;
    if (count <= 8 && x + 8 <= width) fillShort(line + x, value, count);
    else if (x < width) std::memset(line + x, value, std::min(count, width - x));
    x += count;
    return true;
}

// The literals and runs that start in the 64 bytes at `in`, written from line[x] while
// the row has room for sixteen bytes more than they write (x below `limit`); returns
// how many bytes were taken, 0 when a long run at the row's end comes first.
[[gnu::always_inline]] inline uint32_t decodeBlock64(const uint8_t* in, uint8_t* line, uint32_t& x, uint32_t limit) {
    const uint64_t high = highBytes64(in);
    const uint64_t values = runValues(high);
    uint64_t starts = ~values;
    // Where the bytes after these begin: past a run whose count is the last.
    uint32_t next = 64 + uint32_t((high & ~values) >> 63);
    do {
        const uint32_t at = uint32_t(std::countr_zero(starts));
        starts &= starts - 1;
        // A byte that begins a literal or run is a run's count when >= 192.
        const uint32_t b = in[at];
        const uint32_t isRun = (b + 64) >> 8;
        const uint64_t fill = in[at + isRun] * kEachByte;
        fill8(line + x, fill);
        fill8(line + x + 8, fill);
        x += kStride[b];
        if (x >= limit) {  // a long run or the row's end near: rare
            if (x >= kLongRun) {
                const uint32_t count = b - 192u;
                x -= kLongRun + count;
                if (x + count > limit) return at;  // left to the one-at-a-time code
                for (uint32_t k = 16; k < count; k += 8) fill8(line + x + k, fill);
                x += count;
            }
            if (x >= limit) return at + 1 + isRun;
        }
    } while (starts != 0);
    return next;
}

}  // namespace

std::vector<uint8_t> decodePcxPixels(const PcxHeader& header, std::span<const uint8_t> data) {
    std::vector<uint8_t> pixels;
    decodePcxPixels(header, data, pixels);
    return pixels;
}

uint32_t decodePcxPixels(const PcxHeader& header, std::span<const uint8_t> data, std::vector<uint8_t>& pixels) {
    pixels.resize(size_t(header.width()) * header.height());
    return decodePcxPixels(header, data, pixels.data());
}

std::vector<PcxDecodePath> pcxDecodePaths() {
    std::vector<PcxDecodePath> paths{PcxDecodePath::portable};
#if defined(__x86_64__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("ssse3")) paths.push_back(PcxDecodePath::ssse3);
    if (__builtin_cpu_supports("avx2")) paths.push_back(PcxDecodePath::avx2);
#endif
    return paths;
}

uint32_t decodePcxPixels(const PcxHeader& header, std::span<const uint8_t> data, uint8_t* pixels) {
    static const PcxDecodePath fastest = pcxDecodePaths().back();
    return decodePcxPixels(header, data, pixels, fastest);
}

uint32_t decodePcxPixels(const PcxHeader& header, std::span<const uint8_t> data, uint8_t* pixels, PcxDecodePath path) {
    // A line of no bytes ends after each literal or run, which the vector path, ending
    // a row after the byte that reaches its end, cannot tell from a count byte.
    const VectorRun vector = header.bytesPerLine > 0 ? vectorRun(path) : nullptr;
    const uint32_t width = header.width(), height = header.height(), perLine = header.bytesPerLine;
    // Lines shorter than the picture leave pixels that no byte reaches.
    const size_t total = size_t(width) * height;
    if (perLine < width && total > 0) std::memset(pixels, 0, total);
    uint8_t* line = pixels;
    const uint8_t* in = data.data();
    const uint8_t* const end = in + data.size();
    // The fast path takes the literals and runs that start in 64 bytes at once, while
    // the row has room for sixteen bytes more than it writes; what it writes past the
    // last pixel is written again by what follows in the row, or cleared when the
    // data end first. The ends of rows, long runs there and the data's last 64 bytes
    // go one at a time.
    const uint32_t fastEnd = std::min(width, perLine);
    const uint32_t limit = fastEnd >= kRowSlack ? fastEnd - kRowSlack : 0;
    uint32_t x = 0, y = 0;
    const Rows rows{end, width, perLine, height, fastEnd};
    while (y < height && in < end) {
        if (vector != nullptr && end - in >= 16) {
            Cursor at{in, line, x, y};
            vector(at, rows);
            in = at.in, line = at.line, x = at.x, y = at.y;
            if (in == end || y == height) break;
        }
        if (x < limit && end - in > 64) {
            const uint32_t next = decodeBlock64(in, line, x, limit);
            in += next;
            if (next != 0) continue;  // else a long run at the row's end comes first
        }
        if (!decodeOne(in, end, line, x, width)) break;  // a run without its value byte
        if (x < perLine) continue;
        x = 0;
        ++y;
        line += width;
    }
    // Data that ended early leave 0 after the last pixel they gave.
    if (y < height && total > 0) {
        uint8_t* const from = line + std::min(x, width);
        std::memset(from, 0, size_t(pixels + total - from));
    }
    return y;
}

void decodePcxRows(const PcxHeader& header, std::span<const uint8_t> data,
                   const std::function<void(std::span<const uint8_t> row)>& row) {
    const std::vector<uint8_t> pixels = decodePcxPixels(header, data);
    for (size_t at = 0; at < pixels.size(); at += header.width())
        row(std::span<const uint8_t>(pixels.data() + at, header.width()));
}

}  // namespace pcx2obr
