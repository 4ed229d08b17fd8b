#include "graphics/picture.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__) && !defined(__EMSCRIPTEN__)
#include <immintrin.h>
#define BYTE_SHUFFLE
#endif

#include "formats/obr.h"
#include "graphics/blend.h"
#include "graphics/frame_buffer.h"
#include "graphics/palette.h"
#include "graphics/picture_placement.h"
#include "platform/dos/dos.h"
#include "platform/runtime/file.h"

namespace {

// The row buffer holds one row while it is shrunk and blended; bytes past the row
// keep what earlier rows left there. The slack after it is only ever read.
std::array<uint8_t, kPictureRowBufferBytes> obrRowBuffer{};

// Large enough for a whole 640 x 400 picture, so one read takes it.
constexpr uint32_t kReadBlock = 256 * 1024;
std::array<uint8_t, kReadBlock> readBlock;

// Rows of the open picture, read from the file a block at a time.
class RowReader {
public:
    RowReader(pc::File& file, std::string_view name) : file_(file), name_(name) {}

    void read(uint8_t* out, uint32_t count) {
        while (count > 0) {
            if (pos_ == len_) {
                len_ = file_.readSome(readBlock.data(), kReadBlock);
                pos_ = 0;
                if (len_ == 0) pc::dos::fatalIoError(100, name_);  // read past the end
            }
            uint32_t n = std::min(count, len_ - pos_);
            std::memcpy(out, readBlock.data() + pos_, n);
            pos_ += n;
            out += n;
            count -= n;
        }
    }

    // The next `count` bytes where they lie in the read block, to be used (and changed)
    // in place; copied to `spill` when they run past the block's end.
    uint8_t* next(uint32_t count, uint8_t* spill) {
        if (len_ - pos_ >= count) {
            uint8_t* at = readBlock.data() + pos_;
            pos_ += count;
            return at;
        }
        read(spill, count);
        return spill;
    }

private:
    pc::File& file_;
    std::string_view name_;
    uint32_t pos_ = 0, len_ = 0;
};

// Thirty-two pixels at a time; the compiler maps these to the host's vector registers,
// two halves where they hold sixteen bytes.
using Pixels32 = uint8_t __attribute__((vector_size(32)));

// On x86-64 the pixel loops are built twice, for AVX2 and for the base set, and the
// loader picks the one the processor runs.
#if defined(__x86_64__) && !defined(__EMSCRIPTEN__)
#define PIXEL_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define PIXEL_LOOP
#endif

// Writes the pixels of `source` that differ from `transparent` over `target`, a vector
// at a time: a byte equal to `transparent` keeps the target's byte.
PIXEL_LOOP void copyOpaque(uint8_t* target, const uint8_t* source, int count, uint8_t transparent) {
    const Pixels32 key = Pixels32{} + transparent;
    int k = 0;
    for (; k + 32 <= count; k += 32) {
        Pixels32 src, dst;
        std::memcpy(&src, source + k, 32);
        std::memcpy(&dst, target + k, 32);
        const Pixels32 opaque = Pixels32(src != key);
        const Pixels32 out = (src & opaque) | (dst & ~opaque);
        std::memcpy(target + k, &out, 32);
    }
    for (; k < count; ++k)
        if (source[k] != transparent) target[k] = source[k];
}

}  // namespace

uint8_t findBlendColour(uint8_t source, uint8_t destination, uint8_t percentage, uint8_t colourTolerance) {
    const auto& s = graphicsState().workingPalette[source];
    const auto& d = graphicsState().workingPalette[destination];
    const uint16_t mix[3] = {
        uint16_t((uint16_t(100 - percentage) * d.red + uint16_t(percentage) * s.red) / 100),
        uint16_t((uint16_t(100 - percentage) * d.green + uint16_t(percentage) * s.green) / 100),
        uint16_t((uint16_t(100 - percentage) * d.blue + uint16_t(percentage) * s.blue) / 100),
    };
    int lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
        lo[k] = std::max(0, int(mix[k]) - colourTolerance);
        hi[k] = std::min(255, int(mix[k]) + colourTolerance);
    }
    const Palette& palette = graphicsState().workingPalette;
    for (int j = 0; j < 256; ++j) {
        const auto& e = palette[j];
        if (lo[0] <= e.red && e.red <= hi[0] && lo[1] <= e.green && e.green <= hi[1] && lo[2] <= e.blue &&
            e.blue <= hi[2])
            return uint8_t(j);
    }
    return 0;
}

