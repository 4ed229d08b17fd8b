// Helpers of the MIDI tests: standard MIDI files written event by event, and the
// moments the OPL2 keys go on when a CMF file plays, through the front end's FM
// driver on the virtual clock and through AdPlug's CMF player.
#pragma once

#include <adplug/cmf.h>
#include <adplug/fprovide.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/settings.h"
#include "platform/machine/machine_impl.h"
#include "platform/test_machine.h"
#include "sound/music.h"

namespace miditest {

inline void put32(std::string& s, uint32_t v) {
    for (int i = 3; i >= 0; --i) s += char(v >> (8 * i));
}
inline void putVariable(std::string& s, uint32_t v) {
    std::string b(1, char(v & 0x7F));
    while (v >>= 7) b.insert(b.begin(), char(0x80 | (v & 0x7F)));
    s += b;
}

// One track: events after delta times, the bytes as given (so running status is the
// writer's to use), the end of the track added.
struct Track {
    std::string bytes;
    Track& at(uint32_t delta, std::initializer_list<uint8_t> event) {
        putVariable(bytes, delta);
        for (uint8_t b : event) bytes += char(b);
        return *this;
    }
    Track& tempo(uint32_t delta, uint32_t microsecondsPerQuarter) {
        return at(delta, {0xFF, 0x51, 0x03, uint8_t(microsecondsPerQuarter >> 16), uint8_t(microsecondsPerQuarter >> 8),
                          uint8_t(microsecondsPerQuarter)});
    }
};

inline std::string smf(int format, uint16_t division, const std::vector<Track>& tracks) {
    std::string s = "MThd";
    put32(s, 6);
    s += {char(0), char(format), char(tracks.size() >> 8), char(tracks.size()), char(division >> 8), char(division)};
    for (const Track& t : tracks) {
        std::string body = t.bytes + std::string("\x00\xFF\x2F\x00", 4);
        s += "MTrk";
        put32(s, uint32_t(body.size()));
        s += body;
    }
    return s;
}

inline std::vector<uint8_t> bytesOf(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A key going on: a melodic voice (0..8) or a rhythm sound (9 + its bit, 9..13),
// in seconds from the start.
struct KeyOn {
    double seconds;
    int key;
};

// Follows the writes to the OPL2's ports and tells the keys that go on. With
// `restrikes`, a key written on again right after its frequency counts too (AdPlug
// leaves the key down between notes of one voice).
class KeyWatch {
public:
    explicit KeyWatch(bool restrikes = false) : restrikes_(restrikes) {}
    void write(uint8_t reg, uint8_t value, double seconds) {
        bool restruck = restrikes_ && last_ == reg - 0x10;
        last_ = reg;
        if (reg >= 0xB0 && reg <= 0xB8) {
            if ((value & 0x20) && (!(regs_[reg] & 0x20) || restruck)) keys.push_back({seconds, reg - 0xB0});
            int on = 0;
            for (int r = 0xB0; r <= 0xB8; ++r) on += ((r == reg ? value : regs_[r]) & 0x20) != 0;
            mostAtOnce = std::max(mostAtOnce, on);
        } else if (reg == 0xBD && (value & 0x20)) {
            for (int b = 0; b < 5; ++b)
                if ((value & (1 << b)) && !(regs_[reg] & (1 << b))) keys.push_back({seconds, 9 + b});
        }
        regs_[reg] = value;
    }
    std::vector<KeyOn> keys;
    int mostAtOnce = 0;  // melodic keys down together

private:
    bool restrikes_;
    uint8_t last_ = 0;
    uint8_t regs_[256] = {};
};

class OplPortWatch : public pc::PortDevice {
public:
    explicit OplPortWatch(pc::Machine& m) : m_(m) {
        for (uint16_t p : {0x228, 0x229}) previous_.push_back(m_.impl().device(p));
        m_.mapPorts(0x228, 0x229, this);
    }
    ~OplPortWatch() override {
        m_.mapPorts(0x228, 0x228, previous_[0]);
        m_.mapPorts(0x229, 0x229, previous_[1]);
    }
    uint8_t read(uint16_t port) override { return previous_[port - 0x228]->read(port); }
    void write(uint16_t port, uint8_t value) override {
        if (port == 0x228) address_ = value;
        else watch.write(address_, value, double(m_.now()) / pc::kPitHz);
        previous_[port - 0x228]->write(port, value);
    }
    KeyWatch watch;

private:
    pc::Machine& m_;
    std::vector<pc::PortDevice*> previous_;
    uint8_t address_ = 0;
};

// The keys of a CMF file as the front end plays it (at most `seconds` long).
inline std::vector<KeyOn> driverKeys(const std::vector<uint8_t>& cmf, double seconds, int* mostAtOnce = nullptr) {
    pc::MachineConfig c;
    c.soundBlaster = {true, 0x220, 5, 1};
    pc::testing::TestMachine t(c);
    settings.musicEnabled = true;
    detectMusicCard();
    startMusic();
    pc::testing::writeHost(t.host("song.cmf"), std::string(cmf.begin(), cmf.end()));
    std::vector<KeyOn> keys;
    {
        OplPortWatch w(t.machine());
        playMusicFile("song.cmf");
        uint64_t end = t.machine().now() + uint64_t(seconds * pc::kPitHz);
        while (!musicEnded() && t.machine().now() < end) t.machine().advance(pc::kPitHz / 50);
        keys = w.watch.keys;
        if (mostAtOnce) *mostAtOnce = w.watch.mostAtOnce;
    }
    stopMusic();
    return keys;
}

class WatchingOpl : public Copl {
public:
    void write(int reg, int value) override { watch.write(uint8_t(reg), uint8_t(value), seconds); }
    void init() override {}
    KeyWatch watch{true};
    double seconds = 0;
};

// The keys of the same file through AdPlug's CMF player, whose refresh rate after
// each update is the wait until its next event.
inline std::vector<KeyOn> adplugKeys(const std::string& path, double seconds) {
    WatchingOpl opl;
    CcmfPlayer player(&opl);
    if (!player.load(path, CProvider_Filesystem())) return {};
    player.rewind(0);
    while (opl.seconds < seconds) {
        bool more = player.update();
        opl.seconds += 1.0 / player.getrefresh();
        if (!more) break;
    }
    return opl.watch.keys;
}

}  // namespace miditest
