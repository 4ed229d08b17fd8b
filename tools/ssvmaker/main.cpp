/*
 * Answers an information request with exit code 0 before anything else starts; otherwise hands the
 * menu loop of ssvmaker::run to pc::runProgram, whose result becomes the exit code.
 */
#include "platform/host/program_info.h"
#include "platform/machine/machine.h"
#include "tools/ssvmaker/ssvmaker.h"

namespace {

// The number ranges and menu keys repeat kPosition, kByte and kMenuItems of ssvmaker.cpp by hand,
// so a change there has to be made here too. In the raw string backslashes stand single, as in
// C:\VIDEO\INTRO.
constexpr pc::ProgramInfo kInfo{"ssvmaker", "PC_INPUT PC_DRIVE_C PC_TEXT PC_AUDIO", R"(Usage: ssvmaker FOLDER
       ssvmaker --help | --version

Builds an SSV video script command by command on the 80 x 25 text screen. FOLDER
is the video's picture folder (it must exist); the script is written to the
current folder, named after FOLDER's last part (C:\VIDEO\INTRO gives INTRO.ssv,
an existing one is overwritten), with FOLDER as its first line. The menu keys 1
to 9 add a command (picture, delay, palette, show, clear, transparent colour,
palette colouring, load sound, play sound) and ask for its values; 0 ends and
says which file was written. A number outside its field (positions -32768 to
32767, the others 0 to 255) is asked for again with the range shown; a picture,
palette or sound not in FOLDER is taken with a note. The delay takes + and -, or
digits for the value shown, and Enter. Ctrl+C, SIGTERM and SIGHUP end it at
once, the script put back as before the run.

Folder:  the current folder (drive C:, PC_DRIVE_C)
Writes:  NAME.ssv

Exit codes:
  0    the script was written, or a message said why not, or a signal ended it
  1    a machine variable was not understood
  3    the input (standard input or the PC_INPUT script) ended before key 0;
       the script is left as it was before the run
  100  a file could not be read
  101  a file could not be written
)"};

}  // namespace

int main(int argc, char** argv) {
    // Comes first because run takes the first argument as the picture folder.
    if (pc::answerInfoRequest(argc, argv, kInfo)) return 0;
    // The lambda passes nothing on: run fetches the folder with paramStr(1) and returns no status,
    // so a missing folder gives only its console line.
    return pc::runProgram(argc, argv, [] { ssvmaker::run(); });
}
