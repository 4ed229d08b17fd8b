// Build-time tool: writes the window's icon as a PNG file for the desktop's icon theme.
// Usage: make_icon OUTPUT.png
#include <png.h>

#include <cstdio>
#include <vector>

#include "platform/host/window_icon.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_icon OUTPUT.png\n");
        return 1;
    }
    const int size = pc::internal::kIconSize;
    std::vector<uint32_t> argb = pc::internal::windowIcon();
    std::vector<png_byte> rgba(argb.size() * 4);
    for (size_t i = 0; i < argb.size(); ++i) {
        // Shifts take the channels out by value, so the host's byte order does not matter:
        // 0x80FF4020 becomes FF 40 20 80, with alpha moved from the front to the end.
        rgba[i * 4] = png_byte(argb[i] >> 16);
        rgba[i * 4 + 1] = png_byte(argb[i] >> 8);
        rgba[i * 4 + 2] = png_byte(argb[i]);
        rgba[i * 4 + 3] = png_byte(argb[i] >> 24);
    }
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = size;
    image.height = size;
    image.format = PNG_FORMAT_RGBA;
    // The row stride counts components, four to a pixel. On failure libpng leaves its reason in
    // image.message, which is printed next.
    if (!png_image_write_to_file(&image, argv[1], 0, rgba.data(), size * 4, nullptr)) {
        std::fprintf(stderr, "make_icon: %s: %s\n", argv[1], image.message);
        return 1;
    }
    return 0;
}
