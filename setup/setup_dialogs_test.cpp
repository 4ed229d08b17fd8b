/*
 * Pins the exact texts that the setup screens show for binding codes. Tables of code and expected
 * name are run through keyBindingName, joystickBindingName and mouseBindingName, and two sweeps
 * check rules that hold over whole ranges of key codes. Names with Czech letters are written as
 * _cp852 literals, so the comparison is byte for byte, trailing spaces included. The tests share
 * no state and can run in any order.
 */
#include "setup/setup_dialogs.h"

#include <gtest/gtest.h>

#include "platform/machine/cp852.h"

namespace {

// The high byte of a key binding is its class and the low byte its value, which is why the table
// writes codes as sums: 256 + 59 is class 1, value 59, "F1".
struct KeyCase {
    InputBinding binding;
    std::string_view name;
};

TEST(KeyBindingName, NamesEveryClass) {
    const KeyCase cases[] = {
        // nothing bound, in each class
        {0, "ŽÁDNÁ"_cp852},
        {256, "ŽÁDNÁ"_cp852},
        {512, "ŽÁDNÁ"_cp852},
        // class 0: characters
        {1, "CTRL+A"},
        {7, "CTRL+G"},
        {8, "BackSpc"},
        {9, "Tab"},
        {10, "CTRL+Enter"},
        {11, "CTRL+K"},
        {12, "CTRL+L"},
        {13, "Enter"},
        {14, "CTRL+N"},
        {26, "CTRL+Z"},
        {27, "Esc"},
        {28, "CTRL+\\"},
        {29, "CTRL+]"},
        {30, "CTRL+2"},
        {31, "CTRL+-"},
        {32, "Mezerník"_cp852},
        {33, "!"},
        {65, "A"},
        {97, "a"},
        {126, "~"},
        {127, "CTRL+BckSpc"},
        {128, "CHYBNÁ"_cp852},
        {200, "CHYBNÁ"_cp852},
        // class 1: extended keys by scan code
        {256 + 3, "CTRL+2"},
        {256 + 16, "ALT+Q"},
        {256 + 25, "ALT+P"},
        {256 + 30, "ALT+A"},
        {256 + 38, "ALT+L"},
        {256 + 44, "ALT+Z"},
        {256 + 50, "ALT+M"},
        {256 + 59, "F1"},
        {256 + 60, "F2"},
        {256 + 68, "F10"},
        {256 + 71, "Home"},
        {256 + 72, "Nahoru"},
        {256 + 73, "PgUp"},
        {256 + 75, "Doleva"},
        {256 + 77, "Doprava"},
        {256 + 79, "End"},
        {256 + 80, "Dolů"_cp852},
        {256 + 81, "PgDown"},
        {256 + 82, "Insert"},
        {256 + 83, "Delete"},
        {256 + 94, "CTRL+F1"},
        {256 + 103, "CTRL+F10"},
        {256 + 104, "ALT+F1"},
        {256 + 113, "ALT+F10"},
        {256 + 114, "CTRL+Doleva"},
        {256 + 115, "CTRL+Doprava"},
        {256 + 117, "CTRL+End"},
        {256 + 118, "CTRL+PgDown"},
        {256 + 119, "CTRL+Home"},
        {256 + 120, "ALT+1"},
        {256 + 128, "ALT+9"},
        {256 + 129, "ALT+0"},
        {256 + 130, "ALT+-"},
        {256 + 131, "ALT+="},
        {256 + 132, "CTRL+PgUp"},
        {256 + 133, "CHYBNÁ"_cp852},
        {256 + 255, "CHYBNÁ"_cp852},
        // scan codes without a name
        {256 + 1, "???"},
        {256 + 2, "???"},
        {256 + 15, "???"},
        {256 + 26, "???"},
        {256 + 51, "???"},
        {256 + 74, "???"},
        {256 + 76, "???"},
        {256 + 78, "???"},
        {256 + 84, "???"},
        {256 + 116, "???"},
        // class 2: modifier keys
        {512 + 1, "Pravý SHIFT"_cp852},
        {512 + 2, "Levý SHIFT"_cp852},
        {512 + 4, "CTRL"},
        {512 + 8, "ALT"},
        {512 + 3, "NEZNÁMÁ"_cp852},
        {512 + 16, "NEZNÁMÁ"_cp852},
        // class 3 and above never come from the capture
        {768, "CHYBNÁ"_cp852},
        {768 + 59, "CHYBNÁ"_cp852},
        {0xFF01, "CHYBNÁ"_cp852},
    };
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, and the printed binding
    // tells which table entry failed.
    for (const auto& c : cases) EXPECT_EQ(keyBindingName(c.binding), c.name) << "binding " << c.binding;
}

// The range stops short of 32 and 127 because those two have names of their own, "Mezerník" and
// "CTRL+BckSpc".
TEST(KeyBindingName, EveryCharacterFromExclamationToTildeIsItself) {
    for (int v = 33; v <= 126; ++v) EXPECT_EQ(keyBindingName(InputBinding(v)), std::string(1, char(v)));
}

// In CP852 one byte is one screen column, so size() measures the width. The limit is reached by
// "CTRL+Doprava": 5 + 7 = 12. Class 3 stands in the loop for the classes that have no keys.
TEST(KeyBindingName, NamesFitTheValueColumn) {
    for (int cls = 0; cls < 4; ++cls)
        for (int v = 0; v < 256; ++v) EXPECT_LE(keyBindingName(InputBinding(cls << 8 | v)).size(), 12u);
}

struct ByteCase {
    uint8_t binding;
    std::string_view name;
};

// Directions are ten times the digit at that place on a numeric keypad, so 70 is up-left and 50 is
// no direction. Apart from 4 and 8, a button's last character is '0' plus the code: 12 gives '<'
// and 50 gives 'b'.
TEST(JoystickBindingName, NamesButtonsAndDirections) {
    const ByteCase cases[] = {
        {0, "Žádné tl.   "_cp852},  {1, "Tlačítko č.1"_cp852},  {2, "Tlačítko č.2"_cp852},  {3, "Tlačítko č.3"_cp852},
        {4, "Tlačítko č.3"_cp852},  {8, "Tlačítko č.4"_cp852},  {12, "Tlačítko č.<"_cp852}, {15, "Tlačítko č.?"_cp852},
        {10, "Levo dole   "},       {20, "Dole        "},       {30, "Pravo dole  "},       {40, "Levo        "},
        {60, "Pravo       "},       {70, "Levo nahoře "_cp852}, {80, "Nahoře      "_cp852}, {90, "Pravo nahoře "_cp852},
        {50, "Tlačítko č.b"_cp852},
    };
    for (const auto& c : cases) EXPECT_EQ(joystickBindingName(c.binding), c.name) << "binding " << int(c.binding);
}

// The codes are bit sums: 1 left, 2 right, 4 middle, so 5 is left with middle. From 8 up the name
// is question marks.
TEST(MouseBindingName, NamesSingleButtonsAndCombinations) {
    const ByteCase cases[] = {
        {0, "Žádné tl.  "_cp852}, {1, "Levé tl.   "_cp852}, {2, "Pravé tl.  "_cp852}, {4, "Střední tl."_cp852},
        {3, "Levé+Pravé "_cp852}, {5, "Levé+Střed."_cp852}, {6, "Pravé+Střed"_cp852}, {7, "Všechna tl."_cp852},
        {8, "???        "},       {255, "???        "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mouseBindingName(c.binding), c.name) << "binding " << int(c.binding);
        // Mouse values are written without clearing: every name is as wide as the others.
        EXPECT_EQ(mouseBindingName(c.binding).size(), 11u);
    }
}

}  // namespace
