// Helpers of the text screen tests: rows and attributes read back, keys typed into the
// BIOS buffer, int 10h called.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/bios/bios.h"
#include "platform/devices/video/text_screen.h"
#include "platform/machine/cpu.h"

namespace pc::testing {

// Characters of one screen row, columns from..to (0-based, inclusive).
inline std::string rowText(int row, int from = 0, int to = pc::internal::kTextColumns - 1) {
    std::string s;
    for (int c = from; c <= to; ++c) s += char(pc::internal::textCell(c, row) & 0xFF);
    return s;
}

inline uint8_t attrAt(int column, int row) { return uint8_t(pc::internal::textCell(column, row) >> 8); }

inline void fillScreen(char ch) {
    for (int r = 0; r < pc::internal::kTextRows; ++r)
        for (int c = 0; c < pc::internal::kTextColumns; ++c) pc::internal::setTextCell(c, r, uint8_t(ch), 0x07);
}

inline void typeKeys(std::string_view text) {
    for (char c : text) ASSERT_TRUE(pc::keyboard().push(pc::biosKeyFromChar(uint8_t(c))));
}

inline void typeNamed(const char* name) { ASSERT_TRUE(pc::keyboard().push(*pc::biosKeyFromName(name))); }

inline pc::Regs video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    pc::Regs r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    pc::intr(0x10, r);
    return r;
}

}  // namespace pc::testing
