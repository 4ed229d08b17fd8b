/*
 * Answers --help and --version, or else runs the palette conversion inside the emulated DOS
 * machine. The conversion reports only whether a palette was refused, and that becomes exit code
 * 1.
 */
#include "platform/dos/dos.h"
#include "platform/host/program_info.h"
#include "platform/machine/machine.h"
#include "tools/pal2ssp/pal2ssp.h"

namespace {

constexpr pc::ProgramInfo kInfo{"pal2ssp", "PC_DRIVE_C", R"(Usage: pal2ssp
       pal2ssp --help | --version

Converts every *.PAL palette file of the current folder to an SSP palette of the
same base name (MENU.PAL gives MENU.ssp; an existing one is overwritten). A PAL
text holds one colour a line: three whole numbers 0..255 (red, green, blue)
separated by spaces or tabs, lines ended by CR LF or LF. The palettes of paint
programs are known by their first bytes, whatever their extension: JASC-PAL
("JASC-PAL", "0100", the count), GIMP ("GIMP Palette") and RIFF ("RIFF" ...
"PAL "). Each value is written as one byte. A file with any other line, no colour
or more than 256 colours is refused with one line on standard error
("pal2ssp: NAME: line N: why"), and no SSP is written for it; the others are
converted.

Folder:  the current folder (drive C:, PC_DRIVE_C)
Reads:   *.PAL (ordinary files, any letter case)
Writes:  NAME.ssp for each NAME.PAL

Exit codes:
  0    the palettes were converted, or there was none
  1    a palette was refused, or a machine variable was not understood
  100  a file could not be read
  101  a file could not be written
)"};

}  // namespace

int main(int argc, char** argv) {
    // Answered before runProgram, so help needs neither a working machine nor a valid drive C.
    if (pc::answerInfoRequest(argc, argv, kInfo)) return 0;
    return pc::runProgram(argc, argv, [] {
        // A false result means at least one refusal. A file that was merely skipped does not make
        // it false, so skipping alone does not lead to code 1 here.
        if (!pal2ssp::convertAllPalettes()) pc::dos::terminate(1);
    });
}
