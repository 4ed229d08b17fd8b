/*
 * Checks where the fields of a text record lie, how large a file must be for each of them, and how
 * records are built. Reading is compared with bytes taken directly from a numbered file, and
 * records built from typed text are joined into a file and read back.
 */
#include "formats/text_record.h"

#include <gtest/gtest.h>

#include <vector>

namespace formats {
namespace {

std::vector<uint8_t> numberedFile(uint32_t size) {
    std::vector<uint8_t> f(size);
    // Bytes one record apart differ by 7 x 120 + 1 = 841, which is 73 in a byte, so a read from
    // the neighbouring record cannot pass.
    for (uint32_t i = 0; i < size; ++i) f[i] = uint8_t(i * 7 + i / 120);
    return f;
}

TEST(TextRecord, Offsets) {
    EXPECT_EQ(textFieldOffset(0, TextVariant::Long), 0u);
    EXPECT_EQ(textFieldOffset(0, TextVariant::Short), 80u);
    EXPECT_EQ(textFieldOffset(600, TextVariant::Long), 72000u);
    // The highest text number gives 7,864,280, far beyond 16 bits.
    EXPECT_EQ(textFieldOffset(65535, TextVariant::Short), 65535u * 120 + 80);
    EXPECT_EQ(textCount(239), 1u);
    EXPECT_EQ(textCount(240), 2u);
}

TEST(TextRecord, ReadByFileSize) {
    // 200 bytes hold record 0 and just the long text of record 1; at 199 that text is one byte
    // short and must not be found.
    struct Case {
        uint32_t fileSize;
        uint16_t n;
        TextVariant v;
        bool found;
    } cases[] = {
        {120, 0, TextVariant::Long, true},   {120, 0, TextVariant::Short, true},     {200, 1, TextVariant::Long, true},
        {200, 1, TextVariant::Short, false}, {199, 1, TextVariant::Long, false},     {240, 1, TextVariant::Short, true},
        {0, 0, TextVariant::Long, false},    {72120, 600, TextVariant::Short, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fileSize << " bytes, text " << c.n);
        auto file = numberedFile(c.fileSize);
        auto text = readTextRecord(file, c.n, c.v);
        ASSERT_EQ(text.has_value(), c.found);
        if (!text) continue;
        uint32_t at = textFieldOffset(c.n, c.v);
        ASSERT_EQ(text->size(), textFieldSize(c.v));
        EXPECT_EQ(std::string(file.begin() + at, file.begin() + at + text->size()), *text);
    }
}

TEST(TextRecord, BuildCutsAndPadsWithZero) {
    std::string sixty(60, 'x');
    // Changing letters show which 40 characters were kept; a single repeated one would hide a
    // wrong start.
    for (int i = 0; i < 60; ++i) sixty[i] = char('A' + i % 26);
    auto record = buildTextRecord("Ahoj!", sixty);
    std::string longField(record.begin(), record.begin() + 80);
    std::string shortField(record.begin() + 80, record.end());
    EXPECT_EQ(longField, std::string("Ahoj!") + std::string(75, '\0'));
    EXPECT_EQ(shortField, sixty.substr(0, 40));

    std::string longer(255, 'L');
    auto full = buildTextRecord(longer, "");
    EXPECT_EQ(std::string(full.begin(), full.begin() + 80), std::string(80, 'L'));
    EXPECT_EQ(std::string(full.begin() + 80, full.end()), std::string(40, '\0'));
}

TEST(TextRecord, WrittenRecordReadsBack) {
    std::vector<uint8_t> file;
    for (auto [l, s] : {std::pair{"prvni", "1"}, std::pair{"druhy", "2"}}) {
        auto r = buildTextRecord(l, s);
        file.insert(file.end(), r.begin(), r.end());
    }
    ASSERT_EQ(file.size(), 240u);
    // The explicit length 6 keeps the zero in the expected string, so the first padding byte is
    // checked too.
    EXPECT_EQ(readTextRecord(file, 1, TextVariant::Long)->substr(0, 6), std::string("druhy\0", 6));
    EXPECT_EQ(readTextRecord(file, 1, TextVariant::Short)->substr(0, 2), std::string("2\0", 2));
}

}  // namespace
}  // namespace formats
