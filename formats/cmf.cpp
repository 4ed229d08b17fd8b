/*
 * Reads and writes CMF music in memory: a fixed header, an instrument block and a stream of timed
 * MIDI events. Decoding starts with decodeCmfHeader, whose offsets the other two decoders check
 * against the file size before reading through them. encodeCmf goes the other way and derives the
 * offsets, the instrument count and the channel flags from the song. The decoders answer bad bytes
 * with nullopt, while encoding throws std::invalid_argument for a song it cannot represent.
 */
#include "formats/cmf.h"

#include <stdexcept>

#include "formats/midi_events.h"

namespace formats {

namespace {

// Low byte first. There is no bounds check, so the caller must have made sure that at + 1 lies
// inside b.
uint16_t word(std::span<const uint8_t> b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }

void putWord(std::vector<uint8_t>& out, size_t at, uint16_t v) {
    out[at] = uint8_t(v);
    out[at + 1] = uint8_t(v >> 8);
}

bool isEndOfTrack(const CmfEvent& e) { return e.bytes.size() >= 2 && e.bytes[0] == 0xFF && e.bytes[1] == 0x2F; }

}  // namespace

bool hasCmfSignature(std::span<const uint8_t> file) {
    return file.size() >= 4 && file[0] == 'C' && file[1] == 'T' && file[2] == 'M' && file[3] == 'F';
}

std::optional<CmfHeader> decodeCmfHeader(std::span<const uint8_t> file) {
    if (!hasCmfSignature(file) || file.size() < kCmfHeaderSize) return std::nullopt;
    CmfHeader h;
    h.version = word(file, 0x04);
    h.instrumentOffset = word(file, 0x06);
    h.musicOffset = word(file, 0x08);
    h.ticksPerQuarter = word(file, 0x0A);
    h.ticksPerSecond = word(file, 0x0C);
    h.titleOffset = word(file, 0x0E);
    h.composerOffset = word(file, 0x10);
    h.remarksOffset = word(file, 0x12);
    for (size_t i = 0; i < 16; ++i) h.channelsInUse[i] = file[0x14 + i];
    h.instrumentCount = word(file, 0x24);
    h.basicTempo = word(file, 0x26);
    return h;
}

std::optional<std::vector<CmfInstrument>> decodeCmfInstruments(std::span<const uint8_t> file, const CmfHeader& header) {
    // Summed in size_t, because a 16-bit offset and count can reach 65535 + 65535 x 16 = 1114095.
    size_t end = size_t(header.instrumentOffset) + size_t(header.instrumentCount) * kCmfInstrumentSize;
    if (end > file.size()) return std::nullopt;
    std::vector<CmfInstrument> out(header.instrumentCount);
    for (size_t i = 0; i < out.size(); ++i) {
        const uint8_t* p = file.data() + header.instrumentOffset + i * kCmfInstrumentSize;
        out[i] = {p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], p[10]};
    }
    return out;
}

// Splits the value into 7-bit groups, lowest first, then writes them in reverse with the top bit
// set on all but the last. 200 gives the groups 48h and 1, written as 81 48; zero still gives one
// byte. The 28-bit limit keeps the groups within the four entries of the array.
void appendVariableLength(std::vector<uint8_t>& out, uint32_t value) {
    if (value > 0x0FFFFFFF) throw std::invalid_argument("delta time too large for a CMF event");
    uint8_t groups[4];
    int n = 0;
    do {
        groups[n++] = uint8_t(value & 0x7F);
        value >>= 7;
    } while (value);
    while (n-- > 0) out.push_back(uint8_t(groups[n] | (n ? 0x80 : 0)));
}

