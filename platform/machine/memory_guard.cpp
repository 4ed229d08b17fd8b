/*
 * Tracks which bytes of the heap area belong to live blocks and stops the program on an access to
 * any other byte there. guardReset forgets the blocks and leaves checking off, guardArm turns it
 * on, and guardAllocated and guardFreed then open and close bytes as the heap changes. guardCheck
 * consults the byte map, while the block map serves to word the report. With the host sanitizer
 * built in, the same ranges are also poisoned and unpoisoned, which covers accesses through raw
 * host pointers.
 */
#include "platform/machine/memory_guard.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <vector>

#include "platform/machine/internal.h"

#include "platform/machine/host_asan.h"

#if KORVANDA_HOST_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace pc::internal {
namespace {

constexpr uint32_t kAreaFirst = uint32_t(kHeapFirstSegment) * 16;
constexpr uint32_t kAreaEnd = uint32_t(kHeapEndSegment) * 16;

struct Block {
    uint32_t size = 0;  // bytes requested
    bool live = true;
};

struct GuardState {
    uint8_t* base = nullptr;           // null until the first machine: nothing guarded
    // Indexed by linear address minus kAreaFirst.
    std::vector<uint8_t> open;         // per byte of the area: 1 inside a live block
    std::map<uint32_t, Block> blocks;  // linear start -> block, freed ones kept
    // Kept apart from base so that checks stay off between the two calls, while memory is being
    // cleared.
    uint8_t* pending = nullptr;        // set by guardReset, armed by guardArm
};

GuardState& guard() {
    static GuardState s;
    return s;
}

// Matches what the heap really takes: 1000 gives 1008, and 0 gives 16 because an empty block still
// owns a paragraph.
uint32_t paragraphBytes(uint32_t size) { return size ? (size + 15) & ~15u : 16; }

void formatAddress(char* out, size_t n, uint32_t linear) {
    std::snprintf(out, n, "%04X:%04X", unsigned(linear >> 4), unsigned(linear & 15));
}

// Fills `out` without allocating: the host sanitizer's report calls this too.
void describe(char* out, size_t n, uint32_t linear) {
    auto& g = guard();
    char at[16];
    if (linear < kAreaFirst || linear >= kAreaEnd) {
        std::snprintf(out, n, "outside the heap area");
        return;
    }
    // `above` is the nearest block starting after the address, `below` the nearest starting at or
    // before it; freed blocks count too.
    auto above = g.blocks.upper_bound(linear);
    auto below = above == g.blocks.begin() ? g.blocks.end() : std::prev(above);
    if (below != g.blocks.end()) {
        uint32_t start = below->first;
        const Block& b = below->second;
        formatAddress(at, sizeof at, start);
        if (!b.live && linear < start + paragraphBytes(b.size)) {
            std::snprintf(out, n, "%u bytes into the freed block at %s (%u bytes)", unsigned(linear - start), at,
                          unsigned(b.size));
            return;
        }
        // An address in the block's own last paragraph is blamed on that block; further out the
        // closer neighbour wins, and a tie goes to the one below. With 1000 bytes at 7000h and a
        // block at 8000h, 7FF0h is 3080 past the first but 16 before the second, so the second is
        // named.
        uint32_t past = linear - (start + b.size);
        bool nearer = linear < start + paragraphBytes(b.size) || above == g.blocks.end() ||
                      past <= above->first - linear;
        if (nearer) {
            std::snprintf(out, n, "%u bytes past the end of the %sblock at %s (%u bytes)", unsigned(past),
                          b.live ? "" : "freed ", at, unsigned(b.size));
            return;
        }
    }
    if (above != g.blocks.end()) {
        formatAddress(at, sizeof at, above->first);
        std::snprintf(out, n, "%u bytes before the %sblock at %s (%u bytes)", unsigned(above->first - linear),
                      above->second.live ? "" : "freed ", at, unsigned(above->second.size));
        return;
    }
    std::snprintf(out, n, "in free heap memory, no block allocated yet");
}

[[noreturn]] void report(uint32_t linear) {
    char what[160], at[16];
    describe(what, sizeof what, linear);
    formatAddress(at, sizeof at, linear);
    // abort need not flush stdio buffers, so earlier output is written out first.
    std::fflush(stdout);
    std::fprintf(stderr, "pc: memory guard: access at %s (linear %05X): %s\n", at, unsigned(linear), what);
    std::abort();
}

#if KORVANDA_HOST_ASAN
// The host sanitizer catches plain pointer accesses to the poisoned area; this adds
// the machine's view of the address to its report.
void onHostReport(const char*) {
    auto& g = guard();
    if (!g.base || !__asan_report_present()) return;
    auto* address = static_cast<uint8_t*>(__asan_get_report_address());
    // The callback runs for every sanitizer report in the process; only addresses inside the
    // machine's memory can be turned into a linear address.
    if (address < g.base || address >= g.base + kMemorySize) return;
    uint32_t linear = uint32_t(address - g.base);
    char what[160], at[16];
    describe(what, sizeof what, linear);
    formatAddress(at, sizeof at, linear);
    std::fprintf(stderr, "pc: memory guard: access at %s (linear %05X): %s\n", at, unsigned(linear), what);
}
#endif

}  // namespace

