// ssvmaker run as a program, headless, with scripted keys: the script it writes and
// the text screen it shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e.h"
#include "tests/fixtures.h"
#include "tools/ssvmaker/ssvmaker.h"

namespace fs = std::filesystem;
using fixtures::at;
using fixtures::screenRows;

namespace {

// Lines of a file ended with CR LF; an unended last line is marked.
std::vector<std::string> crlfLines(const std::string& text) {
    // The pair CR LF is searched for as a whole, so a lone CR or LF stays inside its line and
    // makes the comparison with the expected lines fail. A text of A, CR LF, B gives "A" and "B<no
    // CR LF>"; an empty text gives no lines.
    std::vector<std::string> lines;
    size_t pos = 0;
    // After a last line that is properly ended, pos equals the size, so no empty line is added at
    // the end of the list.
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back(text.substr(pos) + "<no CR LF>");
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return lines;
}

}  // namespace

TEST(SsvmakerNames, ScriptNameAndTypedNumbers) {
    EXPECT_EQ(ssvmaker::scriptNameFor("C:\\VIDEO\\INTRO"), "INTRO.ssv");
    EXPECT_EQ(ssvmaker::scriptNameFor("INTRO"), "INTRO.ssv");
    // A colon does not separate components: without a backslash the whole parameter is kept, drive
    // letter included.
    EXPECT_EQ(ssvmaker::scriptNameFor("D:PICS"), "D:PICS.ssv");
    struct Case {
        const char* typed;
        std::optional<int32_t> value;
    } cases[] = {
        {"12", 12}, {"  -10", -10}, {"+7", 7}, {"300 and more", 300}, {"", std::nullopt},
        {"   ", std::nullopt}, {"abc", std::nullopt}, {"12abc", std::nullopt}, {"-", std::nullopt},
    };
    // The number has to end at a blank or at the end of the line: "300 and more" gives 300, while
    // "12abc" gives nothing rather than 12. A sign alone is no number either. The typed text goes
    // into the failure message to tell which row broke.
    for (const auto& c : cases) EXPECT_EQ(ssvmaker::typedNumber(c.typed), c.value) << c.typed;
}

// The key script is empty in each row. A program that waited for a key would run out of input and
// end with code 3, as the last test here shows, so code 0 also proves that the check ended the run
// before a key was needed.
TEST(Ssvmaker, StartChecksEndWithTheirMessageAndWriteNothing) {
    struct Case {
        const char* parameter;
        const char* message;
    } cases[] = {
        {"", "Musite zadat jako priponu adresar s obrazky pro video soubor !!!"},
        {"NOPE", "Adresar s obrazky musi existovat !!!"},
        {"INTRO", "Chyba! Nelze zapisovat na disk !!!"},  // INTRO.ssv is a folder here
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameter);
        e2e::Folder f;
        fs::create_directory(f.file("INTRO"));
        // A folder already stands where the script INTRO.ssv has to be created, so it cannot be
        // opened for writing. The first two rows stop at an earlier check.
        fs::create_directory(f.file("INTRO.ssv"));
        std::vector<std::string> args;
        // The empty row stands for no parameter at all, so nothing is put in the list; pushing ""
        // would test an empty argument instead.
        if (*c.parameter) args.push_back(c.parameter);
        auto r = e2e::run(f, "ssvmaker", args, "");
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, std::string(c.message) + "\n");
        size_t files = 0;
        // A regular file adds 1 and a folder adds 0, so the two folders made above do not count,
        // while a script left behind would.
        for (auto& e : fs::directory_iterator(f.path())) files += e.is_regular_file();
        EXPECT_EQ(files, 0u);
    }
}

