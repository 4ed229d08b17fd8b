/*
 * Turns named text variables into one MachineConfig, and checks that no capture file is the input
 * script. A table gives each variable its name, its accepted form, its default in words and a
 * function that applies it. configFromVariables runs these functions in table order on one shared
 * config, so a later entry can take its default or its limit from what an earlier one stored. The
 * first refusal ends the run with an error text and no config. checkWritesSpareInput works on a
 * finished config, together with the files the script itself writes.
 */
#include "platform/machine/config.h"

#include <filesystem>
#include <sstream>

#include "platform/machine/internal.h"

namespace pc {
namespace {

// Takes decimal digits only: a sign, a space or an empty text is refused, while leading zeros
// pass. out changes only on success, so a default stored there beforehand survives a refusal.
bool parseUnsigned(const char* text, uint32_t& out, uint32_t max) {
    if (!text || !*text) return false;
    uint64_t v = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        v = v * 10 + uint64_t(*p - '0');
        // Testing after each digit keeps v small enough that the 64-bit product cannot overflow,
        // however long the text. With max 616, '616' goes 6, 61, 616 and passes; '6160' is refused
        // at its last digit.
        if (v > max) return false;
    }
    out = uint32_t(v);
    return true;
}

bool parseFlag(const char* text, bool& out) {
    // text must not be null here; the callers deal with an unset variable first.
    std::string_view s(text);
    if (s == "1") out = true;
    else if (s == "0") out = false;
    else return false;
    return true;
}

// One of a few words, each naming a value.
template <typename T>
bool parseWord(const char* text, std::initializer_list<std::pair<std::string_view, T>> words, T& out) {
    for (const auto& [word, value] : words) {
        // word is a string_view, so this compares the characters and not the pointers; letter case
        // counts. Without a match out keeps the default the caller put there.
        if (word != text) continue;
        out = value;
        return true;
    }
    return false;
}

// HH:MM:SS, two digits each, no sign or space.
std::optional<uint32_t> parseTimeOfDay(std::string_view s) {
    // The length is tested first, which keeps the fixed positions below inside the text.
    if (s.size() != 8 || s[2] != ':' || s[5] != ':') return std::nullopt;
    // Gives -1 for anything but two digits, which no valid field can be.
    auto two = [&](size_t at) -> int {
        if (s[at] < '0' || s[at] > '9' || s[at + 1] < '0' || s[at + 1] > '9') return -1;
        return (s[at] - '0') * 10 + (s[at + 1] - '0');
    };
    int h = two(0), m = two(3), sec = two(6);
    if (h < 0 || m < 0 || sec < 0 || h > 23 || m > 59 || sec > 59) return std::nullopt;
    // 23:59:50 gives 82800 + 3540 + 50 = 86390; the largest result is 86399.
    return uint32_t(h * 3600 + m * 60 + sec);
}

// 'port irq dma': a hex port 210..280 in steps of 10, IRQ 2, 3, 5, 7 or 10, DMA 0, 1 or 3.
std::optional<SoundBlasterConfig> parseSoundBlaster(const char* text) {
    // The stream splits at white space, so extra blanks between the words do no harm. A missing
    // word stays empty and is refused below.
    std::istringstream in(text);
    std::string port, irq, dma, extra;
    in >> port >> irq >> dma;
    uint32_t p = 0, i = 0, d = 0;
    // Four hex digits at most keep p within 16 bits, so the sum cannot overflow and the later cast
    // loses nothing.
    if (port.empty() || port.size() > 4) return std::nullopt;
    for (char ch : port) {
        int digit = ch >= '0' && ch <= '9' ? ch - '0'
                  : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                  : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                           : -1;
        if (digit < 0) return std::nullopt;
        // '220' goes 2h, 22h, 220h, which is 544 in decimal.
        p = p * 16 + uint32_t(digit);
    }
    // The steps are hex too: 210h, 220h and so on to 280h. 544 leaves no rest when divided by 16
    // and passes; 225h leaves 5 and does not.
    bool portOk = p >= 0x210 && p <= 0x280 && p % 0x10 == 0;
    // IRQ and DMA are read as decimal, unlike the port: IRQ ten is '10', not 'A'.
    bool irqOk = parseUnsigned(irq.c_str(), i, 15) && (i == 2 || i == 3 || i == 5 || i == 7 || i == 10);
    bool dmaOk = parseUnsigned(dma.c_str(), d, 3) && d != 2;
    // Reading extra succeeds only when a fourth word follows, so '220 5 1 7' is refused.
    if (!portOk || !irqOk || !dmaOk || (in >> extra)) return std::nullopt;
    return SoundBlasterConfig{true, uint16_t(p), uint8_t(i), uint8_t(d)};
}

// A file the machine writes: not a folder, in a folder that exists.
bool writableFilePath(const char* path, const HostFacts& host) {
    if (host.isFolder(path)) return false;
    // A bare file name has no parent path and passes as a file in the current folder. Nothing is
    // opened or created here, so opening the file later can still fail.
    std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() || host.isFolder(folder);
}

// The member is a template argument, so each flag gets a plain function that fits the table. An
// unset variable counts as success and leaves the member's default.
template <bool MachineConfig::*field>
bool flag(const char* v, MachineConfig& c, const HostFacts&, Refusal&) {
    return !v || parseFlag(v, c.*field);
}

template <std::string MachineConfig::*field>
bool outputFile(const char* v, MachineConfig& c, const HostFacts& host, Refusal&) {
    if (!v) return true;
    // The path is stored only after the check, so a refused one never reaches the config.
    if (!writableFilePath(v, host)) return false;
    c.*field = v;
    return true;
}

// PC_VIDEO: the container follows the name, .mkv or .webm in any letter case.
bool videoFile(const char* v, MachineConfig& c, const HostFacts& host, Refusal& r) {
    if (!v) return true;
    std::string ext = std::filesystem::path(v).extension().string();
    // The cast matters: tolower is undefined for negative values, which a plain char above 7Fh can
    // have. 'RUN.MKV' gives '.mkv'. A file named just '.mkv' has no extension for std::filesystem
    // and is refused.
    for (char& ch : ext) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    return (ext == ".mkv" || ext == ".webm") && outputFile<&MachineConfig::videoFile>(v, c, host, r);
}

// The table spells the limit out as text while the parser uses the constant; this stops the build
// when the two part.
static_assert(internal::kMaxConvKb == 616, "the form of PC_CONV_KB names the largest heap");

// Read in this order: PC_INPUT before the defaults that follow from it, PC_DISPLAY
// before PC_TEXT and PC_AUDIO, each block size after its total.
const MachineVariable kVariables[] = {
    {"PC_INPUT", "a readable file", "none",
     "a script of input lines that drives keyboard, mouse and joystick instead of the host's devices",
     [](const char* v, MachineConfig& c, const HostFacts&, Refusal&) {
         if (v) c.inputScript = v;
         return true;
     }},
    {"PC_CLOCK", "real or virtual", "`virtual` when `PC_INPUT` is set, otherwise `real`",
     "the clock: `real` follows the wall clock, `virtual` passes only as the program runs",
     [](const char* v, MachineConfig& c, const HostFacts&, Refusal&) {
         // The default goes in first and a given word then replaces it, so 'real' can be chosen
         // even with a script.
         c.clock = c.inputScript.empty() ? ClockMode::Real : ClockMode::Virtual;
         return !v || parseWord(v, {{"real", ClockMode::Real}, {"virtual", ClockMode::Virtual}}, c.clock);
     }},
    {"PC_TIME", "HH:MM:SS, e.g. 23:59:50", "the host's local time with `real`, 00:00:00 with `virtual`",
     "the time of day the clock starts at; the tick count wraps at midnight as on a PC",
     [](const char* v, MachineConfig& c, const HostFacts&, Refusal&) {
         if (!v) return true;
         c.startSeconds = parseTimeOfDay(v);
         // The optional tells a refusal from midnight, which is a valid 0.
         return c.startSeconds.has_value();
     }},
    {"PC_CONV_KB", "a number of kB from 0 to 616", "580", "free conventional memory of the heap at start, kB",
     [](const char* v, MachineConfig& c, const HostFacts&, Refusal&) {
         return !v || parseUnsigned(v, c.convKb, internal::kMaxConvKb);
     }},
    {"PC_CONV_BLOCK_KB", "a number of kB from 0 to PC_CONV_KB", "`PC_CONV_KB`",
     "of that, the largest free block; the rest lies in smaller blocks",
     [](const char* v, MachineConfig& c, const HostFacts&, Refusal& r) {
         // The total is the default for the block, so it must be in place before the parse.
         c.convBlockKb = c.convKb;
         if (v && !parseUnsigned(v, c.convBlockKb, internal::kMaxConvKb)) return false;
         // This runs for an unset variable too, because the total alone may already make a layout
         // that is refused.
         r.why = internal::checkHeapLayout(c.convKb, c.convBlockKb);
         // With no block size given, the fault lies in the total, so the message names the
         // variable the user did set.
         if (!v) r.name = "PC_CONV_KB";
         return r.why.empty();
     }},
    {"PC_XMS_KB", "a number of kB from 0 to 65535, or none", "15360", "free extended memory, kB; `none`: no XMS driver",
     [](const char* v, MachineConfig& c, const HostFacts&, Refusal&) {
         // 'none' clears only the presence; the size keeps its default, and the block size is
         // still checked against it.
         if (v && std::string_view(v) == "none") c.xmsPresent = false;
         else if (v && !parseUnsigned(v, c.xmsKb, 65535)) return false;
         return true;
     }},
    {"PC_XMS_BLOCK_KB", "a number of kB from 0 to PC_XMS_KB", "`PC_XMS_KB`", "largest free extended block, kB",
     [](const char* v, MachineConfig& c, const HostFacts&, Refusal& r) {
         c.xmsBlockKb = c.xmsKb;
         if (!v) return true;
         if (!parseUnsigned(v, c.xmsBlockKb, 65535) || c.xmsBlockKb > c.xmsKb) return false;
         // A block of 0 is within the stated form, so this case needs a reason of its own. A total
         // of 0 with a block of 0 passes.
         if (c.xmsKb > 0 && c.xmsBlockKb == 0) r.why = "at least 1 when PC_XMS_KB is not 0";
         return r.why.empty();
     }},
    {"PC_VESA", "1 or 0", "1", "`1` the video BIOS offers VESA mode 0100h, `0` VGA only", flag<&MachineConfig::vesa>},
    {"PC_VESA_GRAN_KB", "a power of two from 1 to 64", "64", "VESA window granularity, kB",
     [](const char* v, MachineConfig& c, const HostFacts&, Refusal&) {
         if (!v) return true;
         uint32_t& g = c.vesaGranKb;
         // A power of two has one bit set, so g & (g - 1) clears it: 16 & 15 is 0, but 24 & 23 is
         // 16. Zero would pass that test and is ruled out separately.
         return parseUnsigned(v, g, 64) && g != 0 && (g & (g - 1)) == 0;
     }},
    {"PC_SB",
     "'port irq dma' with a hex port 210 to 280 in steps of 10, irq 2, 3, 5, 7 or 10, dma 0, 1 or 3 "
     "(e.g. '220 5 1'), or none",
     "`220 5 1`", "the Sound Blaster's base port, IRQ and DMA channel; `none`: no card",
     [](const char* v, MachineConfig& c, const HostFacts&, Refusal&) {
         if (!v) return true;
         if (std::string_view(v) == "none") {
             c.soundBlaster.present = false;
             return true;
         }
         auto card = parseSoundBlaster(v);
         // The card is replaced as a whole or not at all, so a half-read setting leaves no trace.
         if (card) c.soundBlaster = *card;
         return card.has_value();
     }},
    {"PC_MOUSE", "1 or 0", "1", "`1` a mouse driver is installed, `0` none", flag<&MachineConfig::mouse>},
    {"PC_JOYSTICK", "1 or 0", "1 when the host has one; with `PC_INPUT`, 1 (the script moves the stick)",
     "`1` a stick is on the game port, `0` none",
     [](const char* v, MachineConfig& c, const HostFacts&, Refusal&) {
         if (v) return parseFlag(v, c.joystick);
         if (!c.inputScript.empty()) c.joystick = true;  // the script is the stick
         else c.joystickFromHost = true;
         return true;
     }},
    {"PC_DRIVE_C", "an existing folder", "the folder the program starts in", "host folder mounted as drive C:",
     [](const char* v, MachineConfig& c, const HostFacts& host, Refusal&) {
         if (v && !host.isFolder(v)) return false;
         // Only a folder the user names is checked; the current folder is taken as it is.
         c.driveC = v ? std::string(v) : host.currentFolder();
         return true;
     }},
    {"PC_DISK_FREE_KB", "a number of kB from 0 to 4194303", "the host's room",
     "room left on drive C:, kB: what files may still grow by, counting deleted and cut files back in; a "
     "write beyond it is cut short, as DOS reports a full disk",
     [](const char* v, MachineConfig& c, const HostFacts&, Refusal&) {
         uint32_t kb = 0;
         if (!v) return true;
         if (!parseUnsigned(v, kb, 4194303)) return false;
         // The largest value, 4194303 kB, gives 4294966272 bytes, 1 kB short of 4 GiB.
         c.diskFreeBytes = uint64_t(kb) * 1024;
         return true;
     }},
    {"PC_DISPLAY", "window or headless", "`window` when a display is available",
     "`window` shows the graphics modes in an SDL2 window, `headless` nowhere",
     [](const char* v, MachineConfig& c, const HostFacts& host, Refusal&) {
         // The host's display settles only the default: an explicit 'window' is accepted without
         // one.
         c.display = host.hasDisplay() ? DisplayMode::Window : DisplayMode::Headless;
         return !v || parseWord(v, {{"window", DisplayMode::Window}, {"headless", DisplayMode::Headless}}, c.display);
     }},
    {"PC_SCALE", "a whole number from 1 to 16", "2",
     "window size factor (reduced, with one line on standard error, when the window would not fit the desktop)",
     [](const char* v, MachineConfig& c, const HostFacts&, Refusal&) {
         uint32_t s = 0;
         if (!v) return true;
         // Zero passes the parser, which knows only an upper limit, so it is refused here.
         if (!parseUnsigned(v, s, 16) || s == 0) return false;
         c.scale = int(s);
         return true;
     }},
    {"PC_ASPECT", "1 or 0", "1", "`1` shows 320 × 200 and 640 × 400 at the 4:3 shape of a CRT",
     flag<&MachineConfig::aspect>},
    {"PC_FULLSCREEN", "1 or 0", "0", "`1` starts in full screen (Alt+Enter switches)",
     flag<&MachineConfig::fullscreen>},
    {"PC_TEXT", "terminal, window or none",
     "`terminal` when standard output is a terminal, else `window` with a display, else `none`",
     "where text mode is shown",
     [](const char* v, MachineConfig& c, const HostFacts& host, Refusal&) {
         // The terminal wins even when a window is available. c.display already holds the user's
         // choice, so 'headless' rules the window out as a default.
         if (host.stdoutIsTerminal()) c.text = TextDisplay::Terminal;
         else if (c.display == DisplayMode::Window) c.text = TextDisplay::Window;
         else c.text = TextDisplay::None;
         return !v || parseWord(v,
                                {{"terminal", TextDisplay::Terminal},
                                 {"window", TextDisplay::Window},
                                 {"none", TextDisplay::None}},
                                c.text);
     }},
    {"PC_TEXT_DUMP", "a file in an existing folder", "none",
     "the 80 × 25 text screen as UTF-8, written at exit and at each `snap`", outputFile<&MachineConfig::textDump>},
    {"PC_AUDIO", "1 or 0", "1 unless headless", "`1` plays through the host's audio device, `0` silent",
     [](const char* v, MachineConfig& c, const HostFacts&, Refusal&) {
         // A headless run is silent by default, but '1' still turns the sound on.
         c.audio = c.display != DisplayMode::Headless;
         return !v || parseFlag(v, c.audio);
     }},
    {"PC_DAC_WAV", "a file in an existing folder", "none",
     "every byte the DSP played, 8-bit mono WAV at the DSP's rate", outputFile<&MachineConfig::dacWav>},
    {"PC_FM_WAV", "a file in an existing folder", "none", "the FM chip's output, 16-bit WAV",
     outputFile<&MachineConfig::fmWav>},
    {"PC_VIDEO", "a .mkv or .webm file in an existing folder", "none",
     "the run as a video with its sound: `.mkv` lossless, `.webm` small", videoFile},
};

}  // namespace

