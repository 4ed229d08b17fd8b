#include "tools/textdef/textdef.h"

#include <string>

#include "formats/text_record.h"
#include "platform/dos/dos.h"
#include "platform/runtime/crt.h"
#include "platform/runtime/file.h"

namespace textdef {
namespace {

namespace crt = pc::crt;

constexpr std::string_view kFileName = "texty.def";
// A left-pointing triangle and a full block, right after the last position of a field.
constexpr std::string_view kLimitMark = "\x11\xDB";

void clearRows(int top, int bottom) {
    crt::window(1, top, 80, bottom);
    crt::clrScr();
}

void drawForm() {
    crt::textBackground(crt::Blue);
    clearRows(10, 13);
    clearRows(15, 17);
    crt::window(1, 1, 80, 25);
    crt::gotoXY(28, 10);
    crt::write("Text pro rozliseni 640x400:");
    crt::gotoXY(28, 15);
    crt::write("Text pro rozliseni 320x200:");
    crt::textBackground(crt::Black);
    crt::window(2, 11, 79, 12);
    crt::clrScr();
    crt::window(1, 1, 80, 25);
    crt::gotoXY(4, 12);
    crt::write(kLimitMark);
    crt::window(2, 16, 79, 16);
    crt::clrScr();
    crt::window(1, 1, 80, 25);
    crt::gotoXY(42, 16);
    crt::write(kLimitMark);
}

// Reads a line in the input area, then shows it cut and padded to the field in yellow;
// `cut` tells whether it was longer than the field.
std::string readField(int top, int bottom, uint32_t size, bool& cut) {
    crt::window(2, top, 79, bottom);
    std::string typed = crt::readLine();
    cut = typed.size() > size;
    std::string field = formats::fitTextField(typed, size);
    crt::clrScr();
    crt::textColor(crt::Yellow);
    crt::write(field);
    crt::textColor(crt::White);
    return field;
}

}  // namespace

void run() {
    pc::File file;
    if (!file.reset(kFileName)) {
        // Made only where no file is: one another textdef made at the same time is
        // opened instead.
        const bool made = file.createNew(kFileName);
        // The record is written whole after both lines: when the run ends first, the
        // file made for it goes again, unless another run wrote into it.
        if (made) pc::dos::takeBackFileAtEarlyEnd(kFileName);
        if (!file.reset(kFileName)) {
            if (made) pc::dos::fatalIoError(5, kFileName);
            pc::dos::writeConsoleLine("Nelze zapisovat na disk!");
            pc::dos::terminate(1);
        }
    }
    crt::clrScr();

    drawForm();
    crt::textColor(crt::White);
    bool longCut = false, shortCut = false;
    std::string longText = readField(11, 12, formats::kLongTextSize, longCut);
    std::string shortText = readField(16, 16, formats::kShortTextSize, shortCut);

    auto record = formats::buildTextRecord(longText, shortText);
    const uint32_t before = file.appendWhole(record.data(), uint32_t(record.size()));
    pc::dos::keepFile(kFileName);

    crt::window(1, 1, 80, 25);
    crt::delay(333);
    crt::textColor(crt::LightGray);
    crt::clrScr();
    crt::textMode();  // the console lines stay in a terminal after the end
    if (before % formats::kTextRecordSize == 0)
        pc::dos::writeConsoleLine("Text cislo " + std::to_string(before / formats::kTextRecordSize) + " pridan do " +
                                  std::string(kFileName));
    else
        pc::dos::writeConsoleLine("Text pridan do " + std::string(kFileName) + " od bajtu " + std::to_string(before) +
                                  "; delka souboru neni nasobkem 120 bajtu");
    if (longCut) pc::dos::writeConsoleLine("Text pro 640x400 zkracen na 80 znaku");
    if (shortCut) pc::dos::writeConsoleLine("Text pro 320x200 zkracen na 40 znaku");
}

}  // namespace textdef
