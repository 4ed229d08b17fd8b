/*
 * Keeps the machine's memory as one host allocation and hands out pieces of it. Peeks and pokes go
 * byte by byte through memoryAt, which wraps the address and has the guard check it. The heap
 * functions keep three records in step: the allocator's paragraph ranges, the guard's open bytes
 * and the map of requested sizes. resetMemory lays out the free ranges and starts all of these
 * over, so a block handed out before it must not be used after it.
 */
#include "platform/machine/memory.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "platform/machine/internal.h"
#include "platform/machine/memory_guard.h"
#include "platform/machine/range_allocator.h"

namespace pc {
namespace {

struct FreeBytes {
    // The bytes come from calloc, so they must go back through free; the default delete[] would
    // not match.
    void operator()(uint8_t* p) const { std::free(p); }
};

uint8_t* zeroedBytes(size_t size) {
    void* p = std::calloc(size, 1);
    if (!p) throw std::bad_alloc();
    return static_cast<uint8_t*>(p);
}

struct MemoryState {
    // Zeroed by the allocator, which for a block this size maps fresh pages: the pages
    // a program never touches cost nothing.
    std::unique_ptr<uint8_t[], FreeBytes> bytes{zeroedBytes(kMemorySize + 16)};
    bool zeroed = true;  // nothing written since the allocation
    RangeAllocator heap;
    std::map<uint32_t, uint32_t> requested;  // live heap block's segment -> bytes asked for
    uint32_t staticNext = internal::kStaticDataSegment;
    // Counts memoryAt calls that land in A0000h..AFFFFh, so one peekw there adds 2; a reset does
    // not clear it.
    uint64_t windowLends = 0;
};

MemoryState& state() {
    static MemoryState s;
    return s;
}

}  // namespace

uint8_t* memoryAt(uint32_t linear) {
    // FFFF:FFFF is linear 10FFEFh and wraps to 0FFEFh. The guard below sees this one byte only, so
    // a caller that walks on from the returned pointer gets no check here.
    linear &= kMemorySize - 1;
    if constexpr (internal::kMemoryGuard) internal::guardCheck(linear, 1);
    MemoryState& s = state();
    if (linear - 0xA0000u < 0x10000u) ++s.windowLends;
    return s.bytes.get() + linear;
}

uint8_t peekb(FarPtr p) { return *memoryAt(p); }
uint16_t peekw(FarPtr p) {
    // Each byte is looked up on its own, so a word at FFFFFh takes its high byte from address 0.
    uint32_t a = p.linear();
    return uint16_t(*memoryAt(a) | (*memoryAt(a + 1) << 8));
}
uint32_t peekd(FarPtr p) {
    uint32_t a = p.linear();
    return uint32_t(*memoryAt(a)) | (uint32_t(*memoryAt(a + 1)) << 8) | (uint32_t(*memoryAt(a + 2)) << 16) |
           (uint32_t(*memoryAt(a + 3)) << 24);
}
void pokeb(FarPtr p, uint8_t v) { *memoryAt(p) = v; }
void pokew(FarPtr p, uint16_t v) {
    uint32_t a = p.linear();
    *memoryAt(a) = uint8_t(v);
    *memoryAt(a + 1) = uint8_t(v >> 8);
}
void poked(FarPtr p, uint32_t v) {
    uint32_t a = p.linear();
    for (int i = 0; i < 4; ++i) *memoryAt(a + i) = uint8_t(v >> (8 * i));
}

HeapBlock heapAllocate(uint32_t bytes) {
    uint32_t paragraphs = (bytes + 15) / 16;
    // 1000 bytes take 63 paragraphs; 0 bytes still take one, so the block has an address of its
    // own.
    auto seg = state().heap.allocate(paragraphs ? paragraphs : 1);
    if (!seg) return {};
    HeapBlock b;
    b.address = FarPtr{uint16_t(*seg), 0};
    internal::guardAllocated(b.address.linear(), bytes);
    b.data = state().bytes.get() + b.address.linear();  // no access yet: even a 0-byte block
    b.size = bytes;
    state().requested[*seg] = bytes;
    return b;
}

void heapFree(FarPtr address) {
    if (address.offset != 0) return;
    // The guard and the size map change only when the allocator accepts the segment, so a refused
    // address leaves both as they were.
    if (state().heap.release(address.segment)) {
        internal::guardFreed(address.linear());
        state().requested.erase(address.segment);
    }
}

void heapFree(const HeapBlock& block) {
    if (block) heapFree(block.address);
}

uint32_t heapFreeBytes() { return state().heap.freeTotal() * 16; }
uint32_t heapLargestFree() { return state().heap.largestFree() * 16; }

HeapBlock staticData(uint32_t bytes) {
    auto& s = state();
    uint32_t paragraphs = (bytes + 15) / 16;
    if (s.staticNext + paragraphs > internal::kHeapFirstSegment) return {};
    HeapBlock b;
    b.address = FarPtr{uint16_t(s.staticNext), 0};
    b.data = memoryAt(b.address);
    b.size = bytes;
    s.staticNext += paragraphs;
    return b;
}

namespace internal {

uint64_t graphicsWindowLends() { return state().windowLends; }

uint32_t heapBlockEnd(uint32_t linear) {
    auto& blocks = state().requested;
    // Finds the first block starting beyond this paragraph; the one before it is the only
    // candidate. For 20 bytes at segment 0700h, linear 7013h gives 7014h and 7014h gives 0.
    auto it = blocks.upper_bound(linear >> 4);
    if (it == blocks.begin()) return 0;
    --it;
    uint32_t start = it->first << 4, end = start + it->second;
    return linear >= start && (linear < end || linear == start) ? end : 0;
}

std::string checkHeapLayout(uint32_t convKb, uint32_t blockKb) {
    if (blockKb > convKb) return "PC_CONV_BLOCK_KB must not exceed PC_CONV_KB";
    if (convKb > 0 && blockKb == 0) return "PC_CONV_BLOCK_KB must be at least 1 when PC_CONV_KB is not 0";
    uint64_t area = uint64_t(kHeapEndSegment - kHeapFirstSegment);
    uint64_t block = uint64_t(blockKb) * 64;
    uint64_t rest = uint64_t(convKb - blockKb) * 64;
    uint64_t piece = block > 1 ? block - 1 : 1;
    // One separator paragraph precedes each piece, so this rounds up. With 3 kB in all and a 1 kB
    // block, rest is 128 and piece 63: three separators, 195 paragraphs together.
    uint64_t separators = rest ? (rest + piece - 1) / piece : 0;
    if (block + rest + separators > area)
        return "PC_CONV_KB and PC_CONV_BLOCK_KB do not fit in conventional memory (at most " +
               std::to_string(kMaxConvKb) + " kB, less for small blocks)";
    return {};
}

void resetMemory(const MachineConfig& config) {
    auto& s = state();
    // Must come before the memset, which would otherwise write into heap memory the host sanitizer
    // still holds poisoned.
    guardReset(s.bytes.get());
    if (!s.zeroed) std::memset(s.bytes.get(), 0, kMemorySize + 16);
    s.zeroed = false;
    s.staticNext = kStaticDataSegment;
    s.heap.reset();
    s.requested.clear();
    // The largest block first, then the rest in smaller pieces kept apart by
    // one-paragraph blocks of other owners; what is left belongs to others too.
    uint32_t cursor = kHeapFirstSegment;
    uint32_t block = config.convBlockKb * 64;
    uint32_t rest = (config.convKb - config.convBlockKb) * 64;
    // Pieces stay one paragraph shorter than the first block, so that block remains the largest
    // free one.
    uint32_t piece = block > 1 ? block - 1 : 1;
    s.heap.addFree(cursor, block);
    cursor += block;
    while (rest > 0) {
        s.heap.reserve(cursor, 1);
        cursor += 1;
        uint32_t p = rest < piece ? rest : piece;
        s.heap.addFree(cursor, p);
        cursor += p;
        rest -= p;
    }
    if (cursor < kHeapEndSegment) s.heap.reserve(cursor, kHeapEndSegment - cursor);
    guardArm();
}

}  // namespace internal
}  // namespace pc