// The span points into the static table, so it stays valid for the whole run.
std::span<const MachineVariable> machineVariables() { return kVariables; }

// The name must match exactly, letter case included; null means there is no such variable.
const MachineVariable* findMachineVariable(std::string_view name) {
    for (const MachineVariable& v : kVariables)
        if (v.name == name) return &v;
    return nullptr;
}

// On failure error holds one whole message; on success it is left as it was.
std::optional<MachineConfig> configFromVariables(const VariableLookup& lookup, const HostFacts& host,
                                                 std::string& error) {
    MachineConfig c;
    for (const MachineVariable& v : kVariables) {
        // The refusal starts with the variable's own name and no reason; an apply function may
        // replace both.
        Refusal r{v.name, {}};
        // Unset variables are applied too, with null, since many defaults are worked out there.
        if (v.apply(lookup(v.name), c, host, r)) continue;
        // The value is looked up again because r.name may now be another variable. PC_SCALE set to
        // 20 ends as: pc: PC_SCALE='20' is not understood: a whole number from 1 to 16.
        const char* value = lookup(r.name);
        error = "pc: " + std::string(r.name) + "='" + internal::escapeControlBytes(value ? value : "") +
                "' is not understood: " + (r.why.empty() ? std::string(v.form) : r.why);
        return std::nullopt;
    }
    return c;
}

