/*
 * Hands out ranges by first fit, using two maps keyed by start: free_ holds what can be given and
 * used_ what is held. allocate moves a piece from free_ to used_; release looks up its length in
 * used_ and returns it through addFree.
 */
#include "platform/machine/range_allocator.h"

namespace pc {

void RangeAllocator::addFree(uint32_t start, uint32_t length) {
    if (length == 0) return;
    // With {0:4, 8:4} free, adding 4 units at 4 first takes in the range at 8 (length 8), then
    // extends the one at 0 to 12.
    auto next = free_.lower_bound(start);
    if (next != free_.end() && start + length == next->first) {
        length += next->second;
        next = free_.erase(next);
    }
    if (next != free_.begin()) {
        auto prev = std::prev(next);
        if (prev->first + prev->second == start) {
            prev->second += length;
            return;
        }
    }
    free_[start] = length;
}

void RangeAllocator::reserve(uint32_t start, uint32_t length) { used_[start] = length; }

std::optional<uint32_t> RangeAllocator::allocate(uint32_t length) {
    if (length == 0) length = 1;
    for (auto it = free_.begin(); it != free_.end(); ++it) {
        if (it->second < length) continue;
        uint32_t start = it->first;
        uint32_t rest = it->second - length;
        free_.erase(it);
        // The low end is given out: 4 units from {0:16} return 0 and leave {4:12}.
        if (rest) free_[start + length] = rest;
        used_[start] = length;
        return start;
    }
    return std::nullopt;
}

bool RangeAllocator::release(uint32_t start) {
    auto it = used_.find(start);
    if (it == used_.end()) return false;
    uint32_t length = it->second;
    used_.erase(it);
    addFree(start, length);
    return true;
}

uint32_t RangeAllocator::freeTotal() const {
    uint32_t total = 0;
    for (auto& [s, l] : free_) total += l;
    return total;
}

uint32_t RangeAllocator::largestFree() const {
    uint32_t best = 0;
    for (auto& [s, l] : free_)
        if (l > best) best = l;
    return best;
}

std::optional<uint32_t> RangeAllocator::usedLength(uint32_t start) const {
    auto it = used_.find(start);
    if (it == used_.end()) return std::nullopt;
    return it->second;
}

}  // namespace pc