void guardReset(uint8_t* base) {
    if constexpr (!kMemoryGuard) return;
    auto& g = guard();
#if KORVANDA_HOST_ASAN
    // Undoes the poison of the previous run, so the caller can clear the whole memory.
    ASAN_UNPOISON_MEMORY_REGION(base + kAreaFirst, kAreaEnd - kAreaFirst);
#endif
    g.base = nullptr;
    g.open.assign(kAreaEnd - kAreaFirst, 0);
    g.blocks.clear();
    g.pending = base;
}

void guardArm() {
    if constexpr (!kMemoryGuard) return;
    auto& g = guard();
    if (!g.pending) return;
#if KORVANDA_HOST_ASAN
    static bool hooked = false;
    if (!hooked) __asan_set_error_report_callback(onHostReport);
    hooked = true;
    // No block exists yet after a reset, so the whole area is closed; guardAllocated opens it
    // piece by piece.
    ASAN_POISON_MEMORY_REGION(g.pending + kAreaFirst, kAreaEnd - kAreaFirst);
#endif
    g.base = g.pending;
}

void guardAllocated(uint32_t linear, uint32_t bytes) {
    if constexpr (!kMemoryGuard) return;
    auto& g = guard();
    if (!g.base || linear < kAreaFirst || linear + bytes > kAreaEnd) return;
    uint32_t end = linear + paragraphBytes(bytes);
    // Drops remembered blocks that start inside the new one's paragraphs. A freed block at 7200h
    // goes when 1000 bytes are placed at 7000h, which reach up to 73F0h; otherwise reports would
    // name a stale block.
    g.blocks.erase(g.blocks.lower_bound(linear), g.blocks.lower_bound(end));
    g.blocks[linear] = Block{bytes, true};
    // Only the requested bytes open: the last 8 of the 1008 behind a 1000-byte block stay closed.
    std::memset(g.open.data() + (linear - kAreaFirst), 1, bytes);
#if KORVANDA_HOST_ASAN
    ASAN_UNPOISON_MEMORY_REGION(g.base + linear, bytes);
#endif
}

void guardFreed(uint32_t linear) {
    if constexpr (!kMemoryGuard) return;
    auto& g = guard();
    auto it = g.blocks.find(linear);
    // An unknown start or a second free changes nothing.
    if (!g.base || it == g.blocks.end() || !it->second.live) return;
    it->second.live = false;
    std::memset(g.open.data() + (linear - kAreaFirst), 0, it->second.size);
#if KORVANDA_HOST_ASAN
    // Whole paragraphs are closed, so a size such as 500, not a multiple of the sanitizer's 8-byte
    // granule, leaves no part of the last granule open.
    ASAN_POISON_MEMORY_REGION(g.base + linear, paragraphBytes(it->second.size));
#endif
}

void guardCheck(uint32_t linear, uint32_t bytes) {
    if constexpr (!kMemoryGuard) return;
    auto& g = guard();
    if (!g.base) return;
    uint32_t end = linear + bytes;
    if (end <= kAreaFirst || linear >= kAreaEnd) return;
    // Clips the range to the heap area: 4 bytes starting 2 below it have only their last 2
    // checked.
    uint32_t first = linear < kAreaFirst ? kAreaFirst : linear;
    uint32_t last = end > kAreaEnd ? kAreaEnd : end;
    const uint8_t* open = g.open.data() - kAreaFirst;
    for (uint32_t a = first; a < last; ++a)
        if (!open[a]) report(a);
}

std::string guardDescribe(uint32_t linear) {
    char what[160];
    describe(what, sizeof what, linear);
    return what;
}

}  // namespace pc::internal