// An empty result means there is no clash; otherwise it is the message for the first one found.
std::string checkWritesSpareInput(const MachineConfig& c, const std::vector<ScriptWrite>& scriptWrites,
                                  const HostFacts& host) {
    if (c.inputScript.empty()) return {};
    constexpr const char* kWhy = " names the input script (PC_INPUT); a capture never overwrites it";
    for (auto [name, path] : {std::pair{"PC_TEXT_DUMP", &c.textDump}, std::pair{"PC_DAC_WAV", &c.dacWav},
                              std::pair{"PC_FM_WAV", &c.fmWav}, std::pair{"PC_VIDEO", &c.videoFile}}) {
        // The host compares the files, not the spelling of the paths; an empty path means that
        // capture is off.
        if (!path->empty() && host.sameFile(*path, c.inputScript))
            return "pc: " + std::string(name) + "='" + internal::escapeControlBytes(*path) + "'" + kWhy;
    }
    // The script can name files to write as well, so its lines are checked too and reported by
    // number.
    for (const ScriptWrite& w : scriptWrites) {
        if (host.sameFile(w.path, c.inputScript))
            return "pc: PC_INPUT line " + std::to_string(w.lineNumber) + ": '" + std::string(w.word) + " " +
                   internal::escapeControlBytes(w.path) + "'" + kWhy;
    }
    return {};
}

}  // namespace pc

namespace pc::internal {

// Keeps control bytes in a user's value from acting on the terminal when a message is printed.
// Bytes from 80h up pass unchanged, so UTF-8 stays readable. A backslash is not escaped, so the
// result cannot be turned back for certain.
std::string escapeControlBytes(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Where char is signed, bytes from 80h up would be negative and count as below 20h; the
        // unsigned copy prevents that.
        auto c = uint8_t(ch);
        if (c >= 0x20 && c != 0x7F) {
            out += ch;
            continue;
        }
        out += "\\x";
        // The high half comes first: 1Bh becomes \x1B.
        out += kHex[c >> 4];
        out += kHex[c & 15];
    }
    return out;
}

}  // namespace pc::internal
