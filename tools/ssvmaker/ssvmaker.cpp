#include "tools/ssvmaker/ssvmaker.h"

#include <string>
#include <utility>
#include <vector>

#include "formats/decimal.h"
#include "formats/ssv.h"
#include "platform/dos/dos.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/file.h"

namespace ssvmaker {
namespace {

using formats::ScriptCommandKind;
namespace crt = pc::crt;

// Double-line frame characters of the code page.
constexpr char kTopLeft = char(0xC9), kTopRight = char(0xBB), kBottomLeft = char(0xC8), kBottomRight = char(0xBC);
constexpr char kHorizontal = char(0xCD), kVertical = char(0xBA);

// Both corners belong to the frame: 1, 1, 3, 2 gives two rows of three characters and no sides,
// since the loop covers the rows strictly between. One string serves both edges because they
// differ just in the corners. x2 must not be less than x1, or the string has no front and back to
// set.
void drawFrame(int x1, int y1, int x2, int y2) {
    std::string line(size_t(x2 - x1 + 1), kHorizontal);
    line.front() = kTopLeft;
    line.back() = kTopRight;
    crt::gotoXY(x1, y1);
    crt::write(line);
    line.front() = kBottomLeft;
    line.back() = kBottomRight;
    crt::gotoXY(x1, y2);
    crt::write(line);
    for (int y = y1 + 1; y < y2; ++y) {
        crt::gotoXY(x1, y);
        crt::write(std::string_view(&kVertical, 1));
        crt::gotoXY(x2, y);
        crt::write(std::string_view(&kVertical, 1));
    }
}

// Starts half the length left of x: the 8 characters of "snimku/s" around column 40 take columns
// 36 to 43. An odd length has its middle character exactly on x.
void writeCentred(std::string_view text, int x, int y) {
    crt::gotoXY(x - int(text.size()) / 2, y);
    crt::write(text);
}

// Draws a small box in the top left corner and parks the cursor on its upper edge while waiting.
// The positions assume the full-screen window, so callers restore it first. The menu and the delay
// dialog both wait here.
char waitMenuKey() {
    drawFrame(1, 1, 3, 2);
    crt::gotoXY(2, 1);
    return char(crt::readKey());
}

// Window corners are given in screen columns and rows, not relative to the window in force, so
// this works from inside a dialog field.
void fullScreen() { crt::window(1, 1, 80, 25); }

// The values a script field holds: positions as the player reads them (the low 16
// bits as a signed number), colours, slots and percentages as bytes.
struct Range {
    int32_t min, max;
};
constexpr Range kPosition{-32768, 32767};
constexpr Range kByte{0, 255};

// A note on the line under the dialogs, written in the full screen.
void note(std::string_view text) {
    crt::window(1, 1, 80, 25);
    crt::gotoXY(1, 23);
    crt::clrEol();
    writeCentred(text, 40, 23);
}

// Reads a number in a one-line window, asking again until the entry is a number in
// the range; after a wrong entry a note says the range.
int32_t readNumber(int left, int right, int row, Range range) {
    for (;;) {
        crt::window(left, row, right, row);
        crt::clrScr();
        auto n = typedNumber(crt::readLine());
        if (n && *n >= range.min && *n <= range.max) return *n;
        note("Zadejte cele cislo od " + std::to_string(range.min) + " do " + std::to_string(range.max));
    }
}

// Unlike readNumber this takes the first line typed, an empty one included, and likewise leaves
// its window set.
std::string readName(int left, int right, int row) {
    crt::window(left, row, right, row);
    return crt::readLine();
}

void label(int x, int y, std::string_view text) {
    crt::gotoXY(x, y);
    crt::write(text);
}

// The frame-delay dialog's state: frames per second (1..18), or seconds per frame
// (1..255) when that is not 0. + and - step from 18 frames a second down to 1 and on
// to 1, 2, ... 255 seconds a frame; digits type the value shown.
struct FrameDelay {
    int framesPerSecond = 18;
    int secondsPerFrame = 0;
    int typed = 0;  // the value of the digits typed since the last + or -

    void press(char key) {
        if (key >= '0' && key <= '9') {
            type(key - '0');
            return;
        }
        typed = 0;
        if (key == '+') faster();
        if (key == '-') slower();
    }

private:
    // A digit that would make the value pass its largest starts a new one.
    void type(int digit) {
        int largest = secondsPerFrame == 0 ? 18 : 255;
        typed = typed * 10 + digit;
        if (typed > largest) typed = digit;
        if (typed > 0) (secondsPerFrame == 0 ? framesPerSecond : secondsPerFrame) = typed;
    }
    void faster() {
        if (secondsPerFrame == 0) {
            if (framesPerSecond < 18) ++framesPerSecond;
        } else if (--secondsPerFrame == 0) {
            framesPerSecond = 1;
        }
    }
    void slower() {
        if (secondsPerFrame == 0) {
            if (framesPerSecond > 0 && --framesPerSecond == 0) secondsPerFrame = 1;
        } else if (secondsPerFrame < 255) {
            ++secondsPerFrame;
        }
    }
};

class Creator {
public:
    Creator(pc::TextFile& script, std::string directory) : script_(script), directory_(std::move(directory)) {}

