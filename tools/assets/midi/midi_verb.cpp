/*
 * Carries out one command-line conversion and turns its outcome into an exit code. Arguments are
 * parsed first, then the bank is loaded, then the song, so a bad bank is reported before the song
 * is opened. The song goes from file bytes to parsed events to a conversion to CMF bytes, and a
 * stage that fails ends the run with its reason on stderr. The output is written only once the
 * encoded size has been checked, and the report is printed only after that write succeeds.
 */
#include "tools/assets/midi/midi_verb.h"

#include "tools/assets/command_line.h"
#include "tools/assets/files.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>

namespace midi {

// The figures are typed by hand and must follow the constants: a tick is 5399 / 1,193,180 s, about
// 4.52 ms, and half of that is the 2.3 ms given here.
const std::string_view kMidiHelp = R"(Usage: korvanda-assets midi SONG.mid [-o SONG.cmf] [--bank FILE]

Converts a standard MIDI file (type 0 or 1) to CMF music for the front end's FM
driver (the menus play hlmenu.cmf, a video script the CMF of its own name).
Without -o the output is SONG.cmf beside the input; an existing file is replaced.

  -o FILE      the CMF file to write
  --bank FILE  the instruments of the 128 programs: a Creative IBK bank, an SBI
               instrument (then used for every program) or a GENMIDI lump;
               default: the General MIDI bank of the Freedoom project

Timing: every tempo change is followed over absolute time, on the driver's clock
of 221 ticks a second (the timer's divisor 5399), so no note lies more than half
a tick (2.3 ms) from its time however long the song. Velocity, channel volume (7) and expression (11) become the
loudness of each note, in up to 16 steps (copies of the instrument at that
level); pitch bends become the driver's transposition, at most 127/128 of a
semitone either way; the sustain pedal (64) holds note-offs back; all notes off
(120, 123..127), reset controllers (121) and the pitch bend range (RPN 0) are
followed. The driver plays 9 notes at once, or 6 and the rhythm section (bass
drum, snare, tom, cymbal, hi-hat) when the song uses General MIDI percussion
(channel 10). When more notes would sound, the oldest note held only by the
sustain pedal gives way, else the oldest note; their count is printed. What the
driver cannot play is left out with one line per kind and its count.

Exit codes:
  0    converted
  1    the MIDI file or the bank could not be read or used
  2    the command line was not understood
  3    the output could not be written (an old file of that name is left whole)
)";

// The line on notes that gave way appears even for a count of zero, while a left-out line needs an
// entry in the map.
std::string conversionReport(const std::string& name, const Conversion& c) {
    std::string r = name + ": " + std::to_string(c.notes) + " notes on " +
                    (c.rhythmMode ? "6 melodic voices and the rhythm section" : "9 melodic voices") + ", " +
                    std::to_string(c.song.instruments.size()) + " instruments in " + std::to_string(c.velocityLevels) +
                    " loudness steps\n";
    r += name;
    r += ": " + std::to_string(c.notesGaveWay) + " notes gave way to newer ones when every voice sounded\n";
    // The map is sorted by its text keys, so the kinds come out in the same order on every run.
    for (const auto& [kind, count] : c.dropped) {
        r += name;
        r += ": left out: " + std::to_string(count) + " ";
        r += kind;
        r += "\n";
    }
    return r;
}

int runMidiVerb(std::span<const std::string> args) {
    static constexpr assets::OptionSpec kOptions[] = {{"-o", true}, {"--bank", true}};
    auto parsed = assets::parseArguments("midi", args, kOptions);
    if (!parsed) return assets::kExitUsage;
    if (parsed->operands.size() != 1)
        return assets::usageError("midi", parsed->operands.empty() ? "no MIDI file named" : "one MIDI file at a time");
    std::string input = parsed->operands[0];
    std::string output = parsed->value("-o").value_or("");
    std::string bankPath = parsed->value("--bank").value_or("");
    // Only the last extension is replaced: song.v2.mid becomes song.v2.cmf, and a name without one
    // gains .cmf.
    if (output.empty()) output = std::filesystem::path(input).replace_extension(".cmf").string();

    auto fail = [](const std::string& name, const std::string& why) {
        std::fprintf(stderr, "korvanda-assets midi: %s: %s\n", name.c_str(), why.c_str());
        return int(assets::kExitRefused);
    };
    OplBank userBank;
    // Points at the built-in bank or at the local userBank, which lives until the conversion is
    // over.
    const OplBank* bank = &defaultBank();
    if (!bankPath.empty()) {
        std::string error;
        auto bytes = assets::readInput(bankPath, error);
        // If reading fails, readBank is skipped and error still holds the reason from readInput.
        std::optional<OplBank> b = bytes ? readBank(*bytes, error) : std::nullopt;
        if (!b) return fail(bankPath, error);
        userBank = *b;
        bank = &userBank;
    }
    std::string error;
    auto bytes = assets::readInput(input, error);
    if (!bytes) return fail(input, error);
    std::optional<MidiFile> file = readMidiFile(*bytes, error);
    std::optional<Conversion> c = file ? convertMidi(*file, *bank, error) : std::nullopt;
    if (!c) return fail(input, error);
    std::vector<uint8_t> cmf = formats::encodeCmf(c->song);
    // 65,535 bytes pass and 65,536 are refused, before an existing output file is touched.
    if (cmf.size() > 0xFFFF) {
        // The front end holds the whole file in one block of at most 64 KB.
        std::fprintf(stderr,
                     "korvanda-assets midi: %s: the CMF would be %zu bytes, the front end plays at most 65,535\n",
                     input.c_str(), cmf.size());
        return assets::kExitRefused;
    }
    if (!assets::writeOutput(output, cmf, error)) {
        // Called for its message alone; its return value is dropped because a failed write has its
        // own exit code.
        fail(output, error);
        return assets::kExitWriteFailed;
    }
    // fputs, unlike printf, prints a percent sign in the file name as it stands.
    std::fputs(conversionReport(input, *c).c_str(), stdout);
    return assets::kExitDone;
}

}  // namespace midi