TEST(Ssvmaker, ScriptIsNamedAfterTheLastComponentAndStartsWithTheDirectory) {
    struct Case {
        const char* parameter;
        const char* script;
    } cases[] = {{"INTRO", "INTRO.ssv"}, {"C:\\VIDEO\\INTRO", "INTRO.ssv"}, {"c:\\video", "video.ssv"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameter);
        e2e::Folder f;
        // INTRO is looked up in the current directory, C:\VIDEO\INTRO from the root of drive C.
        // For c:\video there is just VIDEO to match, so the lookup ignores case, yet the script is
        // called video.ssv, in the case typed.
        fs::create_directories(f.file("VIDEO/INTRO"));
        fs::create_directories(f.file("INTRO"));
        // An older script of the same name has to be replaced: if its text were kept or appended
        // to, the exact comparison below would fail.
        f.write(c.script, "old contents\r\n");
        auto r = e2e::run(f, "ssvmaker", {c.parameter}, "key 0\n");
        EXPECT_EQ(r.exitCode, 0);
        // The first line is the parameter as typed, with its path; just the file name is shortened
        // to the last component. Key 0 comes at once, so no command follows.
        EXPECT_EQ(f.read(c.script), std::string(c.parameter) + "\r\n");
        EXPECT_EQ(r.out, std::string("Skript ulozen do souboru ") + c.script + "\n");
    }
}

TEST(Ssvmaker, MenuScreenAndKeysOutsideTheMenu) {
    e2e::Folder f;
    fs::create_directory(f.file("INTRO"));
    std::string menuSnap = f.beside("menu.txt");
    // The snapshot shows the menu before the three keys it does not know; the PC_TEXT_DUMP file is
    // read after the run and holds the final screen.
    auto r = e2e::run(f, "ssvmaker", {"INTRO"}, "wait 1\nsnap " + menuSnap + "\nkey x\nkey Enter\nkey F1\nkey 0\n",
                      {{"PC_TEXT_DUMP", f.beside("screen.txt")}});
    ASSERT_EQ(r.exitCode, 0);
    auto rows = screenRows(f.readBeside("menu.txt"));
    ASSERT_EQ(rows.size(), 25u);
    // at() takes column, row and width, with column and row counted from 1, while rows counts from
    // 0: screen row 23 is rows[22].
    EXPECT_EQ(at(rows, 1, 1, 3), "╔═╗");
    EXPECT_EQ(at(rows, 1, 2, 3), "╚═╝");
    EXPECT_EQ(at(rows, 31, 7, 19), "MENU Video tvorice:");
    EXPECT_EQ(at(rows, 29, 10, 23), "╔═════════════════════╗");
    EXPECT_EQ(at(rows, 29, 11, 23), "║ 0 > KONEC A ULOZIT  ║");
    EXPECT_EQ(at(rows, 31, 15, 17), "4 > ZOBRAZ SNIMEK");
    EXPECT_EQ(at(rows, 29, 20, 23), "║ 9 > PREHRANI ZVUKU  ║");
    EXPECT_EQ(at(rows, 29, 21, 23), "╚═════════════════════╝");
    // Other keys only redrew the menu; the end clears the screen and says where the
    // script went.
    EXPECT_EQ(f.read("INTRO.ssv"), "INTRO\r\n");
    rows = screenRows(f.readBeside("screen.txt"));
    ASSERT_EQ(rows.size(), 25u);
    // The message has 34 characters and 46 blanks fill the 80-column row, so a remnant of the menu
    // to its right would be found too.
    EXPECT_EQ(at(rows, 1, 1, 80), "Skript ulozen do souboru INTRO.ssv" + std::string(46, ' '));
    for (size_t y = 1; y < rows.size(); ++y) EXPECT_EQ(rows[y], std::string(80, ' '));
}

