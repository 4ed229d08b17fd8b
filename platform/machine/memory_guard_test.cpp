/*
 * Drives the guard through the public heap and peek/poke calls. Forbidden accesses run as death
 * tests, which match the message the dying child process prints; permitted ones run in the test
 * process itself and must simply return. Tests that need the guard or the host sanitizer skip
 * themselves in builds without them.
 */
#include <gtest/gtest.h>

#include "platform/machine/host_asan.h"
#include "platform/machine/memory.h"
#include "platform/machine/memory_guard.h"
#include "platform/test_machine.h"

using pc::testing::TestMachine;

namespace {

#if KORVANDA_HOST_ASAN
constexpr bool kHostSanitizer = true;
#else
constexpr bool kHostSanitizer = false;
#endif

// Carries whole paragraphs into the segment: offset 999 becomes segment + 62 with offset 7.
pc::FarPtr at(const pc::HeapBlock& b, uint32_t offset) {
    return pc::FarPtr{uint16_t(b.address.segment + offset / 16), uint16_t(offset % 16)};
}

}  // namespace

TEST(MemoryGuard, ReportsAccessesOutsideLiveBlocks) {
    if (!pc::internal::kMemoryGuard) GTEST_SKIP() << "built without the memory guard";
    // This style runs the test binary anew for each death test instead of continuing in a plain
    // fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        void (*access)(const pc::HeapBlock& a, const pc::HeapBlock& b);
        const char* report;
    };
    // The blocks occupy 1008 and 512 bytes. The word at 999 has a legal low byte, so the report
    // names its high byte at 1000. Offset 8000 lies beyond the freed block's paragraphs and is
    // counted from its requested end: 8000 - 500 = 7500.
    const Case cases[] = {
        {"the byte after a block", [](const pc::HeapBlock& a, const pc::HeapBlock&) { pc::peekb(at(a, 1000)); },
         "0 bytes past the end of the block at [0-9A-F]{4}:0000 \\(1000 bytes\\)"},
        {"a word across a block's end", [](const pc::HeapBlock& a, const pc::HeapBlock&) { pc::pokew(at(a, 999), 1); },
         "0 bytes past the end of the block at [0-9A-F]{4}:0000 \\(1000 bytes\\)"},
        {"a freed block", [](const pc::HeapBlock&, const pc::HeapBlock& b) { pc::pokeb(at(b, 40), 1); },
         "40 bytes into the freed block at [0-9A-F]{4}:0000 \\(500 bytes\\)"},
        {"free memory behind every block", [](const pc::HeapBlock&, const pc::HeapBlock& b) { pc::peekd(at(b, 8000)); },
         "7500 bytes past the end of the freed block at [0-9A-F]{4}:0000 \\(500 bytes\\)"},
        {"the rest of a block's last paragraph",
         [](const pc::HeapBlock& a, const pc::HeapBlock&) { pc::peekb(at(a, 1005)); },
         "5 bytes past the end of the block at [0-9A-F]{4}:0000 \\(1000 bytes\\)"},
    };
    for (const Case& c : cases) {
        // Machine and blocks are created inside the statement, so the child has its own and the
        // parent's state stays untouched.
        EXPECT_DEATH(
            {
                TestMachine t;
                pc::HeapBlock a = pc::heapAllocate(1000);
                pc::HeapBlock b = pc::heapAllocate(500);
                pc::heapFree(b);
                c.access(a, b);
            },
            std::string("pc: memory guard: access at [0-9A-F]{4}:[0-9A-F]{4} \\(linear [0-9A-F]{5}\\): ") + c.report)
            << c.name;
    }
}

TEST(MemoryGuard, HostPointersPastABlockAreCaughtByTheHostSanitizer) {
    if (!pc::internal::kMemoryGuard || !kHostSanitizer) GTEST_SKIP() << "needs the guard and the host's sanitizer";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A raw pointer bypasses memoryAt, so only the sanitizer's poison can catch this store;
    // volatile keeps the compiler from dropping it. 64000 is a multiple of 16, which is why the
    // reported address ends in :0000.
    EXPECT_DEATH(
        {
            TestMachine t;
            pc::HeapBlock a = pc::heapAllocate(64000);
            volatile uint8_t* p = a.data;
            p[64000] = 1;
        },
        "pc: memory guard: access at [0-9A-F]{4}:0000 \\(linear [0-9A-F]{5}\\): 0 bytes past the end of the block "
        "at [0-9A-F]{4}:0000 \\(64000 bytes\\)");
    // The host pointer outlives the block; freeing poisoned its bytes again, so reading byte 10 is
    // reported.
    EXPECT_DEATH(
        {
            TestMachine t;
            pc::HeapBlock a = pc::heapAllocate(256);
            pc::heapFree(a);
            volatile uint8_t* p = a.data;
            (void)p[10];
        },
        "10 bytes into the freed block");
}

TEST(MemoryGuard, LegalAccessesPass) {
    TestMachine t;
    pc::HeapBlock a = pc::heapAllocate(1000);
    ASSERT_TRUE(a);
    pc::pokeb(at(a, 999), 7);
    // Written through the host pointer and read back below by far address: both reach the same
    // byte.
    a.data[0] = 3;
    EXPECT_EQ(pc::peekb(at(a, 999)), 7);
    EXPECT_EQ(pc::peekb(a.address), 3);
    // The machine's own areas: vector table, BIOS data area, static data, video memory,
    // resident drivers and the BIOS.
    for (uint32_t linear : {0x00000u, 0x0046Cu, 0x00600u, 0xA0000u, 0xB8000u, 0xD0000u, 0xFFFF0u}) {
        pc::pokeb(pc::FarPtr{uint16_t(linear >> 4), uint16_t(linear & 15)}, 1);
        EXPECT_EQ(pc::peekb(pc::FarPtr{uint16_t(linear >> 4), uint16_t(linear & 15)}), 1) << std::hex << linear;
    }
    pc::HeapBlock s = pc::staticData(32);
    pc::pokeb(at(s, 31), 1);
    // A block freed and allocated again is live again.
    pc::heapFree(a);
    // The same address must come back, so that the write below lands in bytes that were closed by
    // the free and had to be reopened.
    pc::HeapBlock again = pc::heapAllocate(1000);
    ASSERT_EQ(again.address, a.address);
    pc::pokeb(at(again, 500), 1);
}
