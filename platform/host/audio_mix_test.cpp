// The host mix's limiter: untouched below the knee, smooth above it, never full scale.
#include "platform/host/audio_mix.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace in = pc::internal;

namespace {

TEST(AudioMix, LevelsBelowTheKneePassUnchanged) {
    for (double v : {0.0, 1.0, -1.0, 1234.5, -20000.0, in::kLimiterKnee, -in::kLimiterKnee})
        EXPECT_EQ(in::softLimit(v), v) << v;
    EXPECT_EQ(in::deviceSample(-12345.4), -12345);
}

TEST(AudioMix, LouderLevelsBendBelowFullScaleInOrder) {
    double last = in::kLimiterKnee;
    for (double v = in::kLimiterKnee + 10; v < 1e6; v *= 1.05) {
        double out = in::softLimit(v);
        EXPECT_GE(out, last) << v;  // louder stays louder
        EXPECT_LE(out, in::kLimiterCeiling) << v;
        EXPECT_EQ(in::softLimit(-v), -out) << v;  // both halves of the wave alike
        int16_t sample = in::deviceSample(v);
        EXPECT_LT(std::abs(int(sample)), 32767) << v;
        EXPECT_LT(std::abs(int(in::deviceSample(-v))), 32767) << v;
        last = out;
    }
    // No step at the knee: a level just above it comes out just above it.
    EXPECT_NEAR(in::softLimit(in::kLimiterKnee + 1), in::kLimiterKnee + 1, 0.01);
}

// The demo's loudest effect (+-64 steps of the DAC) over its loudest music peak stays
// below the knee; the two at their extremes are only bent.
TEST(AudioMix, TheDemosLoudestSoundsTogetherStayBelowTheKnee) {
    double effect = 64 * 256 * in::kDspLevel;
    double music = 20200 * in::kFmLevel;
    EXPECT_LT(effect + music, in::kLimiterKnee);
    double extremes = 32768 * in::kDspLevel + 32768 * in::kFmLevel + in::kSpeakerLevel;
    EXPECT_LT(std::abs(int(in::deviceSample(extremes))), 32767);
    EXPECT_LT(std::abs(int(in::deviceSample(-extremes))), 32767);
}

}  // namespace