    void keyword(ScriptCommandKind kind) { line(formats::scriptKeyword(kind)); }
    // A command's lines go to the script together when its dialog is done: a record
    // is appended whole or not at all.
    void line(std::string_view text) {
        record_ += text;
        record_ += "\r\n";
    }
    // Clearing the record keeps a command from being written again with the next one. After a key
    // that is no command the record is empty, so the script gains nothing.
    void commit() {
        script_.write(record_);
        record_.clear();
        script_.flush();
    }

    void loadPicture() {
        openDialog(ScriptCommandKind::LoadPicture, "Zadej parametry obrazku:", 25, 10, 55, 14);
        crt::window(26, 11, 54, 13);
        label(1, 1, " NAZEV:");
        label(1, 2, " Poz.X:");
        label(1, 3, " Poz.Y:");
        enterFileName(readName(34, 53, 11), "obr");
        for (int row : {12, 13}) enter(formats::coordinateText(readNumber(34, 53, row, kPosition)));
        closeDialog();
    }

    void setDelay() {
        crt::clrScr();
        FrameDelay delay;
        writeCentred("Nastav dobu trvani snimku:", 40, 7);
        keyword(ScriptCommandKind::SetDelay);
        drawFrame(30, 10, 50, 13);
        writeCentred("Klavesy + a - nebo cislo, Enter potvrdi", 40, 15);
        for (;;) {
            if (delay.secondsPerFrame == 0) {
                writeCentred("snimku/s", 40, 11);
                label(39, 12, std::to_string(delay.framesPerSecond));
            } else {
                writeCentred("sekund/snimek:", 40, 11);
                label(39, 12, std::to_string(delay.secondsPerFrame));
            }
            char key = waitMenuKey();
            crt::window(31, 11, 49, 12);
            crt::clrScr();
            fullScreen();
            if (key == '\r') break;
            delay.press(key);
        }
        line(std::to_string(delay.framesPerSecond));
        line(std::to_string(delay.secondsPerFrame));
        crt::clrScr();
    }

    void loadPalette() {
        openDialog(ScriptCommandKind::LoadPalette, "Udej jmeno souboru s paletou:", 30, 10, 50, 12);
        std::string name = formats::withDefaultExtension(readName(31, 49, 11), "ssp");
        line(name);
        closeDialog();
        warnWhenMissing(name);
    }

    // These commands take no values, so the record is the keyword alone and a short tone is the
    // answer to the key. The tone sounds until noSound, hence the delay between the two calls.
    void beepCommand(ScriptCommandKind kind, uint16_t hz) {
        keyword(kind);
        crt::sound(hz);
        crt::delay(11);
        crt::noSound();
    }

    void numberDialog(ScriptCommandKind kind, std::string_view title) {
        openDialog(kind, title, 35, 10, 45, 12);
        line(formats::byteText(readNumber(36, 44, 11, kByte)));
        closeDialog();
    }

    void colorPalette() {
        openDialog(ScriptCommandKind::ColorPalette, "Zadej procentualni zmenu palety:", 30, 10, 50, 14);
        crt::window(32, 11, 49, 13);
        label(1, 1, "R[%]:");
        label(1, 2, "G[%]:");
        label(1, 3, "B[%]:");
        for (int row : {11, 12, 13}) enter(formats::byteText(readNumber(38, 47, row, kByte)));
        closeDialog();
    }

    void loadSound() {
        openDialog(ScriptCommandKind::LoadSound, "Zadejte nazev a pozici zvuku:", 28, 10, 52, 13);
        crt::window(30, 11, 51, 12);
        label(1, 1, "Soubor:");
        label(1, 2, "Pozice:");
        enterFileName(readName(38, 50, 11), "wav");
        enter(formats::byteText(readNumber(38, 50, 12, kByte)));
        closeDialog();
    }

private:
    // The command's keyword, then its dialog: a cleared screen, the title and the frame.
    void openDialog(ScriptCommandKind kind, std::string_view title, int x1, int y1, int x2, int y2) {
        // Title and frame are placed in screen positions, so the full window must be in force
        // here; the previous dialog's closing provides it.
        keyword(kind);
        crt::clrScr();
        writeCentred(title, 40, 7);
        drawFrame(x1, y1, x2, y2);
    }

    // A typed value: a line of the script, and written where it was entered.
    void enter(const std::string& value) {
        line(value);
        crt::write(value);
    }

