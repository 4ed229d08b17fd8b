// The eight menu effects of "ZVUKY", synthesized: short enough that the menus can load
// the next sound of a slot soon, and each of its own kind (a click, a chime, a motor).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "demo/generator/generator.h"

namespace demo {

namespace {

constexpr float kPi = 3.14159265f;

struct Noise {
    uint32_t s = 12345;
    float next() {
        s = s * 1103515245u + 12345u;
        return float((s >> 9) & 0xFFFF) / 32767.5f - 1.0f;
    }
};

std::vector<float> silence(float seconds) { return std::vector<float>(size_t(seconds * kCardRate), 0.0f); }

void append(std::vector<float>& a, const std::vector<float>& b) { a.insert(a.end(), b.begin(), b.end()); }

// A tone with a few harmonics, a quick attack and an exponential decay.
std::vector<float> tone(float hz, float seconds, float decay, std::initializer_list<float> harmonics,
                        float glideTo = 0.0f) {
    std::vector<float> out(size_t(seconds * kCardRate));
    float phase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / kCardRate;
        float f = glideTo > 0 ? hz + (glideTo - hz) * t / seconds : hz;
        phase += 2 * kPi * f / kCardRate;
        float v = 0;
        int n = 1;
        for (float h : harmonics) v += h * std::sin(phase * float(n++));
        float env = std::min(1.0f, t / 0.003f) * std::exp(-t / decay);
        float tail = std::min(1.0f, (seconds - t) / 0.01f);
        out[i] = v * env * tail;
    }
    return out;
}

// An engine: firing pulses through a resonance, with the firing rate over time.
std::vector<float> engine(float seconds, float (*rate)(float t, float length), float rumble) {
    std::vector<float> out(size_t(seconds * kCardRate));
    Noise noise;
    float phase = 0, low = 0, band = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        float t = float(i) / kCardRate;
        float hz = rate(t, seconds);
        phase += hz / kCardRate;
        float pulse = 0;
        if (phase >= 1) {
            phase -= 1;
            pulse = 1;
        }
        // Two-pole resonance near 110 Hz plus its higher partial.
        float res = 2 * 0.985f * std::cos(2 * kPi * (90 + hz * 0.8f) / kCardRate);
        float y = pulse + res * y1 - 0.985f * 0.985f * y2 + 0.02f * noise.next();
        y2 = y1;
        y1 = y;
        low += (y - low) * 0.25f;
        band += (noise.next() * 0.3f - band) * 0.05f;
        float env = std::min(1.0f, t / 0.02f) * std::min(1.0f, (seconds - t) / 0.06f);
        out[i] = (low * 0.12f + band * rumble) * env;
    }
    return out;
}

std::vector<float> normalise(std::vector<float> s, float peak = 0.92f) {
    float m = 0;
    for (float v : s) m = std::max(m, std::fabs(v));
    if (m > 0)
        for (float& v : s) v *= peak / m;
    return s;
}

}  // namespace

