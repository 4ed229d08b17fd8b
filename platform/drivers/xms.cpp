// The XMS driver: int 2Fh 4300h/4310h and the entry point's functions 00h, 08h to 0Bh.
#include <cstring>
#include <map>
#include <vector>

#include "platform/drivers/drivers.h"
#include "platform/machine/cpu.h"
#include "platform/machine/internal.h"
#include "platform/machine/machine.h"
#include "platform/machine/range_allocator.h"

namespace pc::internal {
namespace {

// startKb is what gives the range back to the allocator; the contents live in `bytes`, apart from
// conventional memory.
struct XmsBlock {
    uint32_t startKb;
    uint32_t sizeKb;
    std::vector<uint8_t> bytes;
};

struct XmsState {
    bool installed = false;
    FarPtr entry;
    RangeAllocator space;  // kB of extended memory
    std::map<uint16_t, XmsBlock> blocks;
    uint16_t nextHandle = 1;
    FarPtr previousMultiplex;
};

XmsState xms;

// Turns a handle and offset into a host pointer, or returns false when the range does not fit.
// Handle 0 means conventional memory, with the offset holding a packed segment:offset; for other
// handles it counts bytes into the block. The sums are 64-bit, so an offset near 4 GB cannot wrap
// past the check.
bool resolve(uint16_t handle, uint32_t offset, uint32_t length, uint8_t*& out) {
    if (handle == 0) {
        FarPtr p = FarPtr::fromPacked(offset);
        if (p.linear() + uint64_t(length) > kMemorySize) return false;
        out = memoryAt(p);
        return true;
    }
    auto it = xms.blocks.find(handle);
    if (it == xms.blocks.end()) return false;
    if (uint64_t(offset) + length > it->second.bytes.size()) return false;
    out = it->second.bytes.data() + offset;
    return true;
}

void xmsEntry(Regs& r) {
    switch (r.ah()) {
    case 0x00:
        r.ax = 0x0300;
        r.bx = 0x0001;
        r.dx = 0;
        return;
    case 0x08: {
        // Sizes above 65535 kB are reported as 65535, since the registers hold 16 bits.
        r.ax = uint16_t(xms.space.largestFree() > 0xFFFF ? 0xFFFF : xms.space.largestFree());
        r.dx = uint16_t(xms.space.freeTotal() > 0xFFFF ? 0xFFFF : xms.space.freeTotal());
        r.setBl(r.ax ? 0 : 0xA0);
        return;
    }
    case 0x09: {
        uint32_t kb = r.dx;
        std::optional<uint32_t> start;
        if (kb > 0) start = xms.space.allocate(kb);
        // Handles are not reused, and the counter wraps to 0 after 65535. As 0 stands for
        // conventional memory in a move, allocation is refused from then on and the range just
        // taken goes back.
        if (!start || xms.nextHandle == 0) {
            if (start) xms.space.release(*start);
            r.ax = 0;
            r.setBl(0xA0);
            return;
        }
        uint16_t h = xms.nextHandle++;
        xms.blocks[h] = XmsBlock{*start, kb, std::vector<uint8_t>(size_t(kb) * 1024)};
        r.ax = 1;
        r.dx = h;
        return;
    }
    case 0x0A: {
        auto it = xms.blocks.find(r.dx);
        if (it == xms.blocks.end()) {
            r.ax = 0;
            r.setBl(0xA2);
            return;
        }
        xms.space.release(it->second.startKb);
        xms.blocks.erase(it);
        r.ax = 1;
        return;
    }
    case 0x0B: {
        // DS:SI points to the move record: length at 0, source handle at 4 and offset at 6,
        // destination handle at 10 and offset at 12.
        FarPtr rec{r.ds, r.si};
        uint32_t length = peekd(rec);
        uint16_t srcHandle = peekw(FarPtr{rec.segment, uint16_t(rec.offset + 4)});
        uint32_t srcOffset = peekd(FarPtr{rec.segment, uint16_t(rec.offset + 6)});
        uint16_t dstHandle = peekw(FarPtr{rec.segment, uint16_t(rec.offset + 10)});
        uint32_t dstOffset = peekd(FarPtr{rec.segment, uint16_t(rec.offset + 12)});
        uint8_t *src = nullptr, *dst = nullptr;
        if (length & 1) {
            r.ax = 0;
            r.setBl(0xA7);
            return;
        }
        if (!resolve(srcHandle, srcOffset, length, src)) {
            r.ax = 0;
            r.setBl(srcHandle ? 0xA3 : 0xA4);
            return;
        }
        if (!resolve(dstHandle, dstOffset, length, dst)) {
            r.ax = 0;
            r.setBl(dstHandle ? 0xA5 : 0xA6);
            return;
        }
        // Both ranges can lie in the same block or in conventional memory and overlap, which
        // memcpy does not allow.
        std::memmove(dst, src, length);
        r.ax = 1;
        return;
    }
    default:
        r.ax = 0;
        r.setBl(0x80);  // function not implemented
        return;
    }
}

void multiplex(Regs& r) {
    if (xms.installed && r.ax == 0x4300) {
        r.setAl(0x80);
        return;
    }
    if (xms.installed && r.ax == 0x4310) {
        r.es = xms.entry.segment;
        r.bx = xms.entry.offset;
        return;
    }
    // Other calls, and all calls when the driver is not installed, go on to the handler found at
    // installation.
    callFar(xms.previousMultiplex, r);
}

}  // namespace

uint32_t xmsFreeKb() { return xms.space.freeTotal(); }

void installXms(Machine& m) {
    const MachineConfig& c = m.config();
    xms = XmsState{};
    xms.installed = c.xmsPresent;
    // Read before the vector is replaced below; afterwards it would name multiplex itself, and the
    // chained call would never end.
    xms.previousMultiplex = getVector(0x2F);
    if (xms.installed) {
        // The largest block first, the rest in smaller pieces with used kB between.
        uint32_t cursor = 1024;
        xms.space.addFree(cursor, c.xmsBlockKb);
        cursor += c.xmsBlockKb;
        uint32_t rest = c.xmsKb - c.xmsBlockKb;
        // Pieces are one kB smaller than the first block but at least 1, since a size of 0 would
        // leave `rest` unchanged and the loop endless. With 3000 kB in all and a block of 257, the
        // remaining 2743 become ten pieces of 256 and one of 183.
        uint32_t piece = c.xmsBlockKb > 1 ? c.xmsBlockKb - 1 : 1;
        while (rest > 0) {
            xms.space.reserve(cursor++, 1);
            uint32_t p = rest < piece ? rest : piece;
            xms.space.addFree(cursor, p);
            cursor += p;
            rest -= p;
        }
        xms.entry = installBiosCode(xmsEntry);
    }
    setVector(0x2F, installBiosCode(multiplex));
}

}  // namespace pc::internal
