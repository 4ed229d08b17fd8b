/*
 * Calls the XMS driver through interrupt 2Fh and its far entry point, as a program would, and
 * checks the registers it returns. Each test builds its machine first, because the helpers ask the
 * installed handler for the entry address at every call. Moves are checked by copying a pattern
 * out to a block and part of it back.
 */
#include <gtest/gtest.h>

#include "platform/machine/cpu.h"
#include "platform/test_machine.h"

using pc::testing::TestMachine;

namespace {

pc::FarPtr entry() {
    pc::Regs r;
    r.ax = 0x4310;
    pc::intr(0x2F, r);
    return {r.es, r.bx};
}

pc::Regs call(uint8_t function, uint16_t dx = 0) {
    pc::Regs r;
    r.setAh(function);
    r.dx = dx;
    pc::callFar(entry(), r);
    return r;
}

}  // namespace

TEST(Xms, InstallationCheck) {
    for (bool present : {true, false}) {
        pc::MachineConfig config;
        config.xmsPresent = present;
        TestMachine t(config);
        pc::Regs r;
        r.ax = 0x4300;
        pc::intr(0x2F, r);
        EXPECT_EQ(r.al() == 0x80, present);
    }
}

TEST(Xms, QueryReportsLargestInAxAndTotalInDx) {
    pc::MachineConfig config;
    config.xmsKb = 3000;
    config.xmsBlockKb = 257;
    TestMachine t(config);
    pc::Regs r = call(0x08);
    EXPECT_EQ(r.ax, 257);
    EXPECT_EQ(r.dx, 3000);
    pc::Regs a = call(0x09, 200);
    ASSERT_EQ(a.ax, 1);
    // The 200 kB came out of the block of 257, leaving 57 there, so a piece of 256 is now the
    // largest.
    r = call(0x08);
    EXPECT_EQ(r.dx, 2800);
    EXPECT_EQ(r.ax, 256);  // the pieces are one kB smaller than the largest block
    EXPECT_EQ(call(0x0A, a.dx).ax, 1);
    EXPECT_EQ(call(0x0A, a.dx).ax, 0);  // freed twice
    EXPECT_EQ(call(0x08).ax, 257);
}

TEST(Xms, AllocationRefusedWhenNoBlockIsLargeEnough) {
    pc::MachineConfig config;
    config.xmsKb = 100;
    config.xmsBlockKb = 50;
    TestMachine t(config);
    // The 100 kB free lie in pieces of 50, 49 and 1, so 51 fails although the total would cover
    // it.
    EXPECT_EQ(call(0x09, 51).ax, 0);
    EXPECT_EQ(call(0x09, 0).ax, 0);
    EXPECT_EQ(call(0x09, 50).ax, 1);
}

TEST(Xms, MovesBetweenConventionalMemoryAndABlock) {
    TestMachine t;
    auto buf = pc::heapAllocate(64);
    auto rec = pc::heapAllocate(16);
    for (int i = 0; i < 64; ++i) buf.data[i] = uint8_t(i * 3);
    uint16_t handle = call(0x09, 32).dx;
    auto move = [&](uint32_t len, uint16_t sh, uint32_t so, uint16_t dh, uint32_t doff) {
        // The record is filled and passed from offset 0 of its segment, so this relies on the heap
        // block starting there.
        pc::poked(rec.address, len);
        pc::pokew(pc::FarPtr{rec.address.segment, 4}, sh);
        pc::poked(pc::FarPtr{rec.address.segment, 6}, so);
        pc::pokew(pc::FarPtr{rec.address.segment, 10}, dh);
        pc::poked(pc::FarPtr{rec.address.segment, 12}, doff);
        pc::Regs r;
        r.setAh(0x0B);
        r.ds = rec.address.segment;
        r.si = 0;
        pc::callFar(entry(), r);
        return r.ax == 1;
    };
    EXPECT_TRUE(move(64, 0, buf.address.packed(), handle, 100));
    std::fill(buf.data, buf.data + 64, 0);
    // Starts 16 bytes into the copy, so buf[0] gets the pattern's byte 16, and buf[32] onwards
    // stays zero.
    EXPECT_TRUE(move(32, handle, 100 + 16, 0, buf.address.packed()));
    EXPECT_EQ(buf.data[0], uint8_t(16 * 3));
    EXPECT_EQ(buf.data[31], uint8_t(47 * 3));
    EXPECT_EQ(buf.data[32], 0);
    EXPECT_FALSE(move(33, 0, buf.address.packed(), handle, 0));               // odd length
    // 32706 + 64 is 32770, two bytes past the block's 32768; the length is even, so it is the
    // range check that refuses it.
    EXPECT_FALSE(move(64, 0, buf.address.packed(), handle, 32 * 1024 - 62));  // past the block
    EXPECT_FALSE(move(64, 0, buf.address.packed(), 999, 0));                  // no such handle
}
