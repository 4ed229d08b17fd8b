/*
 * Reaches extended memory through the XMS driver. xmsDetect asks int 2Fh for the driver and stores
 * its far entry point; the other requests put a function number in AH and call that address, so
 * detection must succeed first. AX = 1 reports success.
 */
#include "base/xms.h"

#include "platform/machine/cpu.h"
#include "platform/machine/memory.h"

namespace {

pc::FarPtr entryPoint;
// The 16-byte move structure in the program's data segment, handed to the driver.
pc::HeapBlock moveArea;

pc::Regs callDriver(pc::Regs r) {
    pc::callFar(entryPoint, r);
    return r;
}

}  // namespace

bool xmsDetect() {
    pc::Regs r;
    r.ax = 0x4300;
    pc::intr(0x2F, r);
    if (r.al() != 0x80) return false;
    r = pc::Regs{};
    r.ax = 0x4310;
    pc::intr(0x2F, r);
    entryPoint = pc::FarPtr{r.es, r.bx};
    return true;
}

// Returns 0 when the driver refuses.
XmsHandle xmsAllocate(uint16_t sizeKb) {
    ++baseState().xmsGeneration;
    pc::Regs r;
    r.setAh(0x09);
    r.dx = sizeKb;
    r = callDriver(r);
    return r.ax == 1 ? r.dx : 0;
}

bool xmsFree(XmsHandle handle) {
    ++baseState().xmsGeneration;
    pc::Regs r;
    r.setAh(0x0A);
    r.dx = handle;
    return callDriver(r).ax == 1;
}

void xmsFillMove(XmsMoveRecord& record, uint32_t length, uint16_t sourceHandle, uint32_t sourceOffset,
                 uint16_t destHandle, uint32_t destOffset) {
    record.length = length;
    record.sourceHandle = sourceHandle;
    record.sourceOffset = sourceOffset;
    record.destHandle = destHandle;
    record.destOffset = destOffset;
}

// The record is copied field by field to its packed 16-byte form, with handles at 4 and 10 and
// offsets at 6 and 12; the C++ struct has padding and cannot be copied whole.
bool xmsMove(const XmsMoveRecord& record) {
    ++baseState().xmsGeneration;
    if (!moveArea) moveArea = pc::staticData(16);
    pc::FarPtr p = moveArea.address;
    pc::poked(p, record.length);
    pc::pokew(pc::FarPtr{p.segment, uint16_t(p.offset + 4)}, record.sourceHandle);
    pc::poked(pc::FarPtr{p.segment, uint16_t(p.offset + 6)}, record.sourceOffset);
    pc::pokew(pc::FarPtr{p.segment, uint16_t(p.offset + 10)}, record.destHandle);
    pc::poked(pc::FarPtr{p.segment, uint16_t(p.offset + 12)}, record.destOffset);
    pc::Regs r;
    r.setAh(0x0B);
    r.ds = p.segment;
    r.si = p.offset;
    return callDriver(r).ax == 1;
}

// 1 selects the total free memory, any other value the largest free block, both in KB.
uint16_t xmsQueryFree(int which) {
    pc::Regs r;
    r.setAh(0x08);
    r = callDriver(r);
    return which == 1 ? r.dx : r.ax;
}

void startExtendedMemory() {
    // Dropped so that the next xmsMove reserves a new area.
    moveArea = pc::HeapBlock{};
    baseState().xmsPresent = xmsDetect();
}