TEST(Ssvmaker, PictureNamesAndCoordinates) {
    e2e::Folder f;
    fs::create_directory(f.file("INTRO"));
    std::string dialogSnap = f.beside("picture.txt");
    // In the second picture abc, 12x and 70000 are refused one after another for the first
    // coordinate, then 4464 is taken. That is also 70000 - 65536, so a program that wrapped the
    // number would write 4464 twice instead of 4464 and 5. In the last picture the extra Enter
    // gives an empty line, which is refused as well.
    std::string input =
        "key 1\ntext logo\nkey Enter\ntext -10\nkey Enter\ntext 300\nkey Enter\n"
        "key 1\ntext LOGO.OBR\nkey Enter\ntext abc\nkey Enter\ntext 12x\nkey Enter\n"
        "text 70000\nkey Enter\ntext 4464\nkey Enter\ntext  5 rest\nkey Enter\n"
        "key 1\ntext Logo.Obr\nkey Enter\ntext 1\nkey Enter\ntext 2\n"
        "wait 1\nsnap " +
        dialogSnap +
        "\nkey Enter\n"
        "key 1\ntext sky.obrazek\nkey Enter\nkey Enter\ntext 0\nkey Enter\ntext 0\nkey Enter\n"
        "key 0\n";
    ASSERT_EQ(e2e::run(f, "ssvmaker", {"INTRO"}, input).exitCode, 0);
    // Negative coordinates are written as unsigned 16-bit numbers: -10 becomes 65536 - 10 = 65526.
    // An extension in all small or all capital letters is kept, the mixed Logo.Obr gets a second
    // one, and sky.obrazek gets nothing added.
    std::vector<std::string> expected = {
        "INTRO",
        "LOAD PICTURE", "logo.obr", "65526", "300",
        "LOAD PICTURE", "LOGO.OBR", "4464", "5",
        "LOAD PICTURE", "Logo.Obr.obr", "1", "2",
        "LOAD PICTURE", "sky.obrazek", "0", "0",
    };
    EXPECT_EQ(crlfLines(f.read("INTRO.ssv")), expected);

    auto rows = screenRows(f.readBeside("picture.txt"));
    // The snapshot was taken with the second coordinate typed but not entered, so the dialog is
    // still open. The name already shows with its added extension.
    EXPECT_EQ(at(rows, 28, 7, 24), "Zadej parametry obrazku:");
    EXPECT_EQ(at(rows, 25, 10, 31), "╔═════════════════════════════╗");
    EXPECT_EQ(at(rows, 25, 11, 22), "║ NAZEV: Logo.Obr.obr ");
    EXPECT_EQ(at(rows, 25, 12, 12), "║ Poz.X: 1  ");
    EXPECT_EQ(at(rows, 25, 13, 12), "║ Poz.Y: 2  ");
    // The frame is 31 columns wide from column 25, so its right edge is column 25 + 30 = 55;
    // typing in the row must not wipe it out.
    EXPECT_EQ(at(rows, 55, 13, 1), "║");
    EXPECT_EQ(at(rows, 25, 14, 31), "╚═════════════════════════════╝");
}

TEST(Ssvmaker, ByteParametersPalettesAndSounds) {
    e2e::Folder f;
    fs::create_directory(f.file("INTRO"));
    // The refused numbers do not fit a byte: 300, whose low byte would be 44, then -1, 256 and
    // 513. A refusal repeats the same question, so the three numbers of key 7 come from five
    // entries: -1 refused, 255, 100, 256 refused, 0.
    std::string input =
        "key 6\ntext 300\nkey Enter\ntext 44\nkey Enter\n"
        "key 3\ntext pal\nkey Enter\nkey 3\ntext P.SSP\nkey Enter\nkey 3\ntext x.Ssp\nkey Enter\n"
        "key 4\nkey 5\n"
        "key 7\ntext -1\nkey Enter\ntext 255\nkey Enter\ntext 100\nkey Enter\ntext 256\nkey Enter\n"
        "text 0\nkey Enter\n"
        "key 8\ntext boom.WAV\nkey Enter\ntext 513\nkey Enter\ntext 1\nkey Enter\n"
        "key 8\ntext crash\nkey Enter\ntext x\nkey Enter\ntext 3\nkey Enter\n"
        "key 9\ntext 7\nkey Enter\n"
        "key 0\n";
    ASSERT_EQ(e2e::run(f, "ssvmaker", {"INTRO"}, input).exitCode, 0);
    // Refused entries leave no trace here. Palettes and sounds follow the extension rule of
    // pictures: pal gets .ssp, P.SSP and boom.WAV stay as typed, and x.Ssp gets a second
    // extension.
    std::vector<std::string> expected = {
        "INTRO",
        "CHANGE COLOR", "44",
        "LOAD PALETTE", "pal.ssp", "LOAD PALETTE", "P.SSP", "LOAD PALETTE", "x.Ssp.ssp",
        "SHOW PICTURES", "CLEAR PICTURE",
        "COLOR PALETTE", "255", "100", "0",
        "LOAD SOUND", "boom.WAV", "1",
        "LOAD SOUND", "crash.wav", "3",
        "PLAY SOUND", "7",
    };
    EXPECT_EQ(crlfLines(f.read("INTRO.ssv")), expected);
}

