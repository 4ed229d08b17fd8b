#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "platform/machine/internal.h"
#include "platform/machine/machine.h"

namespace pc {
namespace {

const char* env(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}

bool parseUnsigned(const char* text, uint32_t& out, uint32_t max) {
    if (!text || !*text) return false;
    uint64_t v = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + uint64_t(*p - '0');
        if (v > max) return false;
    }
    out = uint32_t(v);
    return true;
}

bool parseFlag(const char* text, bool& out) {
    std::string s(text);
    if (s == "1") { out = true; return true; }
    if (s == "0") { out = false; return true; }
    return false;
}

// A file the machine writes: not a folder, in a folder that exists.
bool writableFilePath(const char* path) {
    std::error_code ec;
    std::filesystem::path p(path);
    if (std::filesystem::is_directory(p, ec)) return false;
    std::filesystem::path folder = p.parent_path();
    return folder.empty() || std::filesystem::is_directory(folder, ec);
}

// PC_VIDEO's form follows its name: none, or .mkv or .webm in any letter case.
bool hasVideoExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    for (char& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return path.empty() || ext == ".mkv" || ext == ".webm";
}

bool hostHasDisplay() { return env("DISPLAY") || env("WAYLAND_DISPLAY"); }

}  // namespace

std::optional<MachineConfig> configFromEnvironment(std::string& error) {
    MachineConfig c;
    auto fail = [&](const std::string& name, const std::string& form) -> std::optional<MachineConfig> {
        const char* v = std::getenv(name.c_str());
        error = "pc: " + name + "='" + internal::escapeControlBytes(v ? v : "") + "' is not understood: " + form;
        return std::nullopt;
    };

    if (const char* v = env("PC_INPUT")) c.inputScript = v;

    c.clock = c.inputScript.empty() ? ClockMode::Real : ClockMode::Virtual;
    if (const char* v = env("PC_CLOCK")) {
        std::string s(v);
        if (s == "real") c.clock = ClockMode::Real;
        else if (s == "virtual") c.clock = ClockMode::Virtual;
        else return fail("PC_CLOCK", "real or virtual");
    }
    if (const char* v = env("PC_TIME")) {
        unsigned h, m, s;
        char extra;
        if (std::sscanf(v, "%2u:%2u:%2u%c", &h, &m, &s, &extra) != 3 || h > 23 || m > 59 || s > 59 ||
            std::string(v).size() != 8)
            return fail("PC_TIME", "HH:MM:SS, e.g. 23:59:50");
        c.startSeconds = h * 3600 + m * 60 + s;
    }

    if (const char* v = env("PC_CONV_KB")) {
        if (!parseUnsigned(v, c.convKb, internal::kMaxConvKb))
            return fail("PC_CONV_KB", "a number of kB from 0 to " + std::to_string(internal::kMaxConvKb));
    }
    c.convBlockKb = c.convKb;
    if (const char* v = env("PC_CONV_BLOCK_KB")) {
        if (!parseUnsigned(v, c.convBlockKb, internal::kMaxConvKb))
            return fail("PC_CONV_BLOCK_KB", "a number of kB from 0 to PC_CONV_KB");
    }
    if (std::string why = internal::checkHeapLayout(c.convKb, c.convBlockKb); !why.empty())
        return fail(env("PC_CONV_BLOCK_KB") ? "PC_CONV_BLOCK_KB" : "PC_CONV_KB", why);

    if (const char* v = env("PC_XMS_KB")) {
        if (std::string(v) == "none") c.xmsPresent = false;
        else if (!parseUnsigned(v, c.xmsKb, 65535))
            return fail("PC_XMS_KB", "a number of kB from 0 to 65535, or none");
    }
    c.xmsBlockKb = c.xmsKb;
    if (const char* v = env("PC_XMS_BLOCK_KB")) {
        if (!parseUnsigned(v, c.xmsBlockKb, 65535) || c.xmsBlockKb > c.xmsKb)
            return fail("PC_XMS_BLOCK_KB", "a number of kB from 0 to PC_XMS_KB");
        if (c.xmsKb > 0 && c.xmsBlockKb == 0)
            return fail("PC_XMS_BLOCK_KB", "at least 1 when PC_XMS_KB is not 0");
    }

    if (const char* v = env("PC_VESA"); v && !parseFlag(v, c.vesa)) return fail("PC_VESA", "1 or 0");
    if (const char* v = env("PC_VESA_GRAN_KB")) {
        if (!parseUnsigned(v, c.vesaGranKb, 64) || c.vesaGranKb == 0 || (c.vesaGranKb & (c.vesaGranKb - 1)))
            return fail("PC_VESA_GRAN_KB", "a power of two from 1 to 64");
    }

    if (const char* v = env("PC_SB")) {
        std::string s(v);
        if (s == "none") {
            c.soundBlaster.present = false;
        } else {
            std::istringstream in(s);
            std::string port, irq, dma, extra;
            in >> port >> irq >> dma;
            uint32_t p = 0, i = 0, d = 0;
            char* end = nullptr;
            p = uint32_t(std::strtoul(port.c_str(), &end, 16));
            bool portOk = !port.empty() && port.size() <= 4 && end && *end == 0 && p >= 0x210 && p <= 0x280 &&
                          p % 0x10 == 0;
            bool irqOk = parseUnsigned(irq.c_str(), i, 15) && (i == 2 || i == 3 || i == 5 || i == 7 || i == 10);
            bool dmaOk = parseUnsigned(dma.c_str(), d, 3) && d != 2;
            if (!portOk || !irqOk || !dmaOk || (in >> extra))
                return fail("PC_SB", "'port irq dma' with a hex port 210 to 280 in steps of 10, irq 2, 3, 5, 7 or 10, "
                                     "dma 0, 1 or 3 (e.g. '220 5 1'), or none");
            c.soundBlaster = {true, uint16_t(p), uint8_t(i), uint8_t(d)};
        }
    }
    if (const char* v = env("PC_MOUSE"); v && !parseFlag(v, c.mouse)) return fail("PC_MOUSE", "1 or 0");
    if (const char* v = env("PC_JOYSTICK")) {
        if (!parseFlag(v, c.joystick)) return fail("PC_JOYSTICK", "1 or 0");
    } else if (!c.inputScript.empty()) {
        c.joystick = true;  // the script is the stick
    } else {
        c.joystickFromHost = true;
    }

    if (const char* v = env("PC_DRIVE_C")) {
        std::error_code ec;
        if (!std::filesystem::is_directory(v, ec)) return fail("PC_DRIVE_C", "an existing folder");
        c.driveC = v;
    } else {
        c.driveC = std::filesystem::current_path().string();
    }

    if (const char* v = env("PC_DISK_FREE_KB")) {
        uint32_t kb = 0;
        if (!parseUnsigned(v, kb, 4194303)) return fail("PC_DISK_FREE_KB", "a number of kB from 0 to 4194303");
        c.diskFreeBytes = uint64_t(kb) * 1024;
    }

    c.display = hostHasDisplay() ? DisplayMode::Window : DisplayMode::Headless;
    if (const char* v = env("PC_DISPLAY")) {
        std::string s(v);
        if (s == "window") c.display = DisplayMode::Window;
        else if (s == "headless") c.display = DisplayMode::Headless;
        else return fail("PC_DISPLAY", "window or headless");
    }
    if (const char* v = env("PC_SCALE")) {
        uint32_t s;
        if (!parseUnsigned(v, s, 16) || s == 0) return fail("PC_SCALE", "a whole number from 1 to 16");
        c.scale = int(s);
    }
    if (const char* v = env("PC_ASPECT"); v && !parseFlag(v, c.aspect)) return fail("PC_ASPECT", "1 or 0");
    if (const char* v = env("PC_FULLSCREEN"); v && !parseFlag(v, c.fullscreen))
        return fail("PC_FULLSCREEN", "1 or 0");

    if (isatty(STDOUT_FILENO)) c.text = TextDisplay::Terminal;
    else if (c.display == DisplayMode::Window) c.text = TextDisplay::Window;
    else c.text = TextDisplay::None;
    if (const char* v = env("PC_TEXT")) {
        std::string s(v);
        if (s == "terminal") c.text = TextDisplay::Terminal;
        else if (s == "window") c.text = TextDisplay::Window;
        else if (s == "none") c.text = TextDisplay::None;
        else return fail("PC_TEXT", "terminal, window or none");
    }
    auto outputFile = [&](const char* name, std::string& into) {
        const char* v = env(name);
        if (!v) return true;
        if (!writableFilePath(v)) return false;
        into = v;
        return true;
    };
    if (!outputFile("PC_TEXT_DUMP", c.textDump)) return fail("PC_TEXT_DUMP", "a file in an existing folder");

    c.audio = c.display != DisplayMode::Headless;
    if (const char* v = env("PC_AUDIO"); v && !parseFlag(v, c.audio)) return fail("PC_AUDIO", "1 or 0");
    if (!outputFile("PC_DAC_WAV", c.dacWav)) return fail("PC_DAC_WAV", "a file in an existing folder");
    if (!outputFile("PC_FM_WAV", c.fmWav)) return fail("PC_FM_WAV", "a file in an existing folder");
    if (!outputFile("PC_VIDEO", c.videoFile) || !hasVideoExtension(c.videoFile))
        return fail("PC_VIDEO", "a .mkv or .webm file in an existing folder");
    return c;
}

}  // namespace pc

namespace pc::internal {

std::string escapeControlBytes(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        auto c = uint8_t(ch);
        if (c >= 0x20 && c != 0x7F) {
            out += ch;
            continue;
        }
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

}  // namespace pc::internal
