// OPL2 instrument banks for the General MIDI programs: the DMX "#OPL_II#" lump
// (GENMIDI), Creative's IBK (128 instruments) and SBI (one instrument, then used for
// every program).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "formats/cmf.h"

namespace midi {

struct BankInstrument {
    formats::CmfInstrument fm;
    int noteOffset = 0;  // semitones added to every note played with it
};

struct OplBank {
    std::array<BankInstrument, 128> programs;
};

std::optional<OplBank> readGenmidi(std::span<const uint8_t> bytes);
std::optional<OplBank> readIbk(std::span<const uint8_t> bytes);
std::optional<OplBank> readSbi(std::span<const uint8_t> bytes);
// Any of the three by its signature; nullopt with `error` saying why.
std::optional<OplBank> readBank(std::span<const uint8_t> bytes, std::string& error);

// The General MIDI bank built in: the GENMIDI lump of the free Freedoom project.
const OplBank& defaultBank();

}  // namespace midi