TEST(Ssvmaker, DelayDialogRunsFromFramesToSecondsPerFrame) {
    e2e::Folder f;
    fs::create_directory(f.file("INTRO"));
    std::string start = f.beside("start.txt"), seconds = f.beside("seconds.txt"), back = f.beside("back.txt");
    std::string eighteenMinus;
    for (int i = 0; i < 18; ++i) eighteenMinus += "key -\n";
    // The dialog opens at 18 frames per second, which is also the most: + changes nothing there
    // and x is ignored. Seventeen presses of - then lead to 1 frame per second, and the eighteenth
    // passes over to 1 second per frame. Had + given 19, the snapshot would still show frames.
    std::string input = "key 2\nwait 1\nsnap " + start + "\nkey +\nkey x\n" + eighteenMinus + "wait 1\nsnap " + seconds +
                        "\nkey Enter\n"
                        "key 2\n" + eighteenMinus + "key +\nwait 1\nsnap " + back + "\nkey Enter\n"
                        "key 2\n" + eighteenMinus + "key -\nkey -\nkey Enter\n"
                        "key 2\nkey Enter\n"
                        "key 0\n";
    ASSERT_EQ(e2e::run(f, "ssvmaker", {"INTRO"}, input).exitCode, 0);
    // The first number is frames per second, the second seconds per frame, and the one not in use
    // is 0. Two more presses after the eighteen give 3 seconds. The last dialog writes 18 again,
    // so a value set earlier is not carried over.
    std::vector<std::string> expected = {
        "INTRO",
        "SET DELAY", "0", "1",
        "SET DELAY", "1", "0",
        "SET DELAY", "0", "3",
        "SET DELAY", "18", "0",
    };
    EXPECT_EQ(crlfLines(f.read("INTRO.ssv")), expected);

    auto rows = screenRows(f.readBeside("start.txt"));
    EXPECT_EQ(at(rows, 27, 7, 26), "Nastav dobu trvani snimku:");
    EXPECT_EQ(at(rows, 30, 10, 21), "╔═══════════════════╗");
    EXPECT_EQ(at(rows, 30, 11, 21), "║     snimku/s      ║");
    EXPECT_EQ(at(rows, 30, 12, 21), "║        18         ║");
    EXPECT_EQ(at(rows, 30, 13, 21), "╚═══════════════════╝");
    rows = screenRows(f.readBeside("seconds.txt"));
    EXPECT_EQ(at(rows, 30, 11, 21), "║  sekund/snimek:   ║");
    EXPECT_EQ(at(rows, 30, 12, 21), "║        1          ║");
    rows = screenRows(f.readBeside("back.txt"));
    EXPECT_EQ(at(rows, 30, 11, 21), "║     snimku/s      ║");
    EXPECT_EQ(at(rows, 30, 12, 21), "║        1          ║");
}