std::vector<uint8_t> encodeWav(const std::vector<float>& samples) {
    std::vector<uint8_t> data;
    for (float v : samples) data.push_back(uint8_t(std::clamp(int(std::lround(128 + v * 127)), 0, 255)));
    data.push_back(0x80);  // the player reads the last byte but never plays it
    std::vector<uint8_t> out;
    auto text = [&](const char* s) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(s[i]));
    };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(uint8_t(v));
        out.push_back(uint8_t(v >> 8));
    };
    text("RIFF");
    u32(uint32_t(38 + data.size()));
    text("WAVE");
    text("fmt ");
    u32(18);
    u16(1);          // PCM
    u16(1);          // mono
    u32(kCardRate);  // samples per second
    u32(kCardRate);  // bytes per second
    u16(1);          // block align
    u16(8);          // bits per sample
    u16(0);          // no extra format bytes
    text("data");
    u32(uint32_t(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

void makeSounds(Output& out) {
    // Selection moves: a short bright click.
    {
        auto s = tone(1650, 0.045f, 0.012f, {1.0f, 0.0f, 0.35f});
        Noise n;
        for (size_t i = 0; i < 30; ++i) s[i] += n.next() * 0.6f * (1 - i / 30.0f);
        out.file("ZVUKY/vyber.wav", encodeWav(normalise(s, 0.8f)));
    }
    // Confirmation: a rising two-note chime.
    {
        auto s = tone(784, 0.09f, 0.08f, {1.0f, 0.25f, 0.15f});
        append(s, tone(1175, 0.2f, 0.09f, {1.0f, 0.25f, 0.15f}));
        out.file("ZVUKY/potvrd.wav", encodeWav(normalise(s)));
    }
    // Idle-speed step: a ratchet click on a tiny rev.
    {
        auto s = engine(
            0.12f, [](float t, float len) { return 40 + 60 * std::sin(kPi * t / len); }, 0.4f);
        auto click = tone(2400, 0.02f, 0.004f, {1.0f});
        for (size_t i = 0; i < click.size(); ++i) s[i] += click[i] * 0.6f;
        out.file("ZVUKY/seridit.wav", encodeWav(normalise(s, 0.85f)));
    }
    // Refusals: low buzzes, each in its own pattern.
    {
        auto s = tone(330, 0.12f, 0.3f, {1.0f, 0.0f, 0.33f, 0.0f, 0.2f});
        append(s, silence(0.03f));
        append(s, tone(220, 0.2f, 0.3f, {1.0f, 0.0f, 0.33f, 0.0f, 0.2f}));
        out.file("ZVUKY/noselect.wav", encodeWav(normalise(s)));
    }
    {
        std::vector<float> s;
        for (int k = 0; k < 3; ++k) {
            append(s, tone(262, 0.07f, 0.2f, {1.0f, 0.5f, 0.3f, 0.2f}));
            append(s, silence(0.04f));
        }
        append(s, tone(196, 0.16f, 0.2f, {1.0f, 0.5f, 0.3f, 0.2f}));
        out.file("ZVUKY/nocars.wav", encodeWav(normalise(s)));
    }
    {
        auto s = tone(520, 0.38f, 0.4f, {1.0f, 0.5f, 0.33f, 0.25f, 0.2f}, 160);
        out.file("ZVUKY/notrack.wav", encodeWav(normalise(s)));
    }
    // The idle-speed screen: the engine idling, then a rev when the value is set.
    out.file("ZVUKY/volnobeh.wav", encodeWav(normalise(engine(
                                       0.6f, [](float t, float) { return 26 + 1.5f * std::sin(t * 40); }, 0.6f))));
    {
        auto s = engine(
            0.5f,
            [](float t, float len) {
                float x = t / len;
                return x < 0.3f ? 28 + 220 * x : 94 - 90 * (x - 0.3f);
            },
            0.5f);
        out.file("ZVUKY/nastav.wav", encodeWav(normalise(s)));
    }
}

// The intro's engine pass-by and the hit under the title.
std::vector<uint8_t> introEngineSound() {
    auto s = engine(
        1.9f, [](float t, float len) { return 45 + 70 * t / len; }, 0.8f);
    for (size_t i = 0; i < s.size(); ++i) {
        float x = float(i) / s.size();
        s[i] *= 0.3f + 0.7f * std::exp(-std::pow((x - 0.55f) / 0.25f, 2.0f));
    }
    return encodeWav(normalise(s));
}

std::vector<uint8_t> introHitSound() {
    auto s = tone(110, 1.4f, 0.45f, {1.0f, 0.6f, 0.45f, 0.3f, 0.25f, 0.15f});
    Noise n;
    for (size_t i = 0; i < 900 && i < s.size(); ++i) s[i] += n.next() * (1 - i / 900.0f);
    return encodeWav(normalise(s));
}

}  // namespace demo
