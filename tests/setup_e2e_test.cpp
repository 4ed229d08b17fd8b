// The setup program behind "/s": its screens, the stepping of its rows, the capture
// and calibration dialogs, and the settings file it leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/e2e.h"

namespace {

// The 80 x 25 text screen of a dump, one UTF-8 string per cell.
class Screen {
public:
    // Splits the dump into lines at '\n' and each line into characters by their UTF-8 lead bytes,
    // so that a column index counts cells and not bytes. The frame signs and the Czech letters
    // take two or three bytes each, and plain byte offsets would drift to the right of them.
    explicit Screen(const std::string& utf8) {
        std::vector<std::string> row;
        for (size_t i = 0; i < utf8.size();) {
            auto c = uint8_t(utf8[i]);
            if (c == '\n') {
                rows_.push_back(std::move(row));
                // A moved-from vector has no specified content, so it is cleared before the next
                // line fills it.
                row.clear();
                ++i;
                continue;
            }
            // The lead byte tells the length of the character: "A" (0x41) gives 1, "Č" (0xC4 0x8D)
            // gives 2, "╔" (0xE2 0x95 0x94) gives 3, and what is left counts as 4.
            size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
            row.push_back(utf8.substr(i, len));
            i += len;
        }
        // A last line without a '\n' still counts as a row; an empty text gives no rows at all.
        if (!row.empty()) rows_.push_back(std::move(row));
    }
    // `cells` cells from (column, row); cells beyond a line's end read as spaces.
    std::string text(int column, int row, int cells) const {
        // Column and row must not be negative: only the upper ends are checked. Rows below the
        // last one read as spaces too, so callers can compare fixed widths however short the
        // dump's lines are.
        std::string s;
        for (int c = column; c < column + cells; ++c) {
            if (row < int(rows_.size()) && c < int(rows_[size_t(row)].size())) s += rows_[size_t(row)][size_t(c)];
            else s += ' ';
        }
        return s;
    }
    // Cells from `column` that the expected text covers.
    std::string at(int column, int row, const std::string& expected) const {
        // The width comes from the expected text, so its trailing spaces matter: "NE " also checks
        // that the third cell no longer holds the "O" of an earlier "ANO". Cells after the
        // expected text are not looked at.
        return text(column, row, cellCount(expected));
    }
    // Looks at the full 80 x 25 area through text(), so a dump with short or absent lines is blank
    // as long as it holds nothing but spaces.
    bool blank() const {
        for (int r = 0; r < 25; ++r)
            if (text(0, r, 80) != std::string(80, ' ')) return false;
        return true;
    }
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), taking one code point as
    // one cell: "Levé" has five bytes but four cells.
    static int cellCount(const std::string& utf8) {
        int n = 0;
        for (char c : utf8)
            if ((uint8_t(c) & 0xC0) != 0x80) ++n;
        return n;
    }

private:
    // Indexed by row, then by column; the rows keep the lengths they had in the dump, which is why
    // text() checks both bounds.
    std::vector<std::vector<std::string>> rows_;
};

// Builds an input script with numbered snapshots of the screen.
class Script {
public:
    // The program drops a key typed before its list is drawn or a section opened; the
    // music card probe at start-up takes about ten ticks.
    explicit Script(const e2e::Folder& folder) : folder_(folder) { line("wait 14"); }
    // Adds one command to the script and returns the script, so that calls chain in the order in
    // which the program will get them. Nothing runs before runSetup() or e2e::run() is given the
    // text.
    Script& line(const std::string& l) {
        text_ += l + "\n";
        return *this;
    }
    // Zero times adds nothing. Callers rely on it when the wanted row or section is already
    // selected, as openAndSnap(s, 0) does.
    Script& key(const std::string& name, int times = 1) {
        for (int i = 0; i < times; ++i) line("key " + name);
        return *this;
    }
    // Enter on the section list: opens the selected section.
    Script& open() { return key("Enter").line("wait 1"); }
    // Snapshot number `snaps()` before this call.
    Script& snap() {
        // A tick passes before the snapshot, so that the key sent just before it can take effect
        // on the screen. The number in the file name is the counter before it goes up: the first
        // file is snap0.txt, which snapshot(f, 0) reads.
        line("wait 1");
        line("snap " + folder_.file("snap" + std::to_string(snaps_++) + ".txt"));
        return *this;
    }
    int snaps() const { return snaps_; }
    // From section `section` of the list: down to "KONEC/ULOŽIT" and Enter.
    Script& saveAndEnd(int section) {
        // `section` must be the entry selected at that moment, since the number of Downs is
        // counted from it: from 9 two Downs reach entry 11, from 11 none is sent.
        key("Down", 11 - section);
        return key("Enter");
    }
    const std::string& text() const { return text_; }

private:
    // Held by reference, so the folder must outlive the script; the tests declare the folder
    // first.
    const e2e::Folder& folder_;
    std::string text_;
    int snaps_ = 0;
};

// Reads a file that the run writes, so it is called after the program has ended. Snapshots are
// numbered from 0 in the order of the snap() calls.
Screen snapshot(const e2e::Folder& f, int n) { return Screen(f.read("snap" + std::to_string(n) + ".txt")); }

