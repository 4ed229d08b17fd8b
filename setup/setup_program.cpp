/*
 * Runs a text-screen menu that edits the global settings. buildSections describes every screen as
 * data: sections of rows, whose functions read and change the settings fields directly.
 * runSetupProgram draws the section list and follows the keys, and openSection shows one section,
 * calling a row's functions to print its value and to act on Enter. A change is in memory at once
 * and there is no undo; it is written out by endSetupProgram, reached through the last list entry
 * or through the break action.
 */
#include "setup/setup_program.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/settings.h"
#include "platform/dos/dos.h"
#include "platform/machine/cp852.h"
#include "platform/machine/cpu.h"
#include "setup/input.h"
#include "setup/setup_dialogs.h"

namespace {

// The functions hold references to the settings, not copies of values, so a const Row still shows
// and changes the current state. Every row needs an enter function, since openSection calls it
// without a test and an empty std::function throws.
struct Row {
    std::string_view label;
    std::function<std::string()> value;  // empty: the row shows nothing
    bool cleared = false;                // eleven spaces before the value
    std::function<void()> enter;
};

// At most 16 rows fit: they start at screen row 6 and the frame's bottom edge is on row 22.
// Several sections use all 16.
struct Section {
    std::string_view listLabel;
    std::vector<Row> rows;
};

// Values start at column 60 and the section frame's right edge is column 77, which leaves 17
// columns. The longest value texts, such as "VESA SVGA 640x400", fill them exactly.
constexpr int kListRow = 6;  // first row of the section list and of the section rows
constexpr int kLabelColumn = 24;
constexpr int kValueColumn = 60;
constexpr int kMarkerColumn = 22;
// Must equal the index of the last section pushed by buildSections, because the list is drawn and
// entered by this number without a bounds check. A new section means raising it.
constexpr int kLastSection = 11;  // "KONEC/ULOŽIT"

// The position is the key binding's entry number, used for both the label and getKeyBinding.
// Moving a line would put its text on another control's key; entry 47, for instance, is the door
// heating.
const std::string_view kKeyLabels[64] = {
    "Přidá a nebo sešlápne plyn.pedál:"_cp852,
    "Ubere plyn (uvolní pedál):"_cp852,
    "Sešplápne brzdový pedál:"_cp852,
    "Ubere brzdný účinek pedálu:"_cp852,
    "Sešplápne spojkový pedál:"_cp852,
    "Ubere spojku (při regulaci):"_cp852,
    "Zatočí volantem doleva:"_cp852,
    "Zatočí volantem doprava:"_cp852,
    "Prepínání módu pedálů:"_cp852,
    "Nastavení tlačítek pedálů/pák:"_cp852,
    "Tlačítko pro ruční brzdu:"_cp852,
    "Směrová světla doleva:"_cp852,
    "Směrová světla doprava:"_cp852,
    "Přepne světla do vyššího jasu:"_cp852,
    "Přepne světla do nižšího jasu:"_cp852,
    "Ovladač dálkových světel od sebe:"_cp852,
    "Ovladač dálkových světel k sobě:"_cp852,
    "Zvuková houkačka (klakson):"_cp852,
    "Páčka stěračů nahoru:"_cp852,
    "Páčka stěračů dolů:"_cp852,
    "Stisknutí ostřikovačů:"_cp852,
    "Ovládání zadních mlhovek:"_cp852,
    "Ovládání předních mlhovek:"_cp852,
    "Zapnutí/vypnutí zadních stěračů:"_cp852,
    "Použití zadního ostřikovače:"_cp852,
    "Další poloha zapalování:"_cp852,
    "Předchozí poloha zapalování:"_cp852,
    "Zařazení vyšší rychlosti:"_cp852,
    "Zařazení nižší rychlosti:"_cp852,
    "Zařazení neutrálu:"_cp852,
    "Zařazení 1.rychlostního stupně:"_cp852,
    "Zařazení 2.rychlostního stupně:"_cp852,
    "Zařazení 3.rychlostního stupně:"_cp852,
    "Zařazení 4.rychlostního stupně:"_cp852,
    "Zařazení 5.rychlostního stupně:"_cp852,
    "Zařazení zpátečky:"_cp852,
    "Kontrola světel - nižší priorita:"_cp852,
    "Kontrola světel - vyšší priorita:"_cp852,
    "Ovládání blikacího trojúhelníku:"_cp852,
    "Přepínač topení doleva:"_cp852,
    "Přepínač topení doprava:"_cp852,
    "Směr. ventil vzduchu nahoru:"_cp852,
    "Směr. ventil vzduchu dolu:"_cp852,
    "Regulace vyšší teploty:"_cp852,
    "Regulace nižší teploty:"_cp852,
    "Vzduch pro zadní sedadla méně:"_cp852,
    "Vzduch pro zadní sedadla více:"_cp852,
    "Ovládání vytápění dveří:"_cp852,
    "Ovládání sytiče - více:"_cp852,
    "Ovládání sytiče - méně:"_cp852,
    "Zapnutí 1. rádio-systému:"_cp852,
    "Vypnutí 1. rádio-systému:"_cp852,
    "Zapnutí 2. rádio-systému:"_cp852,
    "Vypnutí 2. rádio-systému:"_cp852,
    "Zapnutí 3. rádio-systému:"_cp852,
    "Vypnutí 3. rádio-systému:"_cp852,
    "Přepínání ovládání rádií:"_cp852,
    "Vyhledání další stanice/stopy:"_cp852,
    "Vyhledání předchozí stan./stopy:"_cp852,
    "Pohled hlavou dozadu:"_cp852,
    "Pohled hlavou doleva:"_cp852,
    "Pohled hlavou doprava:"_cp852,
    "Osvětlení dveří:"_cp852,
    "Osvětlení nohou:"_cp852,
};

// Position i names joystickBindings[i], so the order here is tied to the order of the stored
// bindings. The mouse labels follow the same rule with mouseBindings.
const std::string_view kJoystickLabels[14] = {
    "Pedál plynu (pravý):"_cp852,  "Pedál brzdy a spojky (levý):"_cp852, "Volant doleva:"_cp852,
    "Volant doprava:"_cp852,       "Podřazení na nižší rychlost:"_cp852, "Přeřazení na vyšší rychlost:"_cp852,
    "1. rychlostní stupeň:"_cp852, "2. rychlostní stupeň:"_cp852,        "3. rychlostní stupeň:"_cp852,
    "4. rychlostní stupeň:"_cp852, "5. rychlostní stupeň:"_cp852,        "Zpětný chod (rychlost R):"_cp852,
    "Levé směrové světlo:"_cp852,  "Pravé směrové světlo:"_cp852,
};

const std::string_view kMouseLabels[9] = {
    "Zařazení nižší rychlosti:"_cp852, "Zařazení vyšší rychlosti:"_cp852, "Použití troubení:"_cp852,
    "Sešlápnutí spojky:"_cp852,        "Přepínání světel:"_cp852,         "Přepínání stěračů:"_cp852,
    "Přepínání startéru:"_cp852,       "Levé směrové světlo:"_cp852,      "Pravé směrové světlo:"_cp852,
};

// "NE " is padded to the width of "ANO", because flag rows are overwritten without clearing and
// would otherwise show "NEO".
std::string flagWord(bool value) { return value ? "ANO" : "NE "; }

// Capturing the reference parameter binds to the object it refers to, so the row stays valid after
// this function returns, as long as the field itself lives. The fields passed here belong to the
// global settings.
Row flagRow(std::string_view label, bool& field) {
    return {label, [&field] { return flagWord(field); }, false, [&field] { field = !field; }};
}

// A two-word flag such as "Normální"/"Čitelný ".
Row choiceFlagRow(std::string_view label, bool& field, std::string_view whenTrue, std::string_view whenFalse) {
    // Both words must have the same width, since the row is not cleared before the new word is
    // written over the old one.
    return {label, [&field, whenTrue, whenFalse] { return std::string(field ? whenTrue : whenFalse); }, false,
            [&field] { field = !field; }};
}

template <typename T>
Row numberRow(std::string_view label, T& field, std::function<void()> enter) {
    // Numbers are cleared first because they can get shorter: going from 32 to 0 would otherwise
    // leave "02" on the screen.
    return {label, [&field] { return std::to_string(int(field)); }, true, std::move(enter)};
}

// A word from a table by a stored index; "???" outside the table.
std::string tableWord(const std::vector<std::string_view>& words, unsigned index) {
    // The index is unsigned, so the one comparison also keeps out negative values converted by the
    // caller.
    return index < words.size() ? std::string(words[index]) : std::string("???");
}

// A one-character value padded to the width of "???", which it may replace.
std::string narrowValue(const std::vector<std::string_view>& words, unsigned index) {
    std::string s = tableWord(words, index);
    s.resize(3, ' ');
    return s;
}

// The entry number is captured by value because the caller passes a loop variable. Enter waits in
// captureBinding and stores whatever it returns; the new name appears at the next redraw.
Row keyBindingRow(int entry) {
    return {kKeyLabels[entry], [entry] { return keyBindingName(getKeyBinding(entry)); }, true,
            [entry] { setKeyBinding(entry, captureBinding(kCaptureKeyboard)); }};
}

// Ranges include both ends: {0, 14} and {47, 47} give 15 + 1 = 16 rows, in that order.
Section keyboardSection(std::string_view listLabel, std::initializer_list<std::pair<int, int>> entryRanges) {
    Section s{listLabel, {}};
    for (auto [first, last] : entryRanges)
        for (int e = first; e <= last; ++e) s.rows.push_back(keyBindingRow(e));
    return s;
}

// The order of the pushes is the order of the list and fixes each section's index. The lambdas
// capture st by reference, which binds them to the global settings object, so they outlive this
// call.
std::vector<Section> buildSections() {
    Settings& st = settings;
    std::vector<Section> sections;

    // In the first row any mode other than 1 is shown as VESA, and Enter turns it back into 1, so
    // the row only ever stores 1 or 2.
    sections.push_back(
        {"VIDEO",
         {
             {"Počáteční video režim:"_cp852,
              [&st] { return std::string(st.initialVideoMode == 1 ? "VGA 320x200      " : "VESA SVGA 640x400"); },
              false, [&st] { st.initialVideoMode = st.initialVideoMode == 1 ? 2 : 1; }},
             flagRow("Zobrazovat barevně:"_cp852, st.colourDisplay),
             flagRow("Čekat na zpětný paprsek:"_cp852, st.waitForRetrace),
             {"Granularita okna v bytech:"_cp852, [&st] { return std::to_string(st.windowOffsetMask); }, true,
              [&st] {
                  // The shift runs from 1 to 31 and then starts again at 1. The row displays the
                  // mask, not the shift, so the mask has to be updated after each step for the
                  // change to be seen.
                  ++st.windowGranularityShift;
                  if (st.windowGranularityShift > 31) st.windowGranularityShift = 1;
                  updateWindowOffsetMask();
              }},
             flagRow("Zobrazovat nápovědu v menu:"_cp852, st.showMenuHints),
             numberRow("Barva nápovědy v menu:"_cp852, st.menuHintColour, [&st] { ++st.menuHintColour; }),
             choiceFlagRow("Režim zobrazování textu:"_cp852, st.normalTextStyle, "Normální"_cp852, "Čitelný "_cp852),
             choiceFlagRow("Způsob zobrazovaní kurzoru:"_cp852, st.normalCursor, "Normální"_cp852, "Zvětšený"_cp852),
             numberRow("Překreslovací řádky myši navíc:"_cp852, st.extraMouseRedrawLines,
                       [&st] { ++st.extraMouseRedrawLines; }),
             {"Sledovací okno myše:"_cp852,
              [&st] {
                  // All five texts are 15 characters wide, so each one covers the one before it
                  // without clearing.
                  static const std::string_view kCorners[] = {"Nikde          "_cp852, "Pravý dolní roh"_cp852,
                                                              "Levý dolní roh "_cp852, "Levý horní roh "_cp852,
                                                              "Pravý horní roh"_cp852};
                  return st.mouseTrackingCorner < 5 ? std::string(kCorners[st.mouseTrackingCorner]) : std::string();
              },
              false,
              [&st] {
                  ++st.mouseTrackingCorner;
                  // The limit equals the number of texts above: 4 steps to 5 and becomes 0. A
                  // sixth text needs this limit and the bounds test in the value function changed
                  // too.
                  if (st.mouseTrackingCorner == 5) st.mouseTrackingCorner = 0;
              }},
             numberRow("Vyresetovat počítadlo obrázků BMP:"_cp852, st.screenshotCounter,
                       [&st] {
                           // Small counters move by 256 and larger ones by 1024: 0, 256, 512, 768,
                           // 1024, 2048. The cast wraps at 65536, so 64512 goes back to 0. Steps
                           // keep the remainder, so 5 becomes 261.
                           st.screenshotCounter = uint16_t(st.screenshotCounter +
                                                           (st.screenshotCounter < 1024 ? 256 : 1024));
                       }),
             flagRow("Zobrazovat efekt v hlavním menu:"_cp852, st.mainMenuEffect),
             flagRow("Inteligentní zobrazování:"_cp852, st.intelligentDisplay),
             numberRow("Počet vynechaných obrázků animace:"_cp852, st.skippedAnimationFrames,
                       [&st] {
                           // Cycles through 0 to 32.
                           ++st.skippedAnimationFrames;
                           if (st.skippedAnimationFrames == 33) st.skippedAnimationFrames = 0;
                       }),
             numberRow("Maximální počet aut na trati:"_cp852, st.maxCarsOnTrack,
                       [&st] {
                           // When the increment overflows to 0, 10 is stored instead, so stepping
                           // never leaves the limit at zero cars.
                           ++st.maxCarsOnTrack;
                           if (st.maxCarsOnTrack == 0) st.maxCarsOnTrack = 10;
                       }),
         }});

    // Written out by hand because the label states the opposite of the field: "ANO" means
    // animatedHints is false. flagRow would show it reversed.
    Row fastHints{"Vykreslovat rychle nápovědu:"_cp852, [&st] { return flagWord(!st.animatedHints); }, false,
                  [&st] { st.animatedHints = !st.animatedHints; }};
    sections.push_back({"VIDEO II",
                        {
                            flagRow("Průhlednost záře ze světel:"_cp852, st.lightGlowTransparency),
                            flagRow("Průhlednost ostatních efektů:"_cp852, st.effectsTransparency),
                            flagRow("Zobrazovat auru u světel:"_cp852, st.lightAura),
                            flagRow("Zobrazovat různé efekty:"_cp852, st.variousEffects),
                            flagRow("Funkční zpětné zrcátko v kabině:"_cp852, st.cabinMirror),
                            flagRow("Funkční boční zpětná zrcátka:"_cp852, st.sideMirrors),
                            flagRow("Kreslit silniční čáry:"_cp852, st.roadMarkings),
                            flagRow("Stínování silnice:"_cp852, st.roadShading),
                            flagRow("Stínování povrchu země:"_cp852, st.groundShading),
                            flagRow("Vykreslovat horizont:"_cp852, st.drawHorizon),
                            flagRow("Zobrazovat kokpit auta:"_cp852, st.showCockpit),
                            flagRow("Kreslit jen síťové modely:"_cp852, st.wireframeOnly),
                            flagRow("Zobrazovat herní objekty:"_cp852, st.showGameObjects),
                            flagRow("Zobrazovat informační údaje:"_cp852, st.showInfoReadouts),
                            flagRow("Průhlednost položek v menu:"_cp852, st.menuItemTransparency),
                            fastHints,
                        }});

    sections.push_back({"AUDIO",
                        {
                            flagRow("Inicializovat a používat zvuky:"_cp852, st.soundsEnabled),
                            flagRow("Zapnout podporu herní hudby:"_cp852, st.musicEnabled),
                            numberRow("Sound Blaster = IRQ:", st.soundBlasterIrq,
                                      [&st] {
                                          // Cycles through 2 to 15; the DMA row below does the
                                          // same with 1 to 7.
                                          ++st.soundBlasterIrq;
                                          if (st.soundBlasterIrq == 16) st.soundBlasterIrq = 2;
                                      }),
                            numberRow("Sound Blaster = DMA:", st.soundBlasterDma,
                                      [&st] {
                                          ++st.soundBlasterDma;
                                          if (st.soundBlasterDma == 8) st.soundBlasterDma = 1;
                                      }),
                        }});

    auto pedalRow = [](std::string_view label, bool& field) {
        return choiceFlagRow(label, field, "Normální "_cp852, "Regulační"_cp852);
    };
    // The idle speed in the last row is signed. It is raised as an unsigned byte and cast back, so
    // 127 is followed by -128, and -1 by 0.
    sections.push_back(
        {"OBECNÉ"_cp852,
         {
             pedalRow("Mód ovládání volantu:"_cp852, st.steeringNormal),
             pedalRow("Způsob řízení plynového pedálu:"_cp852, st.throttleNormal),
             pedalRow("Způsob řízení brzdového pedálu:"_cp852, st.brakeNormal),
             pedalRow("Způsob řízení spojkového pedálu:"_cp852, st.clutchNormal),
             choiceFlagRow("Mód ovládání ruční brzdy:"_cp852, st.handbrakeToggles, "Přepínání"_cp852, "Přídržné "_cp852),
             choiceFlagRow("Způsob řazení rychlostí:"_cp852, st.arcadeGearbox, "Herní      "_cp852, "Realistický"_cp852),
             {"Způsob přepínání pedálů:"_cp852,
              [&st] {
                  static const std::string_view kModes[] = {"Brzda+Plyn       "_cp852, "Posun pedálů     "_cp852,
                                                            "Přep. levého ped."_cp852};
                  return st.pedalSwitchMode < 3 ? std::string(kModes[st.pedalSwitchMode]) : std::string();
              },
              false,
              [&st] {
                  ++st.pedalSwitchMode;
                  if (st.pedalSwitchMode == 3) st.pedalSwitchMode = 0;
              }},
             numberRow("Seřízení volnoběhu:"_cp852, st.idleSpeed,
                       [&st] { st.idleSpeed = int8_t(uint8_t(st.idleSpeed) + 1); }),
         }});

    // Any index other than 0 becomes 0, so one press also brings an out-of-range value back into
    // the table.
    auto flipIndex = [](uint8_t& index) { return [&index] { index = index == 0 ? 1 : 0; }; };
    sections.push_back(
        {"SERIOVÝ PORT"_cp852,
         {
             choiceFlagRow("Funkce tohoto počítače:"_cp852, st.linkMaster, "MASTER (Vysílač)"_cp852,
                           "SLAVE (Přijímač)"_cp852),
             {"Rychlost portu v baudech:"_cp852,
              [&st] {
                  // The setting holds a position in this table, not the speed: index 3 is 19200.
                  // The wrap at 6 below must match the table's length.
                  return tableWord({"1200", "2400", "9600", "19200", "38400", "57600"}, st.serialBaudIndex);
              },
              true,
              [&st] {
                  ++st.serialBaudIndex;
                  if (st.serialBaudIndex == 6) st.serialBaudIndex = 0;
              }},
             {"Parita sériových dat:"_cp852,
              [&st] {
                  return narrowValue({"0", "1", "3"}, st.serialParityIndex);
              },
              false,
              [&st] {
                  ++st.serialParityIndex;
                  if (st.serialParityIndex == 3) st.serialParityIndex = 0;
              }},
             {"Adresa sériového portu:"_cp852,
              [&st] {
                  return tableWord({"COM1 (3f8h)", "COM2 (2f8h)"}, st.serialPortIndex) +
                         (st.serialPortIndex < 2 ? "" : "        ");
              },
              false, flipIndex(st.serialPortIndex)},
             {"Přerušení (IRQ) portu:"_cp852,
              [&st] {
                  return narrowValue({"4", "3"}, st.serialIrqIndex);
              },
              false, flipIndex(st.serialIrqIndex)},
             {"Stop bity pro data:"_cp852,
              [&st] {
                  return narrowValue({"1", "2"}, st.serialStopBitsIndex);
              },
              false, flipIndex(st.serialStopBitsIndex)},
             {"Počet data bitů:"_cp852,
              [&st] {
                  // The shown number is the index plus 5, so index 3 means 8 data bits.
                  return narrowValue({"5", "6", "7", "8"}, st.serialDataBitsIndex);
              },
              false,
              [&st] {
                  ++st.serialDataBitsIndex;
                  if (st.serialDataBitsIndex == 4) st.serialDataBitsIndex = 0;
              }},
         }});

    // Together the four keyboard sections list each of the 64 entries once, 16 to a screen. An
    // entry left out of these ranges could not be changed from the menu.
    sections.push_back(keyboardSection("KLÁVESNICE 0"_cp852, {{0, 14}, {47, 47}}));
    sections.push_back(keyboardSection("KLÁVESNICE 1"_cp852, {{15, 28}, {39, 40}}));
    sections.push_back(keyboardSection("KLÁVESNICE 2"_cp852, {{29, 38}, {41, 46}}));
    sections.push_back(keyboardSection("KLÁVESNICE 3"_cp852, {{48, 63}}));

    Section joystick{"JOYSTICK", {flagRow("Používat joystick:"_cp852, st.useJoystick)}};
    for (int i = 0; i < 14; ++i)
        joystick.rows.push_back(
            {kJoystickLabels[i], [&st, i] { return joystickBindingName(st.joystickBindings[i]); }, false,
             [&st, i] { st.joystickBindings[i] = JoystickBinding(captureBinding(kCaptureJoystick)); }});
    // With no value function nothing is printed beside the label; Enter just runs the dialog. This
    // is the section's 16th row, so the frame is full.
    joystick.rows.push_back({"NAKALIBROVAT JOYSTICK ...", {}, false, [] { calibrateJoystick(); }});
    sections.push_back(std::move(joystick));

    Section mouse{"MYŠ"_cp852, {flagRow("Používat myš:"_cp852, st.useMouse)}};
    for (int i = 0; i < 9; ++i)
        mouse.rows.push_back({kMouseLabels[i], [&st, i] { return mouseBindingName(st.mouseBindings[i]); }, false,
                              [&st, i] { st.mouseBindings[i] = MouseBinding(captureBinding(kCaptureMouse)); }});
    sections.push_back(std::move(mouse));

    // Has no rows, as runSetupProgram ends on this entry instead of opening it.
    sections.push_back({"KONEC/ULOŽIT"_cp852, {}});
    return sections;
}

// Setting mode 3 also clears the screen, so it has to come before any drawing.
void setTextMode() {
    pc::Regs r;
    r.ax = 0x0003;
    pc::intr(0x10, r);
    r = pc::Regs{};
    r.ax = 0x1201;  // grey-scale summing off
    r.bx = 0x0033;
    pc::intr(0x10, r);
}

// Drops one key at most. The test comes first because readKey waits when no key is there.
void dropWaitingKey() {
    if (keyPressed()) readKey();
}

// The colour stays set afterwards and applies to later writeColoured calls.
void writeColouredAt(uint8_t colour, int column, int row, std::string_view text) {
    setTextColour(colour);
    setCursor(column, row);
    writeColoured(text);
}

void writeListMarkers(uint8_t colour, int section) {
    writeColouredAt(colour, 3, kListRow + section, ">");
    writeColouredAt(colour, 18, kListRow + section, "<");
}

// Labels are drawn once, values again after every key, so whatever Enter changed shows on the next
// pass. Enter keeps the section open; Esc alone leaves it.
void openSection(const Section& section, int index, int& currentRow) {
    const int lastRow = int(section.rows.size()) - 1;
    writeListMarkers(1, index);
    drawClearedFrame(20, 5, 77, 22);
    for (int r = 0; r <= lastRow; ++r) writePlainAt(kLabelColumn, kListRow + r, section.rows[r].label);
    dropWaitingKey();

    KeyCode key;
    do {
        // Wipes the marker column on all 16 rows, so the previous marker's row need not be
        // remembered.
        for (int r = kListRow; r <= 21; ++r) writePlainAt(kMarkerColumn, r, " ");
        // Needed on every pass, because the row marker below leaves colour 9 set.
        setTextColour(15);
        for (int r = 0; r <= lastRow; ++r) {
            const Row& row = section.rows[r];
            if (!row.value) continue;
            if (row.cleared) writePlainAt(kValueColumn, kListRow + r, "           ");
            // Placed after the clearing, which moves the cursor past the spaces it writes.
            setCursor(kValueColumn, kListRow + r);
            writeColoured(row.value());
        }
        writeColouredAt(9, kMarkerColumn, kListRow + currentRow, ">");
        setCursor(1, 1);
        key = readKey();
        // The marker stops at the first and last row and does not wrap around.
        if (key == kKeyUp && currentRow > 0) --currentRow;
        if (key == kKeyDown && currentRow < lastRow) ++currentRow;
        if (key == kKeyEnter) section.rows[currentRow].enter();
    } while (key != kKeyEsc);

    // The section's text stays on the screen after Esc; only the marker colours change, to show
    // that the keys act on the list again.
    writeListMarkers(10, index);
    writeColouredAt(8, kMarkerColumn, kListRow + currentRow, ">");
}

bool ending = false;

// "KONEC/ULOŽIT", the setup program's only way out: it saves.
[[noreturn]] void endSetupProgram() {
    // Set before saving, so that a break arriving during the save finds it set and does not start
    // a second one.
    ending = true;
    saveSettings();
    setTextMode();
    pc::dos::terminate(0);
}

// The close button and the signals take the same way out.
void endOnBreak() {
    if (!ending) endSetupProgram();
}

}  // namespace