std::vector<uint8_t> encodeCmf(const CmfSong& song) {
    std::vector<uint8_t> out(kCmfHeaderSize, 0);
    out[0] = 'C';
    out[1] = 'T';
    out[2] = 'M';
    out[3] = 'F';
    size_t musicOffset = kCmfHeaderSize + song.instruments.size() * kCmfInstrumentSize;
    // The header holds this offset in 16 bits: 4093 instruments end at 65528 and fit, 4094 reach
    // 65544.
    if (musicOffset > 0xFFFF) throw std::invalid_argument("too many CMF instruments");
    putWord(out, 0x04, song.version);
    putWord(out, 0x06, uint16_t(kCmfHeaderSize));
    putWord(out, 0x08, uint16_t(musicOffset));
    putWord(out, 0x0A, song.ticksPerQuarter);
    putWord(out, 0x0C, song.ticksPerSecond);
    putWord(out, 0x24, uint16_t(song.instruments.size()));
    putWord(out, 0x26, song.basicTempo);
    for (const auto& e : song.events)
        if (!e.bytes.empty() && e.bytes[0] >= 0x80 && e.bytes[0] < 0xF0) out[0x14 + (e.bytes[0] & 0x0F)] = 1;

    for (const auto& i : song.instruments) {
        // Eleven values initialise sixteen bytes; the language sets the other five to zero.
        const uint8_t bytes[kCmfInstrumentSize] = {i.modulatorCharacteristic, i.carrierCharacteristic,
                                                   i.modulatorLevel,          i.carrierLevel,
                                                   i.modulatorAttackDecay,    i.carrierAttackDecay,
                                                   i.modulatorSustainRelease, i.carrierSustainRelease,
                                                   i.modulatorWave,           i.carrierWave,
                                                   i.feedbackConnection};
        out.insert(out.end(), bytes, bytes + kCmfInstrumentSize);
    }
    bool ended = false;
    uint8_t running = 0;
    for (const auto& e : song.events) {
        if (e.bytes.empty()) throw std::invalid_argument("empty CMF event");
        appendVariableLength(out, e.delta);
        bool channelMessage = e.bytes[0] >= 0x80 && e.bytes[0] < 0xF0;
        bool omit = song.runningStatus && channelMessage && e.bytes[0] == running;
        out.insert(out.end(), e.bytes.begin() + (omit ? 1 : 0), e.bytes.end());
        // Anything but a channel message clears this, so the next channel message carries its
        // status byte again.
        running = channelMessage ? e.bytes[0] : 0;
        if (isEndOfTrack(e)) {
            ended = true;
            break;
        }
    }
    // Delta 0, then FF 2F 00. A song that brings its own end keeps that event's delta, and events
    // behind it are not written.
    if (!ended) out.insert(out.end(), {0x00, 0xFF, 0x2F, 0x00});
    return out;
}

std::optional<std::vector<CmfEvent>> decodeCmfEvents(std::span<const uint8_t> file, const CmfHeader& header) {
    // ByteCursor::copy subtracts the position from the size, so a start beyond the end would wrap
    // around there.
    if (header.musicOffset >= file.size()) return std::nullopt;
    ByteCursor in(file, header.musicOffset);
    std::vector<CmfEvent> events;
    uint8_t runningStatus = 0;
    for (;;) {
        CmfEvent e;
        uint8_t status;
        // The status is only peeked at, because under running status this byte is already the
        // first data byte and must stay for copy below.
        if (!in.variableLength(e.delta) || !in.peek(status)) return std::nullopt;
        if (status & 0x80) {
            in.byte(status);
        } else {
            if (!runningStatus) return std::nullopt;
            status = runningStatus;
        }
        e.bytes.push_back(status);
        if (status == 0xFF) {
            uint8_t type;
            uint32_t length;
            if (!in.byte(type) || !in.variableLength(length)) return std::nullopt;
            e.bytes.push_back(type);
            // The length is stored in its shortest form: 80 00 in the file becomes 00 in the
            // event.
            appendVariableLength(e.bytes, length);
            if (!in.copy(e.bytes, length)) return std::nullopt;
        } else if (status == 0xF0 || status == 0xF7) {
            uint32_t length;
            if (!in.variableLength(length)) return std::nullopt;
            appendVariableLength(e.bytes, length);
            if (!in.copy(e.bytes, length)) return std::nullopt;
        } else if (status >= 0xF0) {
            return std::nullopt;
        } else {
            // Only channel messages set this; FFh, F0h and F7h events leave the earlier status in
            // force.
            runningStatus = status;
            if (!in.copy(e.bytes, uint32_t(channelDataLength(status)))) return std::nullopt;
        }
        bool end = isEndOfTrack(e);
        events.push_back(std::move(e));
        if (end) return events;
    }
}

}  // namespace formats
