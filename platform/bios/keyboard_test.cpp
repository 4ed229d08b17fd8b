/*
 * Checks the BIOS key words that input script key names turn into, and the names that must give
 * nothing.
 */
#include <gtest/gtest.h>

#include "platform/bios/bios.h"
#include "platform/machine/cp852.h"

TEST(KeyNames, BiosWords) {
    struct Case {
        const char* name;
        uint16_t word;
    };
    // The high byte is the scan code and the low byte the character, so Ctrl+c is scan 2Eh with
    // 'c' - 'a' + 1 = 3. Alt+1 carries 78h in place of the digit's own scan code 02h.
    for (Case c :
         {Case{"a", 0x1E61},       Case{"A", 0x1E41},        Case{"1", 0x0231},         Case{"Enter", 0x1C0D},
          Case{"Esc", 0x011B},     Case{"Space", 0x3920},    Case{"Tab", 0x0F09},       Case{"Backspace", 0x0E08},
          Case{"Up", 0x4800},      Case{"Down", 0x5000},     Case{"Left", 0x4B00},      Case{"Right", 0x4D00},
          Case{"Home", 0x4700},    Case{"End", 0x4F00},      Case{"PgUp", 0x4900},      Case{"PgDn", 0x5100},
          Case{"Insert", 0x5200},  Case{"Delete", 0x5300},   Case{"F1", 0x3B00},        Case{"F10", 0x4400},
          Case{"Ctrl+F1", 0x5E00}, Case{"Ctrl+F10", 0x6700}, Case{"Alt+F1", 0x6800},    Case{"Alt+F10", 0x7100},
          Case{"Alt+x", 0x2D00},   Case{"Ctrl+c", 0x2E03},   Case{"Ctrl+Left", 0x7300}, Case{"Alt+1", 0x7800},
          Case{"?", 0x353F}}) {
        auto w = pc::biosKeyFromName(c.name);
        ASSERT_TRUE(w) << c.name;
        EXPECT_EQ(*w, c.word) << c.name;
    }
    // "Ctrl+" stays whole, as a prefix is stripped only when something follows it, and so matches
    // no key.
    for (const char* bad : {"", "F11x", "Ctrl+", "Enterr", "Hyper+a"}) EXPECT_FALSE(pc::biosKeyFromName(bad)) << bad;
}
