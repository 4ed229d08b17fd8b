/*
 * Checks that vectors and installed handlers behave like code and data in real-mode memory,
 * including the table's layout and a driver signature next to its code. Each test needs its
 * TestMachine first, since these calls act on the current machine.
 */
#include <gtest/gtest.h>

#include "platform/machine/cpu.h"
#include "platform/test_machine.h"

using pc::testing::TestMachine;

TEST(Vectors, SaveReplaceAndRestore) {
    TestMachine t;
    pc::FarPtr old = pc::getVector(0x60);
    int calls = 0;
    pc::FarPtr mine = pc::installCode([&](pc::Regs& r) {
        ++calls;
        r.ax = 0x1234;
    });
    pc::setVector(0x60, mine);
    EXPECT_EQ(pc::getVector(0x60), mine);
    // The table is real memory at 0000:0000.
    EXPECT_EQ(pc::peekw(pc::FarPtr{0, 0x60 * 4}), mine.offset);
    // For vector 0x60 the offset is at 0x180 and the segment at 0x182.
    EXPECT_EQ(pc::peekw(pc::FarPtr{0, 0x60 * 4 + 2}), mine.segment);
    pc::Regs r;
    pc::intr(0x60, r);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(r.ax, 0x1234);
    pc::setVector(0x60, old);
    pc::Regs r2;
    pc::intr(0x60, r2);
    // Still 1: the restored vector no longer leads to the counting handler.
    EXPECT_EQ(calls, 1);
}

TEST(Vectors, SignatureBesideResidentCodeReadsBack) {
    TestMachine t;
    // 0x100 paragraphs are 4096 bytes, so offsets 0x103 and 0x200 both fall inside.
    uint16_t seg = pc::allocateResidentSegment(0x100);
    ASSERT_NE(seg, 0);
    const char sig[] = "FMDRV";
    for (int i = 0; i < 5; ++i) pc::pokeb(pc::FarPtr{seg, uint16_t(0x103 + i)}, uint8_t(sig[i]));
    pc::installCodeAt(pc::FarPtr{seg, 0x200}, [](pc::Regs& r) { r.ax = 7; });
    pc::setVector(0x80, pc::FarPtr{seg, 0x200});
    pc::FarPtr v = pc::getVector(0x80);
    std::string read;
    // Uses only the segment from the vector, so the signature is found without knowing where the
    // driver was loaded.
    for (int i = 0; i < 5; ++i) read += char(pc::peekb(pc::FarPtr{v.segment, uint16_t(0x103 + i)}));
    EXPECT_EQ(read, "FMDRV");
}