    // A typed file name with its default extension: a line of the script, written
    // where it was entered; a file that is not there (yet) is told once the dialog
    // is closed.
    void enterFileName(const std::string& typed, std::string_view extension) {
        std::string name = formats::withDefaultExtension(typed, extension);
        enter(name);
        missing_ = name;
    }

    void closeDialog() {
        fullScreen();
        crt::clrScr();
        if (!missing_.empty()) warnWhenMissing(std::exchange(missing_, {}));
    }

    // The files are looked for where the player looks: the picture directory.
    void warnWhenMissing(const std::string& name) {
        std::string path = directory_ + "\\" + name;
        if (!pc::dos::fileExists(path)) note("Pozor: soubor " + path + " zatim neexistuje");
    }

    pc::TextFile& script_;
    std::string directory_;
    std::string record_;
    std::string missing_;
};

// An entry's index is its digit and its row offset in drawMenu, so the order must match the cases
// in run.
constexpr std::string_view kMenuItems[] = {
    "0 > KONEC A ULOZIT", "1 > VLOZ OBRAZEK",   "2 > NASTAV SPOZDENI", "3 > ZMEN PALETU",
    "4 > ZOBRAZ SNIMEK",  "5 > VYMAZ OBRAZOVKU", "6 > PRUHLEDNA BARVA", "7 > BARVENI PALETY",
    "8 > NACTENI ZVUKU",  "9 > PREHRANI ZVUKU",
};

// The frame spans rows 10 to 21, which leaves rows 11 to 20 for the ten items.
void drawMenu() {
    writeCentred("MENU Video tvorice:", 40, 7);
    drawFrame(29, 10, 51, 21);
    for (int i = 0; i < 10; ++i) label(31, 11 + i, kMenuItems[i]);
}

}  // namespace

// Without a backslash the whole text is the last component, so D:PICS keeps its drive and gives
// D:PICS.ssv.
std::string scriptNameFor(std::string_view pictureDirectory) {
    size_t slash = pictureDirectory.rfind('\\');
    std::string_view last = slash == std::string_view::npos ? pictureDirectory : pictureDirectory.substr(slash + 1);
    return std::string(last) + ".ssv";
}

// Cuts out the first word and parses it whole: "300 and more" gives 300, but "12abc" is refused
// rather than read as 12. A blank line has no word and gives no number, which makes readNumber ask
// again.
std::optional<int32_t> typedNumber(std::string_view line) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return std::nullopt;
    size_t end = line.find_first_of(" \t", start);
    return formats::parseDecimal(line.substr(start, end == std::string_view::npos ? end : end - start));
}

void run() {
    std::string directory = pc::dos::paramStr(1);
    if (directory.empty()) {
        pc::dos::writeConsoleLine("Musite zadat jako priponu adresar s obrazky pro video soubor !!!");
        return;
    }
    std::string current = pc::dos::currentDirectory();
    if (!pc::dos::changeDirectory(directory)) {
        pc::dos::writeConsoleLine("Adresar s obrazky musi existovat !!!");
        return;
    }
    pc::dos::changeDirectory(current);

    // The script replaces the old one whole when the author ends; when the input ends
    // first, the old one stays as it was.
    std::string scriptName = scriptNameFor(directory);
    pc::TextFile script;
    if (!script.beginSave(scriptName)) {
        pc::dos::writeConsoleLine("Chyba! Nelze zapisovat na disk !!!");
        return;
    }
    script.writeLine(directory);
    script.flush();
    crt::clrScr();

    Creator creator(script, directory);
    for (;;) {
        drawMenu();
        char key = waitMenuKey();
        switch (key) {
        case '0': break;
        case '1': creator.loadPicture(); break;
        case '2': creator.setDelay(); break;
        case '3': creator.loadPalette(); break;
        case '4': creator.beepCommand(ScriptCommandKind::ShowPictures, 999); break;
        case '5': creator.beepCommand(ScriptCommandKind::ClearPicture, 111); break;
        case '6': creator.numberDialog(ScriptCommandKind::ChangeColor, "Napiste pruhlednou barvu:"); break;
        case '7': creator.colorPalette(); break;
        case '8': creator.loadSound(); break;
        case '9': creator.numberDialog(ScriptCommandKind::PlaySound, "Vlozte cislo zvuku pro prehrani:"); break;
        default: break;
        }
        creator.commit();
        if (key == '0') break;
    }
    const bool saved = script.commit();
    crt::clrScr();
    crt::textMode();  // the console lines stay in a terminal after the end
    if (saved) pc::dos::writeConsoleLine("Skript ulozen do souboru " + scriptName);
    else pc::dos::writeConsoleLine("Chyba! Nelze zapisovat na disk !!!");
}

}  // namespace ssvmaker
