// First-fit allocator over a range of units (paragraphs of the heap, kilobytes of
// extended memory); the bookkeeping lives outside the memory it manages.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

namespace pc {

class RangeAllocator {
public:
    void reset() {
        free_.clear();
        used_.clear();
    }
    // Adds a free range; adjacent free ranges merge.
    void addFree(uint32_t start, uint32_t length);
    // Marks a range used without a caller (other programs' memory, separators).
    void reserve(uint32_t start, uint32_t length);
    std::optional<uint32_t> allocate(uint32_t length);
    bool release(uint32_t start);
    uint32_t freeTotal() const;
    uint32_t largestFree() const;
    std::optional<uint32_t> usedLength(uint32_t start) const;

private:
    std::map<uint32_t, uint32_t> free_;  // start -> length
    std::map<uint32_t, uint32_t> used_;
};

}  // namespace pc