// Runs the program with the script in the given folder, so a settings file written there
// beforehand is the one it starts from. The screen at the exit goes to exit.txt, apart from the
// numbered snapshots.
e2e::Run runSetup(const e2e::Folder& f, const Script& s) {
    return e2e::run(f, "frontend", {"/s"}, s.text(), {{"PC_JOYSTICK", "1"}, {"PC_TEXT_DUMP", f.file("exit.txt")}});
}

// The settings file with the defaults, as the setup leaves it untouched.
std::string defaultsFile() {
    // Works in a folder of its own into which no settings file is put, and goes straight to the
    // end item. The calling test's folder stays untouched.
    e2e::Folder f;
    Script s(f);
    s.saveAndEnd(0);
    runSetup(f, s);
    return f.read("korvanda.cfg");
}

// The file keeps its words with the high byte first. The casts to uint8_t matter where char is
// signed: without them a low byte such as 0xF6 would be sign-extended and spoil the high byte.
// 0xFF 0xF6 reads as 65526.
uint16_t word(const std::string& cfg, size_t offset) {
    return uint16_t(uint8_t(cfg[offset]) << 8 | uint8_t(cfg[offset + 1]));
}

// Screen row of the first entry, both in the section list and in an opened section; entry n is on
// row 6 + n. The frame of a section leaves rows 6 to 21, so 16 entries fit.
constexpr int kFirstRow = 6;
constexpr int kLabelColumn = 24;
constexpr int kValueColumn = 60;

// Both texts are compared cell by cell from their columns. The spaces at the end of a value belong
// to it: they show that a longer value shown there before is fully painted over.
struct RowView {
    const char* label;
    const char* value;  // nullptr: none shown
};

// `index` is the place in the section list, not in the vector. Sections 5 to 8 have a test of
// their own, so the two differ from JOYSTICK on.
struct SectionView {
    int index;
    const char* listLabel;
    std::vector<RowView> rows;
};

// Built on the first call and kept. The order of the entries is also the order of the snapshots in
// the test that walks through them.
const std::vector<SectionView>& sectionViews() {
    static const std::vector<SectionView> views = {
        {0,
         "VIDEO",
         {
             {"Počáteční video režim:", "VESA SVGA 640x400"},
             {"Zobrazovat barevně:", "ANO"},
             {"Čekat na zpětný paprsek:", "ANO"},
             {"Granularita okna v bytech:", "65535      "},
             {"Zobrazovat nápovědu v menu:", "ANO"},
             {"Barva nápovědy v menu:", "200        "},
             {"Režim zobrazování textu:", "Čitelný "},
             {"Způsob zobrazovaní kurzoru:", "Zvětšený"},
             {"Překreslovací řádky myši navíc:", "16         "},
             {"Sledovací okno myše:", "Nikde          "},
             {"Vyresetovat počítadlo obrázků BMP:", "0          "},
             {"Zobrazovat efekt v hlavním menu:", "ANO"},
             {"Inteligentní zobrazování:", "ANO"},
             {"Počet vynechaných obrázků animace:", "0          "},
             {"Maximální počet aut na trati:", "10         "},
         }},
        {1,
         "VIDEO II",
         {
             {"Průhlednost záře ze světel:", "NE "},
             {"Průhlednost ostatních efektů:", "NE "},
             {"Zobrazovat auru u světel:", "NE "},
             {"Zobrazovat různé efekty:", "NE "},
             {"Funkční zpětné zrcátko v kabině:", "NE "},
             {"Funkční boční zpětná zrcátka:", "NE "},
             {"Kreslit silniční čáry:", "NE "},
             {"Stínování silnice:", "NE "},
             {"Stínování povrchu země:", "NE "},
             {"Vykreslovat horizont:", "NE "},
             {"Zobrazovat kokpit auta:", "ANO"},
             {"Kreslit jen síťové modely:", "NE "},
             {"Zobrazovat herní objekty:", "NE "},
             {"Zobrazovat informační údaje:", "NE "},
             {"Průhlednost položek v menu:", "NE "},
             {"Vykreslovat rychle nápovědu:", "ANO"},
         }},
        {2,
         "AUDIO",
         {
             {"Inicializovat a používat zvuky:", "ANO"},
             {"Zapnout podporu herní hudby:", "ANO"},
             {"Sound Blaster = IRQ:", "5          "},
             {"Sound Blaster = DMA:", "1          "},
         }},
        {3,
         "OBECNÉ",
         {
             {"Mód ovládání volantu:", "Regulační"},
             {"Způsob řízení plynového pedálu:", "Regulační"},
             {"Způsob řízení brzdového pedálu:", "Regulační"},
             {"Způsob řízení spojkového pedálu:", "Regulační"},
             {"Mód ovládání ruční brzdy:", "Přídržné "},
             {"Způsob řazení rychlostí:", "Realistický"},
             {"Způsob přepínání pedálů:", "Brzda+Plyn       "},
             {"Seřízení volnoběhu:", "0          "},
         }},
        {4,
         "SERIOVÝ PORT",
         {
             {"Funkce tohoto počítače:", "SLAVE (Přijímač)"},
             {"Rychlost portu v baudech:", "1200       "},
             {"Parita sériových dat:", "0"},
             {"Adresa sériového portu:", "COM1 (3f8h)"},
             {"Přerušení (IRQ) portu:", "4"},
             {"Stop bity pro data:", "1"},
             {"Počet data bitů:", "5"},
         }},
        {9,
         "JOYSTICK",
         {
             {"Používat joystick:", "NE "},
             {"Pedál plynu (pravý):", "Žádné tl.   "},
             {"Pedál brzdy a spojky (levý):", "Žádné tl.   "},
             {"Volant doleva:", "Žádné tl.   "},
             {"Volant doprava:", "Žádné tl.   "},
             {"Podřazení na nižší rychlost:", "Žádné tl.   "},
             {"Přeřazení na vyšší rychlost:", "Žádné tl.   "},
             {"1. rychlostní stupeň:", "Žádné tl.   "},
             {"2. rychlostní stupeň:", "Žádné tl.   "},
             {"3. rychlostní stupeň:", "Žádné tl.   "},
             {"4. rychlostní stupeň:", "Žádné tl.   "},
             {"5. rychlostní stupeň:", "Žádné tl.   "},
             {"Zpětný chod (rychlost R):", "Žádné tl.   "},
             {"Levé směrové světlo:", "Žádné tl.   "},
             {"Pravé směrové světlo:", "Žádné tl.   "},
             {"NAKALIBROVAT JOYSTICK ...", nullptr},
         }},
        {10,
         "MYŠ",
         {
             {"Používat myš:", "ANO"},
             {"Zařazení nižší rychlosti:", "Žádné tl.  "},
             {"Zařazení vyšší rychlosti:", "Žádné tl.  "},
             {"Použití troubení:", "Žádné tl.  "},
             {"Sešlápnutí spojky:", "Žádné tl.  "},
             {"Přepínání světel:", "Žádné tl.  "},
             {"Přepínání stěračů:", "Žádné tl.  "},
             {"Přepínání startéru:", "Žádné tl.  "},
             {"Levé směrové světlo:", "Žádné tl.  "},
             {"Pravé směrové světlo:", "Žádné tl.  "},
         }},
    };
    return views;
}

