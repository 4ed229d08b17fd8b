#include "tools/assets/midi/opl_bank.h"

#include <cstring>

namespace midi {
namespace {

#include "genmidi_lump.inc"  // kGenmidiLump, taken from the Freedoom WAD at build time

constexpr size_t kGenmidiCount = 175;  // 128 programs, then 47 percussion sounds
constexpr size_t kGenmidiRecord = 36;

// Creative's 16-byte record (SBI, IBK) holds the registers in the order of a CMF
// instrument.
formats::CmfInstrument creativeRecord(const uint8_t* p) {
    return {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10]};
}

bool starts(std::span<const uint8_t> bytes, const char* signature, size_t length) {
    return bytes.size() >= length && std::memcmp(bytes.data(), signature, length) == 0;
}

}  // namespace

std::optional<OplBank> readGenmidi(std::span<const uint8_t> bytes) {
    if (!starts(bytes, "#OPL_II#", 8) || bytes.size() < 8 + kGenmidiCount * kGenmidiRecord) return std::nullopt;
    OplBank bank;
    for (size_t i = 0; i < bank.programs.size(); ++i) {
        // Flags, fine tuning, fixed note, then the first voice: modulator (20h, 60h,
        // 80h, E0h, key scaling, level), feedback, carrier, a spare byte, the note offset.
        const uint8_t* v = bytes.data() + 8 + i * kGenmidiRecord + 4;
        const uint8_t* m = v;
        const uint8_t* c = v + 7;
        BankInstrument& b = bank.programs[i];
        b.fm = {m[0], c[0], uint8_t(m[4] | m[5]), uint8_t(c[4] | c[5]), m[1], c[1], m[2], c[2], m[3], c[3], v[6]};
        b.noteOffset = int16_t(uint16_t(v[14] | v[15] << 8));
    }
    return bank;
}

std::optional<OplBank> readIbk(std::span<const uint8_t> bytes) {
    if (!starts(bytes, "IBK\x1A", 4) || bytes.size() < 4 + 128 * 16) return std::nullopt;
    OplBank bank;
    for (size_t i = 0; i < bank.programs.size(); ++i) bank.programs[i].fm = creativeRecord(bytes.data() + 4 + i * 16);
    return bank;
}

std::optional<OplBank> readSbi(std::span<const uint8_t> bytes) {
    if (!starts(bytes, "SBI\x1A", 4) || bytes.size() < 4 + 32 + 11) return std::nullopt;
    OplBank bank;
    for (auto& p : bank.programs) p.fm = creativeRecord(bytes.data() + 36);
    return bank;
}

std::optional<OplBank> readBank(std::span<const uint8_t> bytes, std::string& error) {
    struct Kind {
        const char* signature;
        size_t length;
        std::optional<OplBank> (*read)(std::span<const uint8_t>);
        const char* name;
    };
    static const Kind kinds[] = {{"#OPL_II#", 8, readGenmidi, "GENMIDI bank"},
                                 {"IBK\x1A", 4, readIbk, "IBK bank"},
                                 {"SBI\x1A", 4, readSbi, "SBI instrument"}};
    for (const Kind& k : kinds) {
        if (!starts(bytes, k.signature, k.length)) continue;
        auto bank = k.read(bytes);
        if (!bank) error = std::string("the ") + k.name + " is cut short";
        return bank;
    }
    error = "not an instrument bank (IBK, SBI or GENMIDI)";
    return std::nullopt;
}

const OplBank& defaultBank() {
    static const OplBank bank = *readGenmidi(std::span<const uint8_t>(kGenmidiLump, sizeof kGenmidiLump));
    return bank;
}

}  // namespace midi
