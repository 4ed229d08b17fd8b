/*
 * Checks that a 440 Hz tone reads back until zero replaces it.
 */
#include <gtest/gtest.h>

#include "platform/machine/speaker.h"

TEST(Speaker, ToneIsKeptUntilSwitchedOff) {
    pc::internal::setSpeakerTone(440);
    EXPECT_EQ(pc::internal::speakerTone(), 440u);
    pc::internal::setSpeakerTone(0);
    EXPECT_EQ(pc::internal::speakerTone(), 0u);
}
