/*
 * Starts textdef from the command line: a request for information is answered from kInfo and ends
 * with code 0, and otherwise textdef::run() runs under pc::runProgram, whose result becomes the
 * exit code.
 */
#include "platform/host/program_info.h"
#include "platform/machine/machine.h"
#include "tools/textdef/textdef.h"

namespace {

// The sizes and exit codes in this text are written by hand, so a change to the record (80 + 40 =
// 120 bytes) or to an exit code has to be repeated here.
constexpr pc::ProgramInfo kInfo{"textdef", "PC_INPUT PC_DRIVE_C PC_TEXT", R"(Usage: textdef
       textdef --help | --version

Appends one text to the text definitions file texty.def of the current folder: a
form on the 80 x 25 text screen asks for the long rendering (for 640 x 400, up to
80 characters) and the short one (for 320 x 200, up to 40 characters); Enter ends
each. The two are stored as one 120-byte record, whose position is the text's
number. texty.def is created when it does not exist. At the end it says the
number of the text appended, and when a rendering was cut to its field.
Ctrl+C, SIGTERM and SIGHUP end it at once: nothing is written, and a texty.def
that this run created is removed.

Folder:  the current folder (drive C:, PC_DRIVE_C)
Writes:  texty.def (one record appended)

Exit codes:
  0    the record was appended, or a signal ended it before it was written
  1    texty.def can neither be opened nor created, or a machine variable was
       not understood
  3    the input (standard input or the PC_INPUT script) ended first; nothing
       was written
  100  a file could not be read
  101  a file could not be written
)"};

}  // namespace

int main(int argc, char** argv) {
    // This has to come first: textdef::run() creates a missing texty.def before it asks for
    // anything.
    if (pc::answerInfoRequest(argc, argv, kInfo)) return 0;
    return pc::runProgram(argc, argv, [] { textdef::run(); });
}