// Indexed by section number, the same number that saveAndEnd() and openAndSnap() count their Downs
// with.
const char* const kListLabels[12] = {
    "VIDEO",        "VIDEO II",     "AUDIO",        "OBECNÉ",   "SERIOVÝ PORT", "KLÁVESNICE 0",
    "KLÁVESNICE 1", "KLÁVESNICE 2", "KLÁVESNICE 3", "JOYSTICK", "MYŠ",          "KONEC/ULOŽIT",
};

// Opens section `index` from the top of the list, snapshots it, and goes back to the top.
void openAndSnap(Script& s, int index) { s.key("Down", index).open().snap().key("Esc").key("Up", index); }

TEST(SetupProgram, StartScreenShowsTheListInItsFrame) {
    e2e::Folder f;
    Script s(f);
    // Snapshot 0 shows the list as it first appears, snapshot 1 the list after an Up that has
    // nowhere to go.
    s.snap().key("Up").snap().saveAndEnd(0);
    auto r = runSetup(f, s);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    for (int n : {0, 1}) {  // Up on the first entry changes nothing
        Screen sc = snapshot(f, n);
        EXPECT_EQ(sc.at(3, 3, "KORVANDA Setup Program:"), "KORVANDA Setup Program:");
        // The frame covers columns 2 to 19 and rows 5 to 18, which leaves rows 6 to 17 for the
        // twelve entries. The selection marks stand just inside it, in columns 3 and 18.
        EXPECT_EQ(sc.text(2, 5, 18), "╔════════════════╗");
        EXPECT_EQ(sc.text(2, 18, 18), "╚════════════════╝");
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(sc.text(2, 6 + i, 1), "║");
            EXPECT_EQ(sc.text(19, 6 + i, 1), "║");
            EXPECT_EQ(sc.at(5, 6 + i, kListLabels[i]), kListLabels[i]);
            EXPECT_EQ(sc.text(3, 6 + i, 1), i == 0 ? ">" : " ") << i;
            EXPECT_EQ(sc.text(18, 6 + i, 1), i == 0 ? "<" : " ") << i;
        }
    }
}

