// SSV video scripts: text lines, the picture directory first, then commands, each a
// keyword line written exactly as below followed by a fixed number of parameter lines.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace formats {

// In the order of the script creator's menu keys 1 to 9.
enum class ScriptCommandKind : uint8_t {
    LoadPicture,
    SetDelay,
    LoadPalette,
    ShowPictures,
    ClearPicture,
    ChangeColor,
    ColorPalette,
    LoadSound,
    PlaySound,
    Skipped,  // a line that is not a keyword
};

std::string_view scriptKeyword(ScriptCommandKind kind);  // empty for Skipped
int scriptParameterCount(ScriptCommandKind kind);
// The command a line names; only the exact upper-case keyword counts.
std::optional<ScriptCommandKind> scriptKeywordKind(std::string_view line);

// Parameter values as the player reads them; text that is not a decimal number is 0.
int16_t scriptCoordinate(std::string_view text);           // low 16 bits, signed
uint16_t scriptSpeed(std::string_view text);               // unsigned 16 bits, above 18 is 18
uint16_t scriptSeconds(std::string_view text);             // unsigned 16 bits, above 255 is 255
uint8_t scriptByte(std::string_view text);                 // colour, percentages: low 8 bits
std::optional<uint8_t> scriptSlot(std::string_view text);  // nullopt: skip the command

// Frame delay in ticks: Round(seconds x 18.2) when seconds is not 0, else 19 - speed.
uint16_t frameDelayTicks(uint16_t speed, uint16_t seconds);

struct ScriptCommand {
    ScriptCommandKind kind = ScriptCommandKind::Skipped;
    std::string line;      // Skipped: the line itself
    std::string fileName;  // LoadPicture, LoadPalette, LoadSound
    int16_t x = 0, y = 0;  // LoadPicture
    uint16_t speed = 0;    // SetDelay
    uint16_t seconds = 0;
    uint16_t delayTicks = 0;
    uint8_t colour = 0;                    // ChangeColor
    uint8_t red = 0, green = 0, blue = 0;  // ColorPalette
    std::optional<uint8_t> slot;           // LoadSound, PlaySound
    bool operator==(const ScriptCommand&) const = default;
};

// Reads a script one step at a time from a source of lines (false at the end of the
// file): a command with its parameters, or one skipped line. Parameters missing at
// the end of the file read as empty lines.
class ScriptReader {
public:
    using LineSource = std::function<bool(std::string& line)>;
    explicit ScriptReader(LineSource source) : source_(std::move(source)) {}

    // Line 1; false when the script has no line at all.
    bool readDirectory(std::string& directory);
    // The next step; nullopt at the end of the script.
    std::optional<ScriptCommand> next();

private:
    std::string parameter();
    LineSource source_;
};

struct VideoScript {
    std::string directory;
    std::vector<ScriptCommand> commands;  // Skipped lines included, in file order
    bool operator==(const VideoScript&) const = default;
};

// A whole script file (CR LF lines, Ctrl-Z ends it, lines cut at 255 characters).
VideoScript parseVideoScript(std::span<const uint8_t> bytes);

// Writer side, as the script creator writes it.
// The name with ".ext" appended unless it already holds ".ext" or ".EXT" anywhere
// (extension given in lower case without the dot, e.g. "obr").
std::string withDefaultExtension(std::string_view name, std::string_view extension);
// A typed number as written: x and y keep their low 16 bits, bytes their low 8 bits,
// both as plain unsigned decimal.
std::string coordinateText(int32_t typed);
std::string byteText(int32_t typed);
// The lines of one command: its keyword, then its parameters (SetDelay: speed, then
// seconds; file names as stored). Skipped commands give their line.
std::vector<std::string> scriptCommandLines(const ScriptCommand& command);
// A whole script, every line ended with CR LF.
std::vector<uint8_t> encodeVideoScript(const VideoScript& script);

}  // namespace formats
