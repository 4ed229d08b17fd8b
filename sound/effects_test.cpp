/*
 * Runs the effect slots on an emulated machine and judges them by the shared sound state and the
 * ring buffer. The tests that load sounds build a TestMachine first, then call startSound, which
 * sets the settings and starts the digital sound. Whether a call played something shows in the
 * ring's distance from silence; time passes by waiting for clock ticks.
 */
#include "sound/effects.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/settings.h"
#include "platform/test_machine.h"
#include "sound/digital_sound.h"
#include "sound/test_sound.h"

using pc::testing::TestMachine;

namespace {

pc::MachineConfig card() {
    pc::MachineConfig c;
    c.soundBlaster = {true, 0x220, 5, 1};
    c.startSeconds = 10 * 3600;
    return c;
}

void startSound() {
    settings.soundBlasterIrq = 5;
    settings.soundBlasterDma = 1;
    settings.soundsEnabled = true;
    resetEffectSlots();
    startDigitalSound();
}

// Sum of the ring's distance from silence: how much has been mixed in.
long mixedEnergy() {
    long sum = 0;
    // 0x80 is the middle of unsigned 8-bit samples; the absolute value keeps swings from
    // cancelling, so 0x90 and 0x70 count 16 each.
    for (uint32_t i = 0; i < kRingSize; ++i) sum += std::abs(int(soundState().ringBuffer.data[i]) - 0x80);
    return sum;
}

void waitTicksOf(uint32_t n) {
    uint32_t start = readClockTicks();
    while (readClockTicks() - start < n) {
    }
}

}  // namespace

TEST(EffectSlots, DurationEstimate) {
    // 44 and 48 bytes must give 0: a file with hardly more than a header must not wrap the
    // unsigned arithmetic.
    const std::pair<uint32_t, uint16_t> rows[] = {{11084, 18}, {44, 0}, {48, 0}, {5564, 9}, {100000, 165}, {2000, 3}};
    for (auto [size, ticks] : rows) EXPECT_EQ(estimateDurationTicks(size), ticks) << size;
}

TEST(EffectSlots, LoadRefusalsInOrder) {
    TestMachine t(card());
    startSound();
    ASSERT_TRUE(soundState().soundCardPresent);
    soundtest::writeFile(t.host("a.wav"), soundtest::wavFixture(std::vector<uint8_t>(1000, 200)));
    soundtest::writeFile(t.host("b.wav"), soundtest::wavFixture(std::vector<uint8_t>(500, 60)));

    settings.soundsEnabled = false;
    EXPECT_FALSE(loadEffect(0, "a.wav"));
    settings.soundsEnabled = true;
    EXPECT_FALSE(loadEffect(0, "missing.wav"));
    EXPECT_FALSE(soundState().soundSlots[0].effect.loaded);

    ASSERT_TRUE(loadEffect(0, "a.wav"));
    EXPECT_TRUE(soundState().soundSlots[0].effect.loaded);
    EXPECT_EQ(soundState().soundSlots[0].effect.startTick, 0u);
    // The estimate takes the whole file: 46 header bytes plus 1000 samples.
    EXPECT_EQ(soundState().soundSlots[0].effect.durationTicks, estimateDurationTicks(1046));
    // Right after loading the time since start is the time of day.
    EXPECT_EQ(ticksSinceEffectStart(0), uint16_t(readClockTicks()));

    playEffect(0, 0, true);
    EXPECT_TRUE(isEffectSounding(0));
    EXPECT_FALSE(loadEffect(0, "b.wav"));  // still sounding: the old sound stays
    // File size less 48 gives 998 here and 498 for b.wav, so the length tells which sound the slot
    // holds.
    EXPECT_EQ(soundState().soundSlots[0].length, 1046 - 48);
    waitTicksOf(soundState().soundSlots[0].effect.durationTicks + 1u);
    EXPECT_FALSE(isEffectSounding(0));
    EXPECT_TRUE(loadEffect(0, "b.wav"));
    EXPECT_EQ(soundState().soundSlots[0].length, 546 - 48);

    // Memory short: the largest free block is smaller than the file.
    pc::HeapBlock hog = pc::heapAllocate(pc::heapLargestFree() - 16 * 10);
    // The first block leaves other free blocks untouched, so the loop takes 16 bytes at a time
    // until none can hold b.wav's 546.
    ASSERT_TRUE(hog);
    while (pc::heapLargestFree() >= 546) pc::heapAllocate(16);
    EXPECT_FALSE(loadEffect(1, "b.wav"));
    EXPECT_FALSE(soundState().soundSlots[1].effect.loaded);
    pc::heapFree(hog);

    // Measured after the hog is released, so the gain comes from the slots alone.
    uint32_t freeBefore = pc::heapFreeBytes();
    freeAllEffects();
    EXPECT_FALSE(soundState().soundSlots[0].effect.loaded);
    EXPECT_EQ(soundState().soundSlots[0].length, 0);
    EXPECT_GT(pc::heapFreeBytes(), freeBefore);
    stopDigitalSound();
}

TEST(EffectSlots, WithoutACardLoadFailsAfterTheMemoryTest) {
    pc::MachineConfig c = card();
    c.soundBlaster.present = false;
    TestMachine t(c);
    startSound();
    soundtest::writeFile(t.host("a.wav"), soundtest::wavFixture(std::vector<uint8_t>(100, 200)));
    EXPECT_FALSE(loadEffect(3, "a.wav"));
    EXPECT_FALSE(soundState().soundSlots[3].effect.loaded);
    playEffect(3, 0, true);  // nothing to play, nothing happens
}

TEST(EffectSlots, RetriggerRules) {
    TestMachine t(card());
    startSound();
    soundtest::writeFile(t.host("a.wav"), soundtest::wavFixture(std::vector<uint8_t>(2000, 255)));
    ASSERT_TRUE(loadEffect(0, "a.wav"));
    playEffect(0, 0, true);
    long once = mixedEnergy();
    EXPECT_GT(once, 0);
    // No tick has passed and the gap is 0: the time since the start must exceed the gap, not just
    // reach it.
    playEffect(0, 0, true);  // the same tick: not again
    EXPECT_EQ(mixedEnergy(), once);
    waitTicksOf(1);
    playEffect(0, 0, true);  // a tick later: mixed over itself
    EXPECT_GT(mixedEnergy(), once);
    long twice = mixedEnergy();
    waitTicksOf(1);
    playEffect(0, 5, true);  // within the gap
    EXPECT_EQ(mixedEnergy(), twice);
    // The gap of 0 is satisfied here; the sound, estimated at about 3 ticks and started one tick
    // ago, blocks the call because retrigger is false.
    playEffect(0, 0, false);  // still sounding
    EXPECT_EQ(mixedEnergy(), twice);

    settings.soundsEnabled = false;
    waitTicksOf(2);  // well before the first quarter's interrupt clears the ring
    // Gap and retrigger would both allow this, so the setting alone stops it.
    playEffect(0, 0, true);
    EXPECT_EQ(mixedEnergy(), twice);
    EXPECT_FALSE(loadEffect(1, "a.wav"));
    settings.soundsEnabled = true;
    freeEffect(0);
    EXPECT_FALSE(isEffectSounding(0));
    stopDigitalSound();
}