TEST(SetupProgram, EachSectionShowsItsLabelsAndValues) {
    e2e::Folder f;
    Script s(f);
    // openAndSnap() ends on the top entry again, so each section can be reached with as many Downs
    // as its index.
    for (const auto& v : sectionViews()) openAndSnap(s, v.index);
    s.saveAndEnd(0);
    auto r = runSetup(f, s);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    int n = 0;
    for (const auto& v : sectionViews()) {
        // Snapshots are counted by position in sectionViews(): JOYSTICK has index 9 but is the
        // sixth one opened, so it is snapshot 5.
        Screen sc = snapshot(f, n++);
        SCOPED_TRACE(v.listLabel);
        // The list keeps marking the section while it is open.
        EXPECT_EQ(sc.text(3, kFirstRow + v.index, 1), ">");
        EXPECT_EQ(sc.text(18, kFirstRow + v.index, 1), "<");
        // 58 cells from column 20: a corner, 56 lines, a corner in column 77. The lambda repeats
        // "═" by hand because std::string's fill constructor repeats a single char, and this sign
        // has three bytes.
        EXPECT_EQ(
            sc.text(20, 5, 58), "╔" + [] {
                std::string l;
                for (int i = 0; i < 56; ++i) l += "═";
                return l;
            }() + "╗");
        EXPECT_EQ(sc.text(20, 22, 1), "╚");
        EXPECT_EQ(sc.text(77, 22, 1), "╝");
        for (size_t row = 0; row < v.rows.size(); ++row) {
            int y = kFirstRow + int(row);
            EXPECT_EQ(sc.text(22, y, 1), row == 0 ? ">" : " ") << row;
            EXPECT_EQ(sc.at(kLabelColumn, y, v.rows[row].label), v.rows[row].label);
            // A row without a value must leave the value field empty up to the frame: 17 cells
            // from column 60 end at column 76.
            if (v.rows[row].value)
                EXPECT_EQ(sc.at(kValueColumn, y, v.rows[row].value), v.rows[row].value) << v.rows[row].label;
            else EXPECT_EQ(sc.text(kValueColumn, y, 17), std::string(17, ' '));
        }
        // Rows below the last entry must be empty, also where a longer section was shown before.
        // AUDIO has 4 rows and follows VIDEO II with 16, so rows 10 to 21 have to be cleared; for
        // a section with 16 rows the loop does not run.
        for (int y = kFirstRow + int(v.rows.size()); y <= 21; ++y) EXPECT_EQ(sc.text(21, y, 56), std::string(56, ' '));
    }
}

TEST(SetupProgram, KeyboardSectionsMapRowsToTheirEntries) {
    struct Case {
        int section;
        int row;
        const char* label;
    };
    // Samples from the four keyboard sections, among them the first and the last row of each.
    const Case cases[] = {
        {5, 0, "Přidá a nebo sešlápne plyn.pedál:"},
        {5, 8, "Prepínání módu pedálů:"},
        {5, 14, "Přepne světla do nižšího jasu:"},
        {5, 15, "Ovládání vytápění dveří:"},
        {6, 0, "Ovladač dálkových světel od sebe:"},
        {6, 13, "Zařazení nižší rychlosti:"},
        {6, 14, "Přepínač topení doleva:"},
        {6, 15, "Přepínač topení doprava:"},
        {7, 0, "Zařazení neutrálu:"},
        {7, 9, "Ovládání blikacího trojúhelníku:"},
        {7, 10, "Směr. ventil vzduchu nahoru:"},
        {7, 15, "Vzduch pro zadní sedadla více:"},
        {8, 0, "Ovládání sytiče - více:"},
        {8, 10, "Vyhledání předchozí stan./stopy:"},
        {8, 15, "Osvětlení nohou:"},
    };
    e2e::Folder f;
    Script s(f);
    for (int section = 5; section <= 8; ++section) openAndSnap(s, section);
    s.saveAndEnd(0);
    ASSERT_EQ(runSetup(f, s).exitCode, 0);
    for (const auto& c : cases) {
        // The four sections are opened in order from 5, so section 8 is snapshot 3.
        Screen sc = snapshot(f, c.section - 5);
        EXPECT_EQ(sc.at(kLabelColumn, kFirstRow + c.row, c.label), c.label);
        EXPECT_EQ(sc.text(kValueColumn, kFirstRow + c.row, 11), "ŽÁDNÁ      ") << c.label;
    }
}

// Enter pressed again and again on one row; the value shown after each.
struct SteppingCase {
    const char* name;
    // Only this one byte is changed. For the screenshot counter, a word at 18, it is the low byte;
    // the high byte keeps its default.
    size_t offset;  // byte of the settings file set before the run
    uint8_t stored;
    int section;
    int row;
    // Its size sets the length of the run: n values need n - 1 presses of Enter and n snapshots.
    std::vector<std::string> shown;  // the value at the start, then after each Enter
};