namespace {

// Shrinks a row in place: byte j moves to to[j], in ascending order, the last one
// landing on a place winning.
[[gnu::noinline]] void shrinkRow(uint8_t* row, const uint16_t* to, int last) {
    for (int j = 0; j <= last; ++j) row[to[j]] = row[j];
}

// The same shrink gathered into a row of its own: place t gets the last byte that
// lands on it, from[t]. Byte j is still the row's own when the in-place loop moves it
// (every place written before lies left of it), so both give the same bytes
// 0..lastPlace. Where eight places take their bytes from sixteen of the row, they are
// gathered by one byte shuffle.
class ShrinkGather {
public:
    void prepare(const uint16_t* to, int shrinkLast, int maxX) {
        lastPlace_ = shrinkLast >= 0 ? to[shrinkLast] : -1;
        for (int j = 0; j <= shrinkLast; ++j) from_[to[j]] = uint16_t(j);
        blocks_ = 0;
#ifdef BYTE_SHUFFLE
        if (!haveShuffle()) return;
        for (int b = 0; 8 * b + 7 <= lastPlace_; ++b) {
            const uint16_t* places = from_ + ptrdiff_t(b) * 8;
            const int base = places[0];
            if (places[7] - base > 15 || base + 15 > maxX) break;  // not within sixteen bytes of the row
            base_[b] = uint16_t(base);
            for (int i = 0; i < 16; ++i) control_[b][i] = i < 8 ? uint8_t(places[i] - base) : 0x80;
            blocks_ = b + 1;
        }
#else
        (void)maxX;
#endif
    }
    void gather(uint8_t* out, const uint8_t* row) const {
#ifdef BYTE_SHUFFLE
        if (blocks_ > 0) shuffleBlocks(out, row);
#endif
        gatherRest(out, row, 8 * blocks_);
    }

private:
    [[gnu::noinline]] void gatherRest(uint8_t* __restrict out, const uint8_t* __restrict row, int first) const {
        for (int t = first; t <= lastPlace_; ++t) out[t] = row[from_[t]];
    }
#ifdef BYTE_SHUFFLE
    static bool haveShuffle() {
        static const bool have = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
        return have;
    }
    [[gnu::target("ssse3")]] void shuffleBlocks(uint8_t* out, const uint8_t* row) const {
        for (int b = 0; b < blocks_; ++b) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + base_[b]));
            const __m128i picked = _mm_shuffle_epi8(bytes,
                                                    _mm_load_si128(reinterpret_cast<const __m128i*>(control_[b])));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + ptrdiff_t(b) * 8), picked);
        }
    }
#endif

    static constexpr int kBlocks = kPictureRowBufferBytes / 8 + 1;
    int lastPlace_ = -1;
    int blocks_ = 0;
    uint16_t from_[kPictureRowBufferBytes];
#ifdef BYTE_SHUFFLE
    uint16_t base_[kBlocks];
    alignas(16) uint8_t control_[kBlocks][16];
#endif
};

ShrinkGather shrinkGather;

// A row written over a cleared row: the transparent index leaves the cleared 0.
PIXEL_LOOP void copyOverCleared(uint8_t* target, const uint8_t* source, int count, uint8_t transparent) {
    if (transparent == 0) {
        std::memcpy(target, source, size_t(count));
        return;
    }
    const Pixels32 key = Pixels32{} + transparent;
    int k = 0;
    for (; k + 32 <= count; k += 32) {
        Pixels32 src;
        std::memcpy(&src, source + k, 32);
        const Pixels32 out = src & Pixels32(src != key);
        std::memcpy(target + k, &out, 32);
    }
    for (; k < count; ++k) target[k] = source[k] == transparent ? 0 : source[k];
}

// Writes one prepared row: blends it over the target row when asked, else draws its
// opaque pixels (every `step`th byte in VGA). A row kept in the row buffer is blended in
// place first, as what it holds outlives the draw.
void drawRow(uint8_t* row, const PicturePlacement& place, int targetRow, bool blend, bool rowKept,
             uint8_t transparent) {
    uint8_t* target = frameRow(targetRow) + place.screenLeft;
    const int first = place.firstColumn, last = place.lastColumn;
    if (blend && !rowKept) {
        blendOver(target, row, place.step, first, last);
        return;
    }
    if (blend) blendRowInPlace(row, place.step, target, first, last);
    if (place.step == 1) {
        copyOpaque(target + first, row + first, last - first + 1, transparent);
        return;
    }
    for (int k = first; k <= last; ++k) {
        const uint8_t p = row[ptrdiff_t(k) * place.step];
        if (p != transparent) target[k] = p;
    }
}

}  // namespace

