#include "platform/dos/dos.h"
#include "platform/host/program_info.h"
#include "platform/machine/machine.h"
#include "tools/pcx2obr/pcx2obr.h"

namespace {

constexpr pc::ProgramInfo kInfo{"pcx2obr", "PC_DRIVE_C", R"(Usage: pcx2obr
       pcx2obr --help | --version

Converts every *.PCX picture of the current folder to an OBR picture of the same
base name (PIC.PCX gives PIC.obr; an existing one is overwritten). The pictures
must be 8 bits per pixel in one plane; their 256-colour palette is loaded into the
colour registers and not stored. A picture is the size of its window (Xmax -
Xmin + 1 by Ymax - Ymin + 1), wherever the window starts. Other pictures, files
too short for a PCX header, windows that end before they begin or whose lines
are shorter than they are wide, and pictures whose data end before they are
filled are skipped with one line on standard error each, and no OBR is written
for them. Pictures whose names differ only in letter case would write one OBR:
none of them is converted, and one line names them. Nothing else is printed.

Folder:  the current folder (drive C:, PC_DRIVE_C)
Reads:   *.PCX (ordinary files, any letter case)
Writes:  NAME.obr for each NAME.PCX

Exit codes:
  0    every picture was converted, or there was none
  1    a picture was skipped, or a machine variable was not understood
  100  a file could not be read
  101  a file could not be written
)"};

}  // namespace

int main(int argc, char** argv) {
    if (pc::answerInfoRequest(argc, argv, kInfo)) return 0;
    return pc::runProgram(argc, argv, [] {
        if (!pcx2obr::convertAllPictures()) pc::dos::terminate(1);
    });
}