TEST(SetupProgram, SteppingRowsWrapAsTheyShould) {
    std::string defaults = defaultsFile();
    // Checked first, because the cases write into the file by fixed offsets.
    ASSERT_EQ(defaults.size(), 222u);
    const SteppingCase cases[] = {
        {"granularity", 3, 16, 0, 3, {"65535      ", "131071     ", "262143     "}},
        {"granularity from 31", 3, 31, 0, 3, {"2147483647 ", "1          ", "3          "}},
        {"screenshots", 19, 0, 0, 10, {"0          ", "256", "512", "768", "1024", "2048", "3072"}},
        {"animation frames", 196, 31, 0, 13, {"31         ", "32         ", "0          ", "1          "}},
        {"cars on track", 197, 254, 0, 14, {"254        ", "255        ", "10         ", "11         "}},
        {"mouse tracking corner",
         1,
         3,
         0,
         9,
         {"Levý horní roh ", "Pravý horní roh", "Nikde          ", "Pravý dolní roh", "Levý dolní roh "}},
        {"video mode", 0, 1, 0, 0, {"VGA 320x200      ", "VESA SVGA 640x400", "VGA 320x200      "}},
        {"hint colour", 4, 255, 0, 5, {"255        ", "0          ", "1          "}},
        {"IRQ", 16, 14, 2, 2, {"14         ", "15         ", "2          ", "3          "}},
        {"DMA", 17, 6, 2, 3, {"6          ", "7          ", "1          ", "2          "}},
        {"idle speed", 15, 126, 3, 7, {"126        ", "127        ", "-128       ", "-127       "}},
        {"pedal switch mode", 156, 1, 3, 6, {"Posun pedálů     ", "Přep. levého ped.", "Brzda+Plyn       "}},
        {"fast hints", 213, 0, 1, 15, {"ANO", "NE ", "ANO"}},
        {"baud rate", 216, 4, 4, 1, {"38400      ", "57600      ", "1200       ", "2400       "}},
        {"parity", 217, 1, 4, 2, {"1  ", "3  ", "0  "}},
        {"port", 218, 1, 4, 3, {"COM2 (2f8h)", "COM1 (3f8h)", "COM2 (2f8h)"}},
        {"data bits", 221, 2, 4, 6, {"7  ", "8  ", "5  "}},
        {"serial index outside its table", 217, 254, 4, 2, {"???", "???", "0  "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so that a byte set for one case does not reach the next.
        std::string cfg = defaults;
        cfg[c.offset] = char(c.stored);
        e2e::Folder f;
        f.write("korvanda.cfg", cfg);
        Script s(f);
        // The first snapshot comes before any Enter and shows the stored value as it was loaded.
        s.key("Down", c.section).open().key("Down", c.row).snap();
        for (size_t i = 1; i < c.shown.size(); ++i) s.key("Enter").snap();
        // Esc leads back to the list with this section still selected, so the way to the end item
        // is counted from there.
        s.key("Esc").saveAndEnd(c.section);
        auto r = runSetup(f, s);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        for (size_t i = 0; i < c.shown.size(); ++i)
            EXPECT_EQ(snapshot(f, int(i)).at(kValueColumn, kFirstRow + c.row, c.shown[i]), c.shown[i]) << i;
    }
}

TEST(SetupProgram, ScreenshotCounterWrapsFrom64512ToZero) {
    std::string cfg = defaultsFile();
    // The counter's high byte comes first. 64512 is 63 * 1024, stored as 252 and 0; one more step
    // of 1024 makes 65536, which is 0 in 16 bits.
    cfg[18] = char(64512 >> 8);
    cfg[19] = char(64512 & 0xFF);
    e2e::Folder f;
    f.write("korvanda.cfg", cfg);
    Script s(f);
    s.open().key("Down", 10).snap().key("Enter").snap().key("Esc").saveAndEnd(0);
    ASSERT_EQ(runSetup(f, s).exitCode, 0);
    // Screen row 16 is entry 10, the counter's row.
    EXPECT_EQ(snapshot(f, 0).text(kValueColumn, 16, 11), "64512      ");
    EXPECT_EQ(snapshot(f, 1).text(kValueColumn, 16, 11), "0          ");
    EXPECT_EQ(word(f.read("korvanda.cfg"), 18), 0);
}

TEST(SetupProgram, SectionOpensOnItsFirstRowAgain) {
    e2e::Folder f;
    Script s(f);
    // AUDIO has four rows, so the fifth Down has nowhere to go. Snapshots: 0 in the section, 1
    // back in the list, 2 after opening it again.
    s.key("Down", 2).open().key("Down", 5).snap().key("Esc").snap().open().snap().key("Esc");
    // More Downs than there are entries, to show that the list stops at its end and does not wrap.
    // The selection is then on 11, so saveAndEnd(11) sends only Enter.
    s.key("Down", 20).snap().saveAndEnd(11);
    ASSERT_EQ(runSetup(f, s).exitCode, 0);
    Screen open = snapshot(f, 0);
    EXPECT_EQ(open.text(22, 9, 1), ">");  // Down stops on the last row, 3
    Screen left = snapshot(f, 1);
    EXPECT_EQ(left.text(22, 9, 1), ">");  // the dark grey marker stays
    EXPECT_EQ(left.text(3, 8, 1), ">");
    Screen reopened = snapshot(f, 2);
    EXPECT_EQ(reopened.text(22, 6, 1), ">");
    // Opening the section again must also wipe the marker that was left on row 9.
    EXPECT_EQ(reopened.text(22, 9, 1), " ");
    Screen bottom = snapshot(f, 3);  // Down stops on "KONEC/ULOŽIT"
    EXPECT_EQ(bottom.text(3, 17, 1), ">");
    EXPECT_EQ(bottom.text(18, 17, 1), "<");
    EXPECT_EQ(bottom.text(3, 8, 1), " ");
}

TEST(SetupProgram, EndingSavesClearsTheScreenAndExitsWithZero) {
    e2e::Folder f;
    Script s(f);
    // Esc is sent on the first and on the last entry of the list, before the Enter that ends the
    // program.
    s.key("Esc").key("Down", 11).key("Esc").key("Enter");
    auto r = runSetup(f, s);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // exit.txt holds the text screen as the program leaves it.
    EXPECT_TRUE(Screen(f.read("exit.txt")).blank());
    EXPECT_EQ(f.read("korvanda.cfg").size(), 222u);
}

TEST(SetupDialogs, KeyboardCapture) {
    std::string defaults = defaultsFile();
    e2e::Folder f;
    Script s(f);
    s.key("Down", 5).open();
    // Snapshot 0 catches the dialog while it waits; snapshot 1 shows the screen after the key was
    // taken.
    s.key("Enter").snap().key("F1").snap();          // row 0
    s.key("Down").key("Enter").key("Space").snap();  // row 1
    // Shift alone is held and released by separate commands. The wait before the hold lets the
    // dialog open, and the wait after it keeps Shift down for two ticks, so that the capture can
    // notice it.
    s.key("Down").key("Enter").line("wait 2").line("hold LShift").line("wait 2").line("release LShift").snap();
    // Row 3 first gets "a", then its dialog is opened again and left with Esc. Esc does not bring
    // back the "a": the row ends up with no key, which is also its default, so the expected file
    // has no change for it.
    s.key("Down").key("Enter").key("a").key("Enter").key("Esc").snap();                // row 3: a, then Esc
    // The rows do not follow the order of the file: counted straight on from the 16 rows of
    // section 5, row 14 of section 6 would be entry 30, but its key is stored as entry 39.
    s.key("Esc").key("Down").open().key("Down", 14).key("Enter").key("Alt+x").snap();  // row 14: entry 39
    s.key("Esc").saveAndEnd(6);
    auto r = runSetup(f, s);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    Screen dialog = snapshot(f, 0);
    EXPECT_EQ(
        dialog.text(5, 0, 69), "╔" + [] {
            std::string l;
            for (int i = 0; i < 67; ++i) l += "═";
            return l;
        }() + "╗");
    const std::string prompt = "Stiskněte prosím lib. klávesu, nebo ESC pro zrušení ...";
    EXPECT_EQ(dialog.at(7, 1, prompt), prompt);
    EXPECT_EQ(dialog.text(5, 1, 2), "║ ");
    EXPECT_EQ(dialog.text(73, 1, 1), "║");
    EXPECT_EQ(dialog.text(5, 2, 1), "╚");

    Screen after = snapshot(f, 1);
    EXPECT_EQ(after.text(5, 0, 69), std::string(69, ' '));  // the message area is cleared
    EXPECT_EQ(after.text(5, 1, 69), std::string(69, ' '));
    EXPECT_EQ(after.text(kValueColumn, 6, 11), "F1         ");
    EXPECT_EQ(snapshot(f, 2).text(kValueColumn, 7, 11), "Mezerník   ");
    EXPECT_EQ(snapshot(f, 3).text(kValueColumn, 8, 11), "Levý SHIFT ");
    EXPECT_EQ(snapshot(f, 4).text(kValueColumn, 9, 11), "ŽÁDNÁ      ");
    EXPECT_EQ(snapshot(f, 5).text(kValueColumn, 20, 11), "ALT+X      ");

    std::string cfg = f.read("korvanda.cfg");
    ASSERT_EQ(cfg.size(), 222u);
    std::string expected = defaults;
    // Changes `expected` in place, high byte first; char(v) keeps the low byte only.
    auto setWord = [&expected](size_t offset, uint16_t v) {
        expected[offset] = char(v >> 8);
        expected[offset + 1] = char(v);
    };
    // Key words start at offset 20, two bytes for each entry. A key with a character is stored as
    // its code (Space is 32), a key without one as 256 plus its scan code, a Shift alone as 512
    // plus its bit in the keyboard flags. F1 is 256 + 59 = 315, stored as the bytes 1 and 59.
    setWord(20 + 2 * 0, 256 + 59);   // F1
    setWord(20 + 2 * 1, 32);         // Space
    setWord(20 + 2 * 2, 512 + 2);    // left Shift
    setWord(20 + 2 * 39, 256 + 45);  // Alt+X
    // The whole file is compared, so a capture that touched any other setting would fail here too.
    EXPECT_EQ(cfg, expected);
}

// In a terminal, which cannot report Shift, Ctrl or Alt alone, the keyboard capture
// says in its frame where they can be captured; other keys are captured as before.
TEST(SetupDialogs, KeyboardCaptureInATerminalPointsToTheTextWindow) {
    e2e::Folder f;
    Script s(f);
    s.key("Down", 5).open();
    s.key("Enter").line("wait 40").key("F1");
    s.key("Esc").saveAndEnd(5);
    // Runs the program directly, because runSetup() does not set PC_TEXT. The screen then comes as
    // escape sequences in the standard output, where the note is looked for.
    auto r = e2e::run(f, "frontend", {"/s"}, s.text(), {{"PC_TEXT", "terminal"}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Terminal positions count from 1: "3;8H" is row 2, column 7 as Screen counts them, which is
    // the lower edge of the dialog's frame, two cells in from its corner.
    EXPECT_NE(r.out.find("\x1b[3;8H\x1b[0;93;40m Shift, Ctrl, Alt alone: only in the text window (PC_TEXT=window) "),
              std::string::npos);
    EXPECT_EQ(r.err, "");
    std::string cfg = f.read("korvanda.cfg");
    ASSERT_EQ(cfg.size(), 222u);
    EXPECT_EQ(uint8_t(cfg[20]) << 8 | uint8_t(cfg[21]), 256 + 59);  // F1
}

TEST(SetupDialogs, JoystickCalibrationAtRest) {
    struct Case {
        uint16_t x, y;            // the stick rests here through all four steps
        const char* counts;       // the template with the counts shown
        uint16_t calibration[8];  // xMin, yMin, xMax, yMax, xRestMin, yRestMin, xRestMax, yRestMax
    };
    // The stick does not move, so minimum and maximum are both the reading itself. The rest range
    // is widened by 10 in x and 30 in y: 200 and 210 give 190 to 210 and 180 to 240. From 0 the
    // lower ends wrap in 16 bits: 0 - 10 is 65526, 0 - 30 is 65506.
    const Case cases[] = {
        {200, 210, "    X=200   Y=210", {200, 210, 200, 210, 190, 180, 210, 240}},
        {0, 0, "    X=0     Y=0  ", {0, 0, 0, 0, 65526, 65506, 10, 30}},  // the widening wraps
    };
    // In the order of the calibration steps; snapshot n must show message n.
    const char* messages[] = {
        "Přesuňte joystick do min.polohy a stisk.kláv.:",
        "Přesuňte joystick do max.polohy a stisk.kláv.:",
        "Přesuňte joystick na střed a stisk.kláv.:",
        "Počkejte okolo 5 sekund a pak stisk.kláv.:",
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counts);
        e2e::Folder f;
        Script s(f);
        s.line("joy " + std::to_string(c.x) + " " + std::to_string(c.y));
        s.key("Down", 9).open().key("Down", 15).key("Enter");  // the last row
        // The snapshot comes before Space, since Space ends the step and brings the next message.
        s.line("wait 12").snap().key("Space");
        for (int step = 1; step < 4; ++step) s.line("wait 30").snap().key("Space");
        // The fifth snapshot is taken after the last step and shows the message area empty again.
        // Esc then leaves the section.
        s.line("wait 30").snap().key("Esc").saveAndEnd(9);
        auto r = runSetup(f, s);
        ASSERT_EQ(r.exitCode, 0) << r.err;

        for (int step = 0; step < 4; ++step) {
            Screen sc = snapshot(f, step);
            std::string m = messages[step];
            EXPECT_EQ(sc.at(7, 1, m), m);
            // The counts follow straight after the message, so their column depends on its length
            // in cells; its length in bytes would be too large because of the accented letters.
            // The spaces after a short count are part of the check.
            EXPECT_EQ(sc.at(7 + Screen::cellCount(m), 1, c.counts), c.counts);
        }
        EXPECT_EQ(snapshot(f, 4).text(5, 1, 69), std::string(69, ' '));

        std::string cfg = f.read("korvanda.cfg");
        ASSERT_EQ(cfg.size(), 222u);
        // Eight words from byte 180 to 195, in the order given at Case::calibration.
        for (int i = 0; i < 8; ++i) EXPECT_EQ(word(cfg, 180 + 2 * size_t(i)), c.calibration[i]) << i;
    }
}

TEST(SetupDialogs, JoystickCaptureOfButtonsAndDirections) {
    e2e::Folder f;
    Script s(f);
    // Calibrate: minimum at 10, maximum at 400, rest at 200.
    s.line("joy 10 10").key("Down", 9).open().key("Down", 15).key("Enter");
    // The stick moves only after Space has ended the minimum step, and has 30 ticks to settle
    // before the next Space takes the maximum. Moved any earlier, it would spoil the minimum.
    s.line("wait 12").key("Space").line("joy 400 400");
    s.line("wait 30").key("Space").line("joy 200 200");
    s.line("wait 30").key("Space");
    // After the last step the script waits once more, so that the keys that follow reach the
    // section's rows.
    s.line("wait 30").key("Space").line("wait 30");
    // Row 1: button 2; row 2: up and left; row 3: a key is ignored, then Esc.
    s.key("Up", 14).key("Enter").line("wait 2").line("joybuttons 2").line("wait 2").line("joybuttons 0").snap();
    // 20 is below the lower ends of the rest range, 190 in x and 170 in y, so both axes count as
    // deflected and the two directions are taken as one. The stick goes back to rest before the
    // next row's dialog opens; still deflected, it could be captured there as well.
    s.key("Down").key("Enter").line("wait 2").line("joy 20 20").line("wait 2").line("joy 200 200").snap();
    // Snapshot 2 shows the prompt still up after "a"; snapshot 3 is taken after Esc.
    s.key("Down").key("Enter").key("a").line("wait 5").snap().key("Esc").snap();
    s.key("Esc").saveAndEnd(9);
    auto r = runSetup(f, s);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    EXPECT_EQ(snapshot(f, 0).text(kValueColumn, 7, 12), "Tlačítko č.2");
    EXPECT_EQ(snapshot(f, 1).text(kValueColumn, 8, 12), "Levo nahoře ");
    Screen waiting = snapshot(f, 2);
    const std::string prompt = "Stiskněte prosím tl. joysticku, nebo ESC pro zrušení ...";
    EXPECT_EQ(waiting.at(7, 1, prompt), prompt);
    EXPECT_EQ(snapshot(f, 3).text(kValueColumn, 9, 12), "Žádné tl.   ");

    std::string cfg = f.read("korvanda.cfg");
    ASSERT_EQ(cfg.size(), 222u);
    // Rows 1 to 3 of the section are the bytes 166 to 168. A button is stored as its number, a
    // direction as a code of its own (70 for up and left), and 0 stands for none.
    EXPECT_EQ(uint8_t(cfg[166]), 2);
    EXPECT_EQ(uint8_t(cfg[167]), 70);
    EXPECT_EQ(uint8_t(cfg[168]), 0);
    // The three positions given during the calibration, the rest at 200 widened to 190 to 210 in x
    // and 170 to 230 in y.
    const uint16_t calibration[8] = {10, 10, 400, 400, 190, 170, 210, 230};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(word(cfg, 180 + 2 * size_t(i)), calibration[i]) << i;
}

TEST(SetupDialogs, MouseCaptureStoresTheButtonsAtTheirOffsets) {
    std::string defaults = defaultsFile();
    e2e::Folder f;
    Script s(f);
    s.key("Down", 10).open();
    // The number after "buttons" is a bit mask: 1 left, 2 right, 4 middle, so 3 on the next row is
    // left and right together. The buttons are let go before the next dialog opens, so that a held
    // one is not captured twice.
    s.key("Down").key("Enter").line("wait 2").snap().line("buttons 2").line("wait 2").line("buttons 0").snap();
    s.key("Down").key("Enter").line("wait 2").line("buttons 3").line("wait 2").line("buttons 0").snap();
    s.key("Down").key("Enter").line("wait 2").line("buttons 4").line("wait 2").line("buttons 0").snap();
    // Row 4 is left with Esc and stays without a button, so the expected file keeps its default
    // there.
    s.key("Down").key("Enter").key("Esc").snap();
    s.key("Esc").saveAndEnd(10);
    auto r = runSetup(f, s);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    const std::string prompt = "Stiskněte prosím tlačítko myši, nebo ESC pro zrušení ...";
    EXPECT_EQ(snapshot(f, 0).at(7, 1, prompt), prompt);
    EXPECT_EQ(snapshot(f, 1).text(kValueColumn, 7, 11), "Pravé tl.  ");
    EXPECT_EQ(snapshot(f, 2).text(kValueColumn, 8, 11), "Levé+Pravé ");
    EXPECT_EQ(snapshot(f, 3).text(kValueColumn, 9, 11), "Střední tl.");
    EXPECT_EQ(snapshot(f, 4).text(kValueColumn, 10, 11), "Žádné tl.  ");

    std::string expected = defaults;
    expected[157] = 2;  // "Zařazení nižší rychlosti:"
    expected[158] = 3;  // "Zařazení vyšší rychlosti:"
    expected[160] = 4;  // "Použití troubení:" is stored after "Sešlápnutí spojky:"
    EXPECT_EQ(f.read("korvanda.cfg"), expected);
}

TEST(SetupProgram, SavedFileHoldsExactlyTheValuesSet) {
    std::string defaults = defaultsFile();
    e2e::Folder f;
    Script s(f);
    // One session changes settings in six sections. The Downs add up inside a section: one to row
    // 1, two more to row 3. After Esc the list still has the same section selected, so the next
    // line goes on from there.
    s.open().key("Down").key("Enter").key("Down", 2).key("Enter").key("Esc");  // colour off, granularity 17
    s.key("Down").open().key("Down", 10).key("Enter").key("Esc");              // showCockpit off
    s.key("Down").open().key("Enter").key("Down", 2).key("Enter").key("Esc");  // sounds off, IRQ 6
    s.key("Down").open().key("Down", 5).key("Enter").key("Esc");               // arcade gearbox
    s.key("Down").open().key("Enter").key("Down", 6).key("Enter").key("Esc");  // master, 6 data bits
    // From section 4 six Downs lead to 10, past the keyboard sections and the joystick, which stay
    // as they are.
    s.key("Down", 6).open().key("Enter").key("Esc");                           // useMouse off
    s.saveAndEnd(10);
    ASSERT_EQ(runSetup(f, s).exitCode, 0);
    std::string expected = defaults;
    // One byte for each change. The two numbers step up by one from their defaults, granularity
    // from 16 to 17 and the IRQ from 5 to 6; the switches flip between 0 and 1.
    expected[5] = 0;    // colourDisplay
    expected[3] = 17;   // windowGranularityShift
    expected[210] = 0;  // showCockpit
    expected[7] = 0;    // soundsEnabled
    expected[16] = 6;   // soundBlasterIrq
    expected[155] = 1;  // arcadeGearbox
    expected[215] = 1;  // linkMaster
    expected[221] = 1;  // serialDataBitsIndex
    expected[10] = 0;   // useMouse
    // Comparing the whole file also shows that sections opened and left again change nothing but
    // the rows on which Enter was pressed.
    EXPECT_EQ(f.read("korvanda.cfg"), expected);
}

}  // namespace
