/*
 * Exercises the conventional heap through its public calls, from configured totals to a
 * hand-traced run of frees. TestMachine is built before the heap calls, which take no machine
 * argument and so act on shared state. Sizes are given in kilobytes in the configuration but
 * compared in bytes.
 */
#include <gtest/gtest.h>

#include "platform/machine/memory.h"
#include "platform/test_machine.h"

using pc::testing::TestMachine;

TEST(Heap, FreeAndLargestFollowConfiguredLayout) {
    struct Case {
        uint32_t conv, block;
    };
    // A largest block below the total means free memory in pieces: 190 with 63 needs four, since
    // three make only 189.
    for (Case c : {Case{580, 580}, Case{580, 62}, Case{190, 63}, Case{377, 250}, Case{100, 1}, Case{0, 0}}) {
        pc::MachineConfig config;
        config.convKb = c.conv;
        config.convBlockKb = c.block;
        TestMachine t(config);
        EXPECT_EQ(pc::heapFreeBytes(), c.conv * 1024) << c.conv << "/" << c.block;
        EXPECT_EQ(pc::heapLargestFree(), c.block * 1024) << c.conv << "/" << c.block;
    }
}

TEST(Heap, FragmentingSequence) {
    pc::MachineConfig config;
    config.convKb = 300;
    config.convBlockKb = 300;
    TestMachine t(config);
    auto a = pc::heapAllocate(64000);
    auto b = pc::heapAllocate(1000);  // 63 paragraphs, 1008 bytes
    auto c = pc::heapAllocate(64000);
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a.address.offset, 0);
    EXPECT_EQ(pc::heapFreeBytes(), 300u * 1024 - 64000 - 1008 - 64000);
    // The tail is 307200 - 129008 = 178192 bytes, larger than the front hole.
    pc::heapFree(a);
    // Two holes: 64000 at the front and the tail behind c.
    EXPECT_EQ(pc::heapLargestFree(), 300u * 1024 - 64000 - 1008 - 64000);
    // c joins the tail, 242192 bytes, while b still keeps the front hole apart.
    pc::heapFree(c);
    EXPECT_EQ(pc::heapLargestFree(), 300u * 1024 - 64000 - 1008);
    pc::heapFree(b);
    EXPECT_EQ(pc::heapLargestFree(), 300u * 1024);
    EXPECT_EQ(pc::heapFreeBytes(), 300u * 1024);
}

TEST(Heap, BlocksAreFarAddressesIntoTheAddressSpace) {
    TestMachine t;
    auto a = pc::heapAllocate(16);
    ASSERT_TRUE(a);
    a.data[3] = 0x5A;
    EXPECT_EQ(pc::peekb(pc::FarPtr{a.address.segment, 3}), 0x5A);
    EXPECT_EQ(pc::memoryAt(a.address), a.data);
    // More than conventional memory can hold, so the result is empty with a null address.
    auto none = pc::heapAllocate(700 * 1024);
    EXPECT_FALSE(none);
    EXPECT_TRUE(none.address.isNull());
}

TEST(Heap, LayoutThatCannotFitIsRefused) {
    EXPECT_TRUE(pc::internal::checkHeapLayout(580, 580).empty());
    EXPECT_FALSE(pc::internal::checkHeapLayout(100, 200).empty());
    EXPECT_FALSE(pc::internal::checkHeapLayout(100, 0).empty());
    // Pieces of 1 KB stay separate only with used gaps between them, which need room beyond the
    // free total.
    EXPECT_FALSE(pc::internal::checkHeapLayout(616, 1).empty());
}
