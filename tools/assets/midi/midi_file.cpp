/*
 * Reads a standard MIDI file from memory into a MidiFile. readMidiFile checks the header, then
 * walks the chunks and gives the body of each track chunk to readTrack, which turns it into events
 * with absolute ticks. Both stop at the first fault, put the reason in the error string and return
 * no partial file.
 */
#include "tools/assets/midi/midi_file.h"

#include "formats/midi_events.h"

namespace midi {
namespace {

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint16_t be16(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }

// The tick is the sum of all deltas so far, kept in 64 bits. A running status of 0 means that none
// is in force. The index counts from 0, and messages name the track from 1.
bool readTrack(std::span<const uint8_t> data, int index, std::vector<MidiEvent>& events, std::string& error) {
    formats::ByteCursor r(data);
    uint64_t tick = 0;
    uint8_t running = 0;
    auto fail = [&](const char* why) {
        error = "track " + std::to_string(index + 1) + ": " + why;
        return false;
    };
    while (!r.atEnd()) {
        uint32_t delta;
        if (!r.variableLength(delta)) return fail("a delta time runs past the track's end");
        tick += delta;
        MidiEvent e;
        e.tick = tick;
        uint8_t b;
        if (!r.byte(b)) return fail("an event runs past the track's end");
        // Below 80h the byte is no status but already the first data byte, and the last channel
        // status applies again: after 90 3C 40, the bytes 00 3E 40 are a delta of 0 and another
        // note-on.
        if (b < 0x80) {
            if (!running) return fail("a data byte without a status byte");
            e.status = running;
            e.data1 = b;
            if (formats::channelDataLength(running) == 2 && !r.byte(e.data2))
                return fail("an event runs past the track's end");
        } else if (b < 0xF0) {
            running = b;
            e.status = b;
            if (!r.byte(e.data1) || (formats::channelDataLength(b) == 2 && !r.byte(e.data2)))
                return fail("an event runs past the track's end");
            // One test covers both bytes; data2 is still 0 for messages with a single data byte.
            if ((e.data1 | e.data2) & 0x80) return fail("a channel message with a data byte of 80h or more");
        } else if (b == 0xFF) {
            e.status = b;
            uint32_t length;
            if (!r.byte(e.data1) || !r.variableLength(length) || !r.copy(e.payload, length))
                return fail("a meta event runs past the track's end");
            // Meta and system exclusive events cancel running status, so the next event must bring
            // its own status byte.
            running = 0;
            if (e.data1 == 0x2F) {  // end of track: nothing after it counts
                events.push_back(std::move(e));
                return true;
            }
        } else if (b == 0xF0 || b == 0xF7) {
            e.status = b;
            uint32_t length;
            if (!r.variableLength(length) || !r.copy(e.payload, length))
                return fail("a system exclusive message runs past the track's end");
            running = 0;
        } else {
            return fail("a system message that has no place in a file");
        }
        events.push_back(std::move(e));
    }
    return true;
}

}  // namespace

std::optional<MidiFile> readMidiFile(std::span<const uint8_t> bytes, std::string& error) {
    if (bytes.size() < 14 || be32(bytes.data()) != 0x4D546864)  // "MThd"
        return error = "not a standard MIDI file (no MThd header)", std::nullopt;
    uint32_t headerLength = be32(bytes.data() + 4);
    // The size is at least 14 here, so the subtraction cannot wrap.
    if (headerLength < 6 || headerLength > bytes.size() - 8) return error = "the MThd header is damaged", std::nullopt;
    MidiFile f;
    f.format = be16(bytes.data() + 8);
    uint16_t trackCount = be16(bytes.data() + 10);
    uint16_t division = be16(bytes.data() + 12);
    if (f.format > 1)
        return error = "a MIDI file of type " + std::to_string(f.format) + " (types 0 and 1 are read)", std::nullopt;
    if (division & 0x8000) {
        // The high byte is the negative frame rate, the low byte the ticks per frame: E728h gives
        // 25 x 40 = 1000 ticks per second.
        int fps = -int(int8_t(division >> 8));
        f.smpte = true;
        f.division = uint32_t(fps == 29 ? 30 : fps) * (division & 0xFF);  // 29.97 taken as 30
        if (fps != 24 && fps != 25 && fps != 29 && fps != 30)
            return error = "an SMPTE division of no known frame rate", std::nullopt;
    } else {
        f.division = division;
    }
    if (f.division == 0) return error = "a division of 0 ticks", std::nullopt;
    // Skips the header by its stated length, so a header longer than 6 bytes is read too.
    size_t at = 8 + headerLength;
    // Chunks of other types are passed over.
    while (f.tracks.size() < trackCount) {
        // The offset stays at or below the file's size, because each length is checked before it
        // is added; the remainder therefore cannot wrap.
        if (bytes.size() - at < 8)
            return error = "the file ends before track " + std::to_string(f.tracks.size() + 1), std::nullopt;
        uint32_t type = be32(bytes.data() + at);
        uint32_t length = be32(bytes.data() + at + 4);
        at += 8;
        if (length > bytes.size() - at) return error = "a chunk runs past the file's end", std::nullopt;
        if (type == 0x4D54726B) {  // "MTrk"
            std::vector<MidiEvent> events;
            if (!readTrack(bytes.subspan(at, length), int(f.tracks.size()), events, error)) return std::nullopt;
            f.tracks.push_back(std::move(events));
        }
        at += length;
    }
    if (f.format == 0 && f.tracks.size() != 1)
        return error = "a MIDI file of type 0 with other than one track", std::nullopt;
    return f;
}

}  // namespace midi
