// `korvanda-assets midi SONG.mid [-o SONG.cmf] [--bank FILE]`.
#pragma once

#include <string>

#include "tools/assets/midi/midi_to_cmf.h"

namespace midi {

// argv[0] is the verb's name. Exit codes: 0 converted, 1 the input or the bank could
// not be used, 2 a usage error, 101 the output could not be written.
int runMidiVerb(int argc, char** argv);

// The lines the verb prints about a conversion.
std::string conversionReport(const std::string& name, const Conversion& c);

extern const char* const kMidiHelp;

}  // namespace midi
