/*
 * Checks the settings file from both sides: the byte layout through encodeSettings and
 * decodeSettings alone, and the file handling through a TestMachine with a prepared korvanda.cfg.
 * The file tests place the bytes with writeHost, call the load, save or init function, then
 * compare the global record or the file left behind.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/settings.h"
#include "platform/test_machine.h"

using pc::testing::readHost;
using pc::testing::TestMachine;
using pc::testing::writeHost;

// Pins fields to absolute offsets, so a reordered walk fails here even though encoding and
// decoding would still agree with each other.
TEST(SettingsFile, FieldOffsetsAndEncodings) {
    Settings s{};
    s.screenshotCounter = 258;
    s.keyBindings[0] = 0x013B;  // F1, extended key
    s.keyBindings[63] = 0x0241;
    s.mouseBindings[2] = 4;  // "Použití troubení:" is stored after entry 3
    s.mouseBindings[3] = 1;
    s.throttleNormal = true;
    s.idleSpeed = -2;
    s.joystickCalibration.yRestMax = 0x1234;
    s.showCockpit = true;
    s.intelligentDisplay = true;
    s.menuItemTransparency = true;
    s.serialDataBitsIndex = 3;
    auto b = encodeSettings(s);
    struct Case {
        size_t offset;
        uint8_t value;
    };
    // The key bindings start at 20 with two bytes each, so entry 63 sits at 20 + 2 * 63 = 146.
    // Offsets 148 and 149 repeat throttle and steering.
    for (Case c : {Case{15, 0xFE}, Case{18, 1}, Case{19, 2}, Case{20, 1}, Case{21, 59}, Case{146, 2}, Case{147, 0x41},
                   Case{148, 1}, Case{149, 0}, Case{151, 1}, Case{159, 1}, Case{160, 4}, Case{194, 0x12},
                   Case{195, 0x34}, Case{210, 1}, Case{211, 1}, Case{213, 0}, Case{214, 1}, Case{221, 3}})
        EXPECT_EQ(b[c.offset], c.value) << "offset " << c.offset;

    Settings back{};
    decodeSettings(b, back);
    // Comparing the images covers all stored fields at once.
    EXPECT_EQ(encodeSettings(back), b);
    EXPECT_EQ(back.mouseBindings[2], 4);
    EXPECT_EQ(back.idleSpeed, -2);
}

TEST(SettingsFile, FlagsOtherThanOneReadAsFalse) {
    std::array<uint8_t, kSettingsFileSize> b{};
    b[5] = 2;
    b[6] = 255;
    b[7] = 1;
    Settings s{};
    decodeSettings(b, s);
    EXPECT_FALSE(s.colourDisplay);
    EXPECT_FALSE(s.normalTextStyle);
    EXPECT_TRUE(s.soundsEnabled);
    // A stray 255 is not preserved: once read as false, it is written back as 0.
    EXPECT_EQ(encodeSettings(s)[6], 0);
}

TEST(SettingsFile, InitClampsAndDerivesTheMask) {
    struct Case {
        uint8_t shift, cars;
        uint8_t shiftAfter;
        uint32_t mask;
        uint8_t carsAfter;
    };
    // Shift 0 rises to 1 and 40 drops to 31, while 16 and 31 stay. Cars below 10 become 10; there
    // is no upper limit, so 255 stays.
    for (Case c : {Case{0, 3, 1, 1, 10}, Case{40, 10, 31, 2147483647u, 10}, Case{16, 255, 16, 65535, 255},
                   Case{31, 9, 31, 2147483647u, 10}}) {
        TestMachine t;
        Settings s{};
        s.windowGranularityShift = c.shift;
        s.maxCarsOnTrack = c.cars;
        auto bytes = encodeSettings(s);
        writeHost(t.host("korvanda.cfg"), std::string(bytes.begin(), bytes.end()));
        initSettings();
        EXPECT_EQ(settings.windowGranularityShift, c.shiftAfter);
        EXPECT_EQ(settings.windowOffsetMask, c.mask);
        EXPECT_EQ(settings.maxCarsOnTrack, c.carsAfter);
    }
}

TEST(SettingsFile, SaveTwiceIsIdenticalAndLoadSaveRoundTrips) {
    TestMachine t;
    std::array<uint8_t, kSettingsFileSize> b{};
    for (size_t i = 0; i < b.size(); ++i) b[i] = uint8_t(i * 7);
    // Flag bytes are cut to 0 or 1, since another value would be saved back as 0 and break the
    // comparison.
    for (size_t i : {5, 6, 7, 8, 9, 10, 11, 12, 13, 14}) b[i] &= 1;  // flags as a saved file has them
    for (size_t i = 148; i < 156; ++i) b[i] &= 1;
    for (size_t i = 198; i < 216; ++i) b[i] &= 1;
    // The two repeated bytes are written from the throttle and steering flags, so they must equal
    // 151 and 150 to survive the round trip.
    b[148] = b[151];
    b[149] = b[150];
    writeHost(t.host("korvanda.cfg"), std::string(b.begin(), b.end()));
    ASSERT_TRUE(loadSettings());
    ASSERT_TRUE(saveSettings());
    std::string first = readHost(t.host("korvanda.cfg"));
    EXPECT_EQ(first, std::string(b.begin(), b.end()));
    ASSERT_TRUE(saveSettings());
    EXPECT_EQ(readHost(t.host("korvanda.cfg")), first);
}

TEST(SettingsFile, WrongLengthIsDeleted) {
    TestMachine t;
    // One byte short of the required 222.
    writeHost(t.host("korvanda.cfg"), std::string(221, '\1'));
    EXPECT_FALSE(loadSettings());
    EXPECT_FALSE(std::filesystem::exists(t.host("korvanda.cfg")));
}

TEST(SettingsFile, ReadOnlyFileIsLeftAlone) {
    TestMachine t;
    // The length is right, so a load that fails here fails on access and must not take the
    // deleting path.
    writeHost(t.host("korvanda.cfg"), std::string(222, '\0'));
    std::filesystem::permissions(t.host("korvanda.cfg"), std::filesystem::perms::owner_read);
    EXPECT_TRUE(pc::testing::asUnprivileged(
        t.folder(),
        [] {
            EXPECT_FALSE(loadSettings());
            EXPECT_FALSE(saveSettings());
        },
        [] { return ::testing::Test::HasFailure(); }));
    EXPECT_EQ(readHost(t.host("korvanda.cfg")), std::string(222, '\0'));
}

TEST(SettingsFile, FailedWriteLeavesTheOldFile) {
    TestMachine t;
    // Filled with 1 so that a partly written or replaced file would differ from it.
    writeHost(t.host("korvanda.cfg"), std::string(222, '\x01'));
    // No new file can be made when every name a save would try is taken (by folders,
    // which no save removes): the old file stays.
    for (int n = 0; n < 100; ++n)
        std::filesystem::create_directory(
            t.host(".korvanda-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".$$$"));
    EXPECT_FALSE(saveSettings());
    EXPECT_EQ(readHost(t.host("korvanda.cfg")), std::string(222, '\x01'));
}
