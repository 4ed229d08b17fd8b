/*
 * Entry point of the front end: answers --help and --version, otherwise runs the front end inside
 * the machine set up by runProgram. Before the front end starts, a check of the current folder may
 * print a hint on standard error.
 */
#include <cstdio>
#include <string>

#include "frontend/startup.h"
#include "platform/dos/dos.h"
#include "platform/host/program_info.h"
#include "platform/machine/machine.h"

namespace {

// Started in a folder without the menus' pictures: one line names the folder and where
// the demo data lives; the program then goes on as usual.
void reportMissingData() {
    std::string setup = pc::dos::paramStr(1);
    // Only the first parameter is looked at, and the setup program gets no hint even without the
    // folder.
    if (setup == "/s" || setup == "/S" || pc::dos::directoryExists("GRAFIKA")) return;
    // The DOS path is turned into a host path so that the message names a folder the user can find
    // outside the program.
    std::string folder = pc::dos::hostPath(pc::dos::currentDirectory());
    std::string demo = pc::demoContentFolder();
    // Buffered normal output goes out first, so the hint does not appear ahead of it.
    std::fflush(stdout);
    if (demo.empty())
        std::fprintf(stderr, "frontend: %s has no GRAFIKA folder; start frontend in the folder of its data\n",
                     folder.c_str());
    else
        std::fprintf(stderr, "frontend: %s has no GRAFIKA folder; the demo data lives in %s\n", folder.c_str(),
                     demo.c_str());
}

// The raw string ends at the first closing bracket followed directly by a double quote, so the
// help text must not contain that pair.
constexpr pc::ProgramInfo kInfo{"frontend", "all", R"(Usage: frontend
       frontend /s
       frontend --help | --version

The front end of the KORVANDA driving simulator: start-up checks, the intro
video, the picture menus (mouse, keyboard, joystick; F1 help, F2 sounds, F3
music, F5 screen mode, F10 screenshot), sound effects and FM music. With /s (or
/S) it runs the text-mode setup program instead, which edits every option and
saves them in korvanda.cfg. Start it in the folder of its data, e.g. the demo
content of an install (share/korvanda/demo).

Folder:  the current folder (drive C:, PC_DRIVE_C)
Reads:   GRAFIKA\*.obr, *.obr, *.ssp, texty.def, intro.ssv and its folder,
         ZVUKY\*.wav, hlmenu.cmf
Writes:  korvanda.cfg (the settings), ss00000.bmp... (F10 screenshots)

Exit codes:
  0    normal end (the quit item, or the setup program's KONEC/ULOŽIT)
  1    a machine variable or script line was not understood
  2    not enough memory at start-up
  3    the input (the PC_INPUT script, or standard input in a terminal-less
       run) ended before the program did
  4    a normal end, but korvanda.cfg could not be written (standard error
       names the folder)
  100  a file could not be read
  101  a file could not be written
)"};

}  // namespace

int main(int argc, char** argv) {
    // Answered before runProgram, so the help needs neither the data folder nor a running machine.
    if (pc::answerInfoRequest(argc, argv, kInfo)) return 0;
    return pc::runProgram(argc, argv, [] {
        reportMissingData();
        runFrontend();
    });
}
