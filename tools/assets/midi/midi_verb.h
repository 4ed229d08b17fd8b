// `korvanda-assets midi SONG.mid [-o SONG.cmf] [--bank FILE]`.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "tools/assets/midi/midi_to_cmf.h"

namespace midi {

// The arguments after the verb's name. Exit codes: 0 converted, 1 the input or the
// bank could not be used, 2 a usage error, 3 the output could not be written.
int runMidiVerb(std::span<const std::string> args);
extern const std::string_view kMidiHelp;

// The lines the verb prints about a conversion.
std::string conversionReport(const std::string& name, const Conversion& c);

}  // namespace midi