void runSetupProgram() {
    const std::vector<Section> sections = buildSections();
    // Cleared before the break action is installed, since endOnBreak does nothing while it is
    // true.
    ending = false;
    setBreakAction(endOnBreak);

    setTextMode();
    writeColouredAt(14, 3, 3, "KORVANDA Setup Program:");
    drawGrowingFrame(2, 5, 19, 18);
    for (int s = 0; s <= kLastSection; ++s) writePlainAt(5, kListRow + s, sections[s].listLabel);
    dropWaitingKey();
    int currentSection = 0;
    drawMainMarkers(currentSection);

    for (;;) {
        setCursor(1, 1);
        // Starts at 0 for every key read, so a section always opens on its first row.
        int currentRow = 0;
        KeyCode key = readKey();
        if (key == kKeyUp || key == kKeyDown) {
            if (key == kKeyUp && currentSection > 0) --currentSection;
            if (key == kKeyDown && currentSection < kLastSection) ++currentSection;
            drawMainMarkers(currentSection);
        } else if (key == kKeyEnter) {
            // Leaves the loop for endSetupProgram, which does not return. Esc has no effect in
            // this list.
            if (currentSection == kLastSection) break;
            openSection(sections[currentSection], currentSection, currentRow);
        }
    }
    endSetupProgram();
}
