#include "platform/host/program_info.h"
#include "platform/machine/machine.h"
#include "tools/pal2ssp/pal2ssp.h"

namespace {

constexpr pc::ProgramInfo kInfo{"pal2ssp", "PC_DRIVE_C", R"(Usage: pal2ssp
       pal2ssp --help | --version

Converts every *.PAL palette text file of the current folder to an SSP palette of
the same base name (MENU.PAL gives MENU.ssp; an existing one is overwritten). A
PAL file holds one colour a line, "red green blue" as decimal numbers 0..255
separated by single spaces, lines ended by CR LF or LF; the JASC-PAL header of
paint programs ("JASC-PAL", "0100", the count) is recognised and skipped. Each
value is written as one byte. Nothing is printed.

Folder:  the current folder (drive C:, PC_DRIVE_C)
Reads:   *.PAL (ordinary files, any letter case)
Writes:  NAME.ssp for each NAME.PAL

Exit codes:
  0    the palettes were converted, or there was none
  1    a machine variable was not understood
  100  a file could not be read
  101  a file could not be written
)"};

}  // namespace

int main(int argc, char** argv) {
    if (pc::answerInfoRequest(argc, argv, kInfo)) return 0;
    return pc::runProgram(argc, argv, [] { pal2ssp::convertAllPalettes(); });
}