// A number the field cannot hold is asked for again, and the note under the dialog
// says the range; the script gets only the number taken.
TEST(Ssvmaker, NumbersOutsideTheirFieldAreAskedForAgain) {
    struct Case {
        const char* what;
        std::string keys;  // the dialog up to its number, the refused entry
        std::string taken;
        std::vector<std::string> lines;
        const char* note;
    } cases[] = {
        {"a position too large",
         "key 1\ntext LOGO\nkey Enter\ntext 99999\nkey Enter\n",
         "text 640\nkey Enter\ntext 0\nkey Enter\n",
         {"LOAD PICTURE", "LOGO.obr", "640", "0"},
         "Zadejte cele cislo od -32768 do 32767"},
        {"a position below the least",
         "key 1\ntext LOGO\nkey Enter\ntext 0\nkey Enter\ntext -32769\nkey Enter\n",
         "text -5\nkey Enter\n",
         {"LOAD PICTURE", "LOGO.obr", "0", "65531"},
         "Zadejte cele cislo od -32768 do 32767"},
        {"a colour too large",
         "key 6\ntext 300\nkey Enter\n",
         "text 255\nkey Enter\n",
         {"CHANGE COLOR", "255"},
         "Zadejte cele cislo od 0 do 255"},
        {"a negative percentage",
         "key 7\ntext -5\nkey Enter\n",
         "text 5\nkey Enter\ntext 6\nkey Enter\ntext 7\nkey Enter\n",
         {"COLOR PALETTE", "5", "6", "7"},
         "Zadejte cele cislo od 0 do 255"},
        {"a slot too large",
         "key 9\ntext 256\nkey Enter\n",
         "text 0\nkey Enter\n",
         {"PLAY SOUND", "0"},
         "Zadejte cele cislo od 0 do 255"},
        {"no number",
         "key 6\ntext abc\nkey Enter\n",
         "text 1\nkey Enter\n",
         {"CHANGE COLOR", "1"},
         "Zadejte cele cislo od 0 do 255"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::Folder f;
        fs::create_directory(f.file("INTRO"));
        // With the picture present there is no note about a missing file, which would use the same
        // screen row as the range note.
        f.write("INTRO/LOGO.obr", "");
        std::string snap = f.beside("refused.txt");
        // The snapshot has to come between the refused entry and the accepted one, while the note
        // is on the screen.
        ASSERT_EQ(
            e2e::run(f, "ssvmaker", {"INTRO"}, c.keys + "wait 1\nsnap " + snap + "\n" + c.taken + "key 0\n").exitCode,
            0);
        std::vector<std::string> expected = {"INTRO"};
        expected.insert(expected.end(), c.lines.begin(), c.lines.end());
        // Numbers accepted before a refusal stay: in the second row the 0 is kept and just the
        // second coordinate is asked for again. Its -5 is written as 65536 - 5 = 65531.
        EXPECT_EQ(crlfLines(f.read("INTRO.ssv")), expected);
        auto rows = screenRows(f.readBeside("refused.txt"));
        ASSERT_EQ(rows.size(), 25u);
        // The text is searched for anywhere in row 23, so its column is not fixed by this test.
        EXPECT_NE(rows[22].find(c.note), std::string::npos) << rows[22];
    }
}

// A picture, palette or sound that is not in the picture directory is taken, and a
// note on the menu says so; one that is there is taken without a word.
TEST(Ssvmaker, FilesNotInThePictureDirectoryAreTakenWithANote) {
    struct Case {
        const char* keys;
        const char* note;  // empty: none
    } cases[] = {
        {"key 1\ntext sky\nkey Enter\ntext 1\nkey Enter\ntext 2\nkey Enter\n",
         "Pozor: soubor INTRO\\sky.obr zatim neexistuje"},
        {"key 1\ntext LOGO.OBR\nkey Enter\ntext 1\nkey Enter\ntext 2\nkey Enter\n", ""},
        {"key 3\ntext menu\nkey Enter\n", "Pozor: soubor INTRO\\menu.ssp zatim neexistuje"},
        {"key 3\ntext Studio.ssp\nkey Enter\n", ""},
        {"key 8\ntext boom\nkey Enter\ntext 1\nkey Enter\n", "Pozor: soubor INTRO\\boom.wav zatim neexistuje"},
        {"key 8\ntext crash\nkey Enter\ntext 1\nkey Enter\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        e2e::Folder f;
        fs::create_directory(f.file("INTRO"));
        // The case of these names differs from what is typed: LOGO.OBR has to find logo.obr and
        // Studio.ssp has to find studio.SSP. A lookup that minded case would show a note in rows
        // that expect none.
        for (const char* name : {"INTRO/logo.obr", "INTRO/studio.SSP", "INTRO/crash.wav"}) f.write(name, "");
        std::string snap = f.beside("menu.txt");
        // The snapshot follows the finished command, when the menu is back, and precedes key 0,
        // which clears the screen.
        ASSERT_EQ(
            e2e::run(f, "ssvmaker", {"INTRO"}, std::string(c.keys) + "wait 1\nsnap " + snap + "\nkey 0\n").exitCode, 0);
        auto rows = screenRows(f.readBeside("menu.txt"));
        ASSERT_EQ(rows.size(), 25u);
        EXPECT_EQ(at(rows, 31, 7, 19), "MENU Video tvorice:");
        if (*c.note) {
            EXPECT_NE(rows[22].find(c.note), std::string::npos) << rows[22];
        } else {
            // Without a note the whole row must be blank, so a note with other wording would fail
            // too.
            EXPECT_EQ(rows[22], std::string(80, ' '));
        }
    }
}

// Digits type the value the delay dialog shows; one that would pass its largest
// starts a new value; + and - go on from what was typed.
TEST(Ssvmaker, DelayDialogTakesTypedDigits) {
    e2e::Folder f;
    fs::create_directory(f.file("INTRO"));
    std::string eighteenMinus, snap = f.beside("typed.txt");
    for (int i = 0; i < 18; ++i) eighteenMinus += "key -\n";
    // In frames the limit is 18: after 2, a 5 would make 25, so the value starts again at 5.
    // Typing 0 and 7 gives 7, and + makes it 8. After eighteen presses of - the dialog counts
    // seconds, where the limit is 255. The first digit replaces the 1 shown there, so 1, 2, 0
    // gives 120.
    std::string input = "key 2\nkey 1\nkey 2\nwait 1\nsnap " + snap +
                        "\nkey Enter\n"
                        "key 2\nkey 2\nkey 5\nkey Enter\n"
                        "key 2\nkey 0\nkey 7\nkey +\nkey Enter\n"
                        "key 2\n" +
                        eighteenMinus +
                        "key 1\nkey 2\nkey 0\nkey Enter\n"
                        "key 2\n" +
                        eighteenMinus +
                        "key 3\nkey 0\nkey 0\nkey Enter\n"
                        "key 0\n";
    ASSERT_EQ(e2e::run(f, "ssvmaker", {"INTRO"}, input).exitCode, 0);
    std::vector<std::string> expected = {
        "INTRO", "SET DELAY", "12", "0",   "SET DELAY", "5", "0",  "SET DELAY", "8",
        "0",     "SET DELAY", "0",  "120", "SET DELAY", "0", "30",  // 300 passes 255: the last 0 starts anew and sets
                                                                    // nothing
    };
    EXPECT_EQ(crlfLines(f.read("INTRO.ssv")), expected);
    auto rows = screenRows(f.readBeside("typed.txt"));
    EXPECT_EQ(at(rows, 30, 12, 21), "║        12         ║");
    EXPECT_NE(rows[14].find("Klavesy + a - nebo cislo, Enter potvrdi"), std::string::npos) << rows[14];
}

TEST(Ssvmaker, UnfinishedInputEndsWithTheScriptEndedCode) {
    e2e::Folder f;
    fs::create_directory(f.file("INTRO"));
    // The name is typed but not entered, so the program still waits for a key when the script runs
    // out.
    auto r = e2e::run(f, "ssvmaker", {"INTRO"}, "key 1\ntext logo\n");
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_NE(r.err.find("pc: input script ended"), std::string::npos);
}