namespace {

bool wholeFrameAllocated() {
    const GraphicsState& g = graphicsState();
    for (int i = 0; i < (g.videoMode == kVgaMode ? 1 : 4); ++i)
        if (!g.frameBuffer.blocks[i]) return false;
    return true;
}

// Draws a picture; with `clearFirst` onto a cleared frame, as clearFrame() before the
// draw would leave it. Where the picture covers whole rows as it is, those rows are
// written once and only the rest are cleared.
bool drawPictureRows(std::string_view name, int16_t x0, int16_t y0, uint8_t scalePercent, uint8_t opacityPercent,
                     uint8_t anchor, PictureColours colours, int* lastLine, bool clearFirst) {
    pc::File file;
    if (!file.reset(name, pc::dos::OpenMode::Read)) {
        if (clearFirst) clearFrame();
        return false;
    }
    std::array<uint8_t, formats::kObrHeaderSize> headerBytes;
    RowReader reader(file, name);
    reader.read(headerBytes.data(), uint32_t(headerBytes.size()));
    const formats::ObrHeader header = *formats::decodeObrHeader(headerBytes);
    if (!formats::fitsObrRowBuffer(header)) {  // wider than the row buffer
        if (clearFirst) clearFrame();
        return false;
    }
    const int maxX = header.maxX, maxY = header.maxY;

    const PicturePlacement place = placePicture(maxX, maxY, x0, y0, scalePercent, anchor,
                                                graphicsState().videoMode == kVesaMode);
    if (lastLine) *lastLine = place.lastLine;

    // Where each byte lands when a row is shrunk, once for the whole picture.
    const bool shrunk = place.shrunk;
    const int shrinkLast = place.shrinkLast;
    static std::array<uint16_t, kPictureRowBufferBytes> shrinkTo;
    for (int j = 0; j <= shrinkLast; ++j) shrinkTo[j] = uint16_t(place.shrinkTarget(j));
    // A shrink that reads only the row itself is gathered into a row of its own.
    static std::array<uint8_t, kPictureRowBufferBytes> shrunkRow;
    const int lastPlace = shrinkLast >= 0 ? shrinkTo[shrinkLast] : -1;
    const bool gather = shrunk && shrinkLast <= maxX && place.lastColumn * place.step <= lastPlace;
    if (gather) shrinkGather.prepare(shrinkTo.data(), shrinkLast, maxX);

    const uint8_t opacity = std::min<uint8_t>(opacityPercent, 100);
    const bool blend = opacity != 100;
    if (blend) prepareBlend(opacity, colours.transparentColour, colours.colourTolerance);
    const int height = frameHeight(), width = frameWidth();
    const bool anyColumn = place.firstColumn <= place.lastColumn;
    uint8_t* const buffer = obrRowBuffer.data();

    // Onto a cleared frame, a picture whose rows each fill a frame row once is copied
    // over them; any other is drawn over a cleared frame.
    const bool wholeRows = clearFirst && place.step == 1 && !shrunk && !blend &&
                           place.screenLeft + place.firstColumn == 0 &&
                           place.screenLeft + place.lastColumn == width - 1 && wholeFrameAllocated();
    if (clearFirst && !wholeRows) clearFrame();
    std::array<bool, 400> rowWritten{};

    // Full-size rows are used where they were read; the row buffer gets the last one at
    // the end, as if every row had passed through it. Only a shrunk row and the last one
    // stay there, blended.
    const uint8_t* lastRow = buffer;
    bool lastShown = false;
    for (int i = 0; i <= maxY; ++i) {
        uint8_t* row = buffer;
        if (shrunk && !gather) reader.read(buffer, uint32_t(maxX + 1));
        else row = reader.next(uint32_t(maxX + 1), buffer);
        lastRow = row;
        lastShown = place.rowShown(i);
        if (!lastShown) continue;
        if (gather) {
            shrinkGather.gather(shrunkRow.data(), row);
            row = shrunkRow.data();
        } else if (shrunk) {
            shrinkRow(buffer, shrinkTo.data(), shrinkLast);
        }
        const int ty = place.targetRow(i);
        if (ty < 0 || ty >= height || !anyColumn) continue;
        if (wholeRows) {
            copyOverCleared(frameRow(ty), row + place.firstColumn, width, colours.transparentColour);
            rowWritten[size_t(ty)] = true;
            continue;
        }
        drawRow(row, place, ty, blend, shrunk || i == maxY, colours.transparentColour);
    }
    if (lastRow != buffer) std::memcpy(buffer, lastRow, size_t(maxX) + 1);
    // The in-place shrink would have left the last row's places in the buffer.
    if (gather && lastShown) std::memcpy(buffer, shrunkRow.data(), size_t(lastPlace) + 1);
    if (wholeRows) {
        for (int y = 0; y < height; ++y)
            if (!rowWritten[size_t(y)]) std::memset(frameRow(y), 0, size_t(width));
        graphicsState().cursorRedrawNeeded = true;
    }
    file.close();
    return true;
}

}  // namespace

bool drawPicture(std::string_view name, int16_t x0, int16_t y0, uint8_t scalePercent, uint8_t opacityPercent,
                 uint8_t anchor, PictureColours colours, int* lastLine) {
    return drawPictureRows(name, x0, y0, scalePercent, opacityPercent, anchor, colours, lastLine, false);
}

bool drawBackdrop(std::string_view name, int16_t x, int16_t y, uint8_t transparentColour) {
    return drawPictureRows(name, x, y, 100, 100, kAnchorTopLeft, {transparentColour}, nullptr, true);
}
