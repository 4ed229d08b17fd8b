/*
 * Checks compile-time literals and run-time conversions against each other.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/machine/cp852.h"

TEST(Cp852, LiteralsAndConversions) {
    constexpr std::string_view s = "Pravý dolní roh"_cp852;
    // Fifteen characters, though the UTF-8 source takes 17 bytes.
    EXPECT_EQ(s.size(), 15u);
    EXPECT_EQ(uint8_t(s[4]), 0xEC);  // ý
    EXPECT_EQ(uint8_t("■"_cp852[0]), 0xFE);
    EXPECT_EQ(pc::cp852ToUtf8(s), "Pravý dolní roh");
    EXPECT_EQ(pc::utf8ToCp852("Žluťoučký kůň"), std::string("Žluťoučký kůň"_cp852));
    EXPECT_EQ(pc::utf8ToCp852("€"), "?");
    // The round trip also fails if two table entries share a code point.
    for (int b = 0; b < 256; ++b) {
        std::string one(1, char(b));
        EXPECT_EQ(pc::utf8ToCp852(pc::cp852ToUtf8(one)), one) << b;
    }
}
