/*
 * The entry point of korvanda-assets, which picks a verb by its first argument and passes it the
 * rest. One table, kVerbs, serves both the lookup in main and the list of verbs in the help, so a
 * new row shows up in both. main first answers requests about the program, then those about the
 * verb's help, and only then runs the verb, whose result becomes the exit code. runPreview is the
 * adapter that fits the virtual PC's start and exit code to the form of the other verbs.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/program_info.h"
#include "platform/machine/machine.h"
#include "tools/assets/command_line.h"
#include "tools/assets/midi/midi_verb.h"
#include "tools/assets/preview/preview.h"
#include "tools/assets/preview/preview_verb.h"
#include "tools/assets/verbs.h"

namespace {

// The one verb that needs the virtual PC: the player runs on it as a program does.
int runPreview(std::span<const std::string> args) {
    int code = assets::kExitDone;
    // An empty result means there is nothing to play, and code already holds the exit code to pass
    // on, be it good or bad.
    auto run = preview::previewRun(args, code);
    if (!run) return code;
    std::string input = preview::makeWaitingInput();
    if (input.empty()) {
        std::fprintf(stderr, "korvanda-assets preview: no temporary file for the run's input\n");
        return assets::kExitRefused;
    }
    // The virtual PC expects the argv of a program: writable strings and a null pointer at the
    // end. The name is therefore an array and not a literal.
    char name[] = "korvanda-assets";
    char* argv[] = {name, nullptr};
    {
        // Must live across the whole run; the braces end it right after the player returns, before
        // the input file is removed.
        preview::SettingsKept kept(run->folder);
        code = pc::runProgram(1, argv, [&] { playPreview(run->script); }, preview::previewVariables(*run, input));
    }
    std::remove(input.c_str());
    // The player's own codes are folded into two, so that a code such as 2 from it is not taken
    // for a command line error.
    return code == 0 ? assets::kExitDone : assets::kExitRefused;
}

// One row a verb: name, summary, function, help.
const assets::Verb kVerbs[] = {
    {"export", "OBR pictures to indexed PNG", assets::runExport, assets::kExportHelp},
    {"import", "PNG pictures to OBR", assets::runImport, assets::kImportHelp},
    {"palette", "a palette from one format to another (SSP, GPL, JASC-PAL, ACT, PNG)", assets::runPalette,
     assets::kPaletteHelp},
    {"texts", "texty.def to an editable UTF-8 text file and back", assets::runTexts, assets::kTextsHelp},
    {"sheet", "every OBR of a folder in one PNG, each with its name", assets::runSheet, assets::kSheetHelp},
    {"midi", "a standard MIDI file to CMF music for the FM driver", midi::runMidiVerb, midi::kMidiHelp},
    {"preview", "a video script played headless and recorded as a video", runPreview, preview::kPreviewHelp},
};

// Ends right after the "Verbs:" line, because programHelp appends the rows of the table there. The
// tail begins with a line break, which makes the blank line after the last row.
constexpr std::string_view kHelpHead = R"(Usage: korvanda-assets VERB [OPTION]... FILE...
       korvanda-assets VERB --help
       korvanda-assets --help | --version

Makes and takes apart the content of the front end on the host, without the virtual
PC: pictures, palettes and texts between the front end's formats (OBR, SSP,
texty.def) and those of today's paint programs and editors; CMF music from MIDI
files. Only preview starts the virtual PC, to play a video script and record it.

Verbs:
)";

constexpr std::string_view kHelpTail = R"(
Every verb reads the files named and writes only the outputs it is told to: -o FILE
for one input, -o FOLDER for several (made when missing), otherwise beside each
input. An output is written to a temporary file and renamed over the old one when
complete; a symbolic link in its place is not written through.

An input that cannot be done is refused with one line on standard error,
"korvanda-assets: NAME: why", and the others are done.

Exit codes:
  0    every input was done
  1    an input was refused or could not be read; the others were done
  2    the command line was not understood; nothing was done
  3    an output could not be written (an old file of that name is left whole)
)";

std::string programHelp() {
    std::string help(kHelpHead);
    for (const assets::Verb& verb : kVerbs) {
        std::string line = "  " + std::string(verb.name);
        // Summaries start in column 12, with at least two spaces before them: "import" fills 8
        // characters and is padded to 12, while a name of 9 letters would take 13.
        line.resize(std::max<size_t>(line.size() + 2, 12), ' ');
        help += line + std::string(verb.summary) + "\n";
    }
    return help += kHelpTail;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string help = programHelp();
    // Comes before the count of arguments is checked and before a verb is looked up, so --help and
    // --version are not taken for verb names.
    if (pc::answerInfoRequest(argc, argv, {assets::kProgramName, help})) return 0;
    if (argc < 2) {
        std::fputs("Usage: korvanda-assets VERB [OPTION]... FILE...  (korvanda-assets --help lists the verbs)\n",
                   stderr);
        return assets::kExitUsage;
    }
    const std::string name = argv[1];
    // With the verb alone this range is empty; argc is at least 2 here.
    const std::vector<std::string> args(argv + 2, argv + argc);
    for (const assets::Verb& verb : kVerbs) {
        if (verb.name != name) continue;
        // A request for help wins over running the verb, so it works without any input named.
        if (auto answered = assets::answerHelp(args, verb.help)) return *answered;
        return verb.run(args);
    }
    std::fprintf(stderr, "korvanda-assets: no verb \"%s\" (korvanda-assets --help lists the verbs)\n", name.c_str());
    return assets::kExitUsage;
}
