/*
 * Converts between PNG bytes in memory and plain pixel arrays, with libpng doing the format work
 * through callbacks on a Reader or Writer. Both public encoders go through encode, which returns
 * an empty vector on failure; decodePng returns a picture or a message. Errors inside libpng jump
 * back to the setjmp of the running call, where the libpng structs are destroyed. In both
 * directions the order is fixed: callbacks and settings first, then the header chunks, the rows
 * and the end chunk.
 */
#include "tools/assets/png_image.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>

namespace assets {

namespace {

// libpng reports errors by a long jump back to the setjmp of the call; the frames in
// between (libpng's and these callbacks) hold no objects with destructors.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    char error[160] = {};
};

void readBytes(png_structp png, png_bytep out, size_t count) {
    auto* r = static_cast<Reader*>(png_get_io_ptr(png));
    // `at` never passes `size`, so the subtraction can't wrap, and comparing with the remainder
    // avoids an overflow in at + count.
    if (count > r->size - r->at) png_error(png, "the file is cut short");
    std::memcpy(out, r->data + r->at, count);
    r->at += count;
}

void failRead(png_structp png, png_const_charp message) {
    auto* r = static_cast<Reader*>(png_get_error_ptr(png));
    // Copied, and cut to 159 characters if need be, because the message may live in a libpng frame
    // that the jump abandons.
    std::snprintf(r->error, sizeof r->error, "%s", message);
    // An error handler must not return to libpng, which can't go on from here.
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

struct Writer {
    std::vector<uint8_t>* out;
};

void writeBytes(png_structp png, png_bytep data, size_t count) {
    auto* w = static_cast<Writer*>(png_get_io_ptr(png));
    w->out->insert(w->out->end(), data, data + count);
}

void flushNothing(png_structp) {}

// The message is dropped, since encode tells its caller of a failure only by an empty result.
void failWrite(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Ancillary, private, safe to copy: the bytes after an OBR's last row.
constexpr png_byte kTrailerChunk[5] = {'k', 'o', 'R', 't', 0};

// The rows of a picture of `rowBytes` bytes a row, one after the other in `pixels`.
void pointRows(std::vector<png_bytep>& rows, uint8_t* pixels, uint32_t height, size_t rowBytes) {
    // The pointers hold only as long as the pixel buffer is not resized, so the buffer must have
    // its final size first.
    rows.resize(height);
    for (uint32_t y = 0; y < height; ++y) rows[y] = pixels + size_t(y) * rowBytes;
}

// `palette` is null for RGB, and then `transparent` and `colours` are not used. `pixels` must hold
// height x rowBytes bytes.
std::vector<uint8_t> encode(uint32_t width, uint32_t height, int colourType, const uint8_t* pixels, size_t rowBytes,
                            const formats::Palette* palette, int transparent, int colours,
                            std::span<const uint8_t> trailer) {
    std::vector<uint8_t> out;
    Writer writer{&out};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, failWrite, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Declared above the setjmp, as anything with a destructor must be: a long jump past a live
    // one is undefined behaviour.
    std::vector<png_bytep> rows;
    png_color entries[256];
    png_byte alpha[256];
    // The order matters: setjmp needs the png struct, and a non-null info proves that there is
    // one.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &writer, writeBytes, flushNothing);
    png_set_IHDR(png, info, width, height, 8, colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (palette) {
        for (int i = 0; i < 256; ++i) entries[i] = {(*palette)[i].red, (*palette)[i].green, (*palette)[i].blue};
        png_set_PLTE(png, info, entries, colours);
        if (transparent >= 0) {
            std::memset(alpha, 255, sizeof alpha);
            alpha[transparent] = 0;
            // Entries after the transparent one are opaque by being absent: index 250 writes 251
            // bytes, 250 of them 255 and the last 0.
            png_set_tRNS(png, info, alpha, transparent + 1, nullptr);
        }
    }
    png_unknown_chunk chunk{};
    if (!trailer.empty()) {
        std::memcpy(chunk.name, kTrailerChunk, 5);
        chunk.data = const_cast<png_byte*>(trailer.data());
        chunk.size = trailer.size();
        // Places the chunk between the palette and the image data. decodePng looks for it right
        // after png_read_info, which stops at the image data, so a later place would not be found.
        chunk.location = PNG_HAVE_PLTE;
        png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kTrailerChunk, 1);
        png_set_unknown_chunks(png, info, &chunk, 1);
    }
    png_write_info(png, info);
    pointRows(rows, const_cast<uint8_t*>(pixels), height, rowBytes);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace

// The length is tested first because the comparison reads 8 bytes.
bool looksLikePng(std::span<const uint8_t> bytes) { return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0; }

PngRead decodePng(std::span<const uint8_t> bytes, uint64_t maxPixels) {
    PngRead result;
    if (!looksLikePng(bytes)) {
        result.error = "not a PNG file";
        return result;
    }
    Reader reader{bytes.data(), bytes.size()};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader, failRead, ignoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    PngPicture picture;
    std::vector<png_bytep> rows;
    if (!info) {
        png_destroy_read_struct(&png, &info, nullptr);
        result.error = "out of memory";
        return result;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        result.error = std::string("damaged PNG: ") + reader.error;
        return result;
    }
    png_set_read_fn(png, &reader, readBytes);
    // Raised to the largest side PNG allows, so that an oversized picture gets past the header and
    // is refused below with its size, not as a damaged file.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    // Must precede png_read_info, since libpng drops chunks it doesn't know unless told to keep
    // them.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, kTrailerChunk, 1);
    png_read_info(png, info);
    png_unknown_chunkp chunks = nullptr;
    // A trailer above the limit is passed over without an error, and the last fitting one wins if
    // there are several.
    for (int i = 0, n = png_get_unknown_chunks(png, info, &chunks); i < n; ++i)
        if (std::memcmp(chunks[i].name, kTrailerChunk, 4) == 0 && chunks[i].size <= kMaxObrTrailer)
            picture.obrTrailer.assign(chunks[i].data, chunks[i].data + chunks[i].size);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colourType = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colourType, nullptr, nullptr, nullptr);
    if (width > kMaxPictureSide || height > kMaxPictureSide) {
        png_destroy_read_struct(&png, &info, nullptr);
        result.error = "too large for OBR: " + std::to_string(width) + " x " + std::to_string(height) +
                       " (at most 65536 x 65536)";
        return result;
    }
    // Widened before multiplying, as 65536 x 65536 is 2^32 and would be 0 in 32 bits. The check
    // comes before the pixel buffer is allocated; the default bound of 2^28 pixels is 1 GiB as
    // RGBA.
    if (uint64_t(width) * height > maxPixels) {
        png_destroy_read_struct(&png, &info, nullptr);
        result.error = "too large to convert here: " + std::to_string(width) + " x " + std::to_string(height);
        return result;
    }
    picture.width = width;
    picture.height = height;
    picture.sourceDepth = depth;
    picture.indexed = colourType == PNG_COLOR_TYPE_PALETTE;
    size_t channels = 4;
    if (picture.indexed) {
        channels = 1;
        // Gives each index of 1, 2 or 4 bits a byte of its own, with its value unchanged.
        png_set_packing(png);
        png_colorp colours = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &colours, &count) & PNG_INFO_PLTE)
            for (int i = 0; i < count; ++i)
                picture.palette.push_back({colours[i].red, colours[i].green, colours[i].blue});
        png_bytep alpha = nullptr;
        int alphaCount = 0;
        if (png_get_tRNS(png, info, &alpha, &alphaCount, nullptr) & PNG_INFO_tRNS)
            picture.paletteAlpha.assign(alpha, alpha + alphaCount);
    } else {
        png_set_expand(png);  // grey below 8 bits, and a tRNS colour as alpha
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        // Adds an opaque alpha byte where the picture has none, so that grey, RGB and their alpha
        // forms all arrive as 4 bytes a pixel.
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    }
    png_set_interlace_handling(png);
    // Makes the row size below count the conversions: a 1-bit row of 7 pixels is 1 byte in the
    // file but 7 here.
    png_read_update_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    if (rowBytes != size_t(width) * channels) png_error(png, "unexpected row layout");
    std::vector<uint8_t>& pixels = picture.indexed ? picture.indices : picture.rgba;
    pixels.resize(rowBytes * height);
    pointRows(rows, pixels.data(), height, rowBytes);
    png_read_image(png, rows.data());
    // Reads on to the end chunk, so damage after the last row is refused too; the picture is
    // handed over only after that.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    result.picture = std::move(picture);
    return result;
}

std::vector<uint8_t> encodeIndexedPng(uint32_t width, uint32_t height, std::span<const uint8_t> indices,
                                      const formats::Palette& palette, int transparent, int colours,
                                      std::span<const uint8_t> obrTrailer) {
    // A long trailer is cut to the limit, because decodePng would pass over a bigger chunk
    // altogether. Rows are `width` bytes, one per index.
    return encode(width, height, PNG_COLOR_TYPE_PALETTE, indices.data(), width, &palette, transparent,
                  std::clamp(colours, 1, 256), obrTrailer.first(std::min(obrTrailer.size(), kMaxObrTrailer)));
}

std::vector<uint8_t> encodeRgbPng(uint32_t width, uint32_t height, std::span<const uint8_t> rgb) {
    return encode(width, height, PNG_COLOR_TYPE_RGB, rgb.data(), size_t(width) * 3, nullptr, -1, 0, {});
}

}  // namespace assets
