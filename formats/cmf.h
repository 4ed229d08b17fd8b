// CMF music files: a little-endian header, a block of 16-byte FM instruments and a
// music block of MIDI events, each after a variable-length delta time in clock ticks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace formats {

inline constexpr uint32_t kCmfHeaderSize = 0x28;
inline constexpr uint32_t kCmfInstrumentSize = 16;

struct CmfHeader {
    uint16_t version = 0x0110;
    uint16_t instrumentOffset = 0;            // 0x06, from the start of the file
    uint16_t musicOffset = 0;                 // 0x08
    uint16_t ticksPerQuarter = 0;             // 0x0A
    uint16_t ticksPerSecond = 0;              // 0x0C, the driver's clock rate
    uint16_t titleOffset = 0;                 // 0x0E, 0 = none
    uint16_t composerOffset = 0;              // 0x10
    uint16_t remarksOffset = 0;               // 0x12
    std::array<uint8_t, 16> channelsInUse{};  // 0x14
    uint16_t instrumentCount = 0;             // 0x24
    uint16_t basicTempo = 0;                  // 0x26
    bool operator==(const CmfHeader&) const = default;
};

// Whether the file starts with "CTMF".
bool hasCmfSignature(std::span<const uint8_t> file);
// nullopt without the signature or when the file is shorter than the header.
std::optional<CmfHeader> decodeCmfHeader(std::span<const uint8_t> file);

// Register values of one FM voice, in the file's order.
struct CmfInstrument {
    uint8_t modulatorCharacteristic = 0;  // register 20h: AM, vibrato, sustain, KSR, multiple
    uint8_t carrierCharacteristic = 0;    // 23h
    uint8_t modulatorLevel = 0;           // 40h: key scaling, output level
    uint8_t carrierLevel = 0;             // 43h
    uint8_t modulatorAttackDecay = 0;     // 60h
    uint8_t carrierAttackDecay = 0;       // 63h
    uint8_t modulatorSustainRelease = 0;  // 80h
    uint8_t carrierSustainRelease = 0;    // 83h
    uint8_t modulatorWave = 0;            // E0h
    uint8_t carrierWave = 0;              // E3h
    uint8_t feedbackConnection = 0;       // C0h
    bool operator==(const CmfInstrument&) const = default;
};

// The instrument block; nullopt when it lies beyond the file.
std::optional<std::vector<CmfInstrument>> decodeCmfInstruments(std::span<const uint8_t> file, const CmfHeader& header);

// One event of the music block: a channel message (status byte and its data), or a
// meta event (FFh, type, length, data) such as the end of the track FF 2F 00.
struct CmfEvent {
    uint32_t delta = 0;  // clock ticks after the previous event
    std::vector<uint8_t> bytes;
    bool operator==(const CmfEvent&) const = default;
};

struct CmfSong {
    uint16_t version = 0x0110;  // 0x0101 is 1.1 as other players read it
    uint16_t ticksPerQuarter = 96;
    uint16_t ticksPerSecond = 96;
    uint16_t basicTempo = 0;
    std::vector<CmfInstrument> instruments;
    std::vector<CmfEvent> events;  // the end of the track is added when missing
    // A status byte like the one before is left out (not after a meta event).
    bool runningStatus = false;
};

// A file of `version`: header, instruments right after it, then the music block
// with full status bytes or running status. The channels in use are those the events address.
std::vector<uint8_t> encodeCmf(const CmfSong& song);

// The music block's events up to and including the end of the track (running status
// expanded); nullopt when the block is malformed or runs past the file.
std::optional<std::vector<CmfEvent>> decodeCmfEvents(std::span<const uint8_t> file, const CmfHeader& header);

void appendVariableLength(std::vector<uint8_t>& out, uint32_t value);

}  // namespace formats
