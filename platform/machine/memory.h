// The 1 MiB real-mode address space and the program's DOS-like heap.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

struct FarPtr {
    uint16_t segment = 0;
    uint16_t offset = 0;

    constexpr uint32_t linear() const { return (uint32_t(segment) << 4) + offset; }
    // Segment in the high word, offset in the low word, as a 32-bit far pointer.
    constexpr uint32_t packed() const { return (uint32_t(segment) << 16) | offset; }
    static constexpr FarPtr fromPacked(uint32_t v) { return {uint16_t(v >> 16), uint16_t(v)}; }
    constexpr bool isNull() const { return segment == 0 && offset == 0; }
    constexpr bool operator==(const FarPtr&) const = default;
};

inline constexpr uint32_t kMemorySize = 0x100000;

// Host pointer to a linear address (wrapped into the 1 MiB space); the bytes after it
// up to the end of the space are contiguous.
uint8_t* memoryAt(uint32_t linear);
inline uint8_t* memoryAt(FarPtr p) { return memoryAt(p.linear()); }

uint8_t peekb(FarPtr p);
uint16_t peekw(FarPtr p);
uint32_t peekd(FarPtr p);
void pokeb(FarPtr p, uint8_t v);
void pokew(FarPtr p, uint16_t v);
void poked(FarPtr p, uint32_t v);

// A block of the program's heap (DOS memory allocation, paragraph granular).
struct HeapBlock {
    FarPtr address;  // offset 0; null when the request failed
    uint8_t* data = nullptr;
    uint32_t size = 0;  // bytes requested
    explicit operator bool() const { return data != nullptr; }
};

HeapBlock heapAllocate(uint32_t bytes);
void heapFree(const HeapBlock& block);
void heapFree(FarPtr address);
uint32_t heapFreeBytes();    // sum of all free blocks
uint32_t heapLargestFree();  // largest single free block, bytes

// Static data of the program image (below the heap): for records the program keeps
// in its data segment and hands to drivers by far address. Never freed.
HeapBlock staticData(uint32_t bytes);

}  // namespace pc
