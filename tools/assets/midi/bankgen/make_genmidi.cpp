// Build step: takes the GENMIDI lump out of a WAD and writes it as a C array.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/assets/midi/wad.h"

// Reads a whole WAD into memory, finds its GENMIDI lump and prints the bytes as a constexpr array
// to include; wrong usage exits with 2, other failures with 1.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_genmidi WAD OUTPUT.inc\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<uint8_t> wad((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto lump = midi::findWadLump(wad, "GENMIDI");
    if (!lump) {
        std::fprintf(stderr, "make_genmidi: %s has no GENMIDI lump\n", argv[1]);
        return 1;
    }
    std::FILE* out = std::fopen(argv[2], "w");
    if (!out) return 1;
    std::fprintf(out, "// The GENMIDI lump of %s.\nconstexpr uint8_t kGenmidiLump[] = {", argv[1]);
    // Starts a new line every 24 values.
    for (size_t i = 0; i < lump->size(); ++i) std::fprintf(out, "%s%u,", i % 24 ? "" : "\n", (*lump)[i]);
    std::fprintf(out, "\n};\n");
    // Buffered output may fail only on closing, so fclose decides the result.
    return std::fclose(out) == 0 ? 0 : 1;
}
