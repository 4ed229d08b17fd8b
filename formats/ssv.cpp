/*
 * Turns video scripts into commands and back. The first line is a directory; after it, a command
 * is a keyword line followed by its parameters, one a line. ScriptReader pulls all of them from
 * one line source, so readDirectory has to come before next, and next must take exactly the
 * parameters of each keyword or the lines after it would be misread. Encoding writes the same
 * lines in the same order.
 */
#include "formats/ssv.h"

#include <algorithm>
#include <array>

#include "formats/decimal.h"
#include "formats/text_lines.h"

namespace formats {

namespace {

struct KeywordInfo {
    ScriptCommandKind kind;
    std::string_view keyword;
    int parameters;
};

// The counts must agree with what ScriptReader::next reads and scriptCommandLines writes; both
// have their own switch and do not consult this table.
constexpr std::array<KeywordInfo, 9> kKeywords = {{
    {ScriptCommandKind::LoadPicture, "LOAD PICTURE", 3},
    {ScriptCommandKind::SetDelay, "SET DELAY", 2},
    {ScriptCommandKind::LoadPalette, "LOAD PALETTE", 1},
    {ScriptCommandKind::ShowPictures, "SHOW PICTURES", 0},
    {ScriptCommandKind::ClearPicture, "CLEAR PICTURE", 0},
    {ScriptCommandKind::ChangeColor, "CHANGE COLOR", 1},
    {ScriptCommandKind::ColorPalette, "COLOR PALETTE", 3},
    {ScriptCommandKind::LoadSound, "LOAD SOUND", 2},
    {ScriptCommandKind::PlaySound, "PLAY SOUND", 1},
}};

const KeywordInfo* infoOf(ScriptCommandKind kind) {
    for (const auto& k : kKeywords)
        if (k.kind == kind) return &k;
    return nullptr;
}

int32_t numberOrZero(std::string_view text) { return parseDecimal(text).value_or(0); }

}  // namespace

std::string_view scriptKeyword(ScriptCommandKind kind) {
    auto* info = infoOf(kind);
    return info ? info->keyword : std::string_view();
}

int scriptParameterCount(ScriptCommandKind kind) {
    auto* info = infoOf(kind);
    return info ? info->parameters : 0;
}

std::optional<ScriptCommandKind> scriptKeywordKind(std::string_view line) {
    for (const auto& k : kKeywords)
        if (line == k.keyword) return k.kind;
    return std::nullopt;
}

// Wraps to 16 bits and takes the result as signed: 65531 gives -5 and 40000 gives -25536.
int16_t scriptCoordinate(std::string_view text) { return int16_t(uint16_t(numberOrZero(text))); }

// The cut to 16 bits comes before the limit, so -1 becomes 65535 and then 18, while 65536 becomes
// 0.
uint16_t scriptSpeed(std::string_view text) { return std::min<uint16_t>(uint16_t(numberOrZero(text)), 18); }

uint16_t scriptSeconds(std::string_view text) { return std::min<uint16_t>(uint16_t(numberOrZero(text)), 255); }

uint8_t scriptByte(std::string_view text) { return uint8_t(numberOrZero(text)); }

// Keeps text that is no number apart from slot 0. Numbers wrap, so 256 gives slot 0.
std::optional<uint8_t> scriptSlot(std::string_view text) {
    auto value = parseDecimal(text);
    if (!value) return std::nullopt;
    return uint8_t(*value);
}

// Seconds other than 0 override the speed. With 0 seconds, speed 0 gives 19 ticks and speed 18
// gives 1; the limit keeps a larger speed from going lower. The 255 seconds that scriptSeconds
// allows give 4641 ticks, which fits 16 bits.
uint16_t frameDelayTicks(uint16_t speed, uint16_t seconds) {
    if (seconds == 0) return uint16_t(19 - std::min<uint16_t>(speed, 18));
    // seconds x 18.2 in tenths, rounded half to even
    uint32_t tenths = uint32_t(seconds) * 182;
    uint32_t ticks = tenths / 10;
    uint32_t rest = tenths % 10;
    // 3 seconds are 546 tenths, 54 rest 6, so 55 ticks; 2 seconds are 364, rest 4, so 36.
    if (rest > 5 || (rest == 5 && ticks % 2 == 1)) ++ticks;
    return uint16_t(ticks);
}

bool ScriptReader::readDirectory(std::string& directory) { return source_(directory); }

// When the source has run out, the parameter is empty text, so a command cut short by the end of
// the script still comes out.
std::string ScriptReader::parameter() {
    std::string line;
    if (!source_(line)) line.clear();
    return line;
}

std::optional<ScriptCommand> ScriptReader::next() {
    std::string line;
    if (!source_(line)) return std::nullopt;
    ScriptCommand c;
    auto kind = scriptKeywordKind(line);
    if (!kind) {
        c.line = std::move(line);
        return c;
    }
    c.kind = *kind;
    switch (c.kind) {
    case ScriptCommandKind::LoadPicture:
        c.fileName = parameter();
        // Separate statements fix the reading order; as arguments of one call, the parameter()
        // calls could run in either order and swap x and y.
        c.x = scriptCoordinate(parameter());
        c.y = scriptCoordinate(parameter());
        break;
    case ScriptCommandKind::SetDelay:
        c.speed = scriptSpeed(parameter());
        c.seconds = scriptSeconds(parameter());
        c.delayTicks = frameDelayTicks(c.speed, c.seconds);
        break;
    case ScriptCommandKind::LoadPalette: c.fileName = parameter(); break;
    case ScriptCommandKind::ChangeColor: c.colour = scriptByte(parameter()); break;
    case ScriptCommandKind::ColorPalette:
        c.red = scriptByte(parameter());
        c.green = scriptByte(parameter());
        c.blue = scriptByte(parameter());
        break;
    case ScriptCommandKind::LoadSound:
        c.fileName = parameter();
        c.slot = scriptSlot(parameter());
        break;
    case ScriptCommandKind::PlaySound: c.slot = scriptSlot(parameter()); break;
    case ScriptCommandKind::ShowPictures:
    case ScriptCommandKind::ClearPicture:
    case ScriptCommandKind::Skipped: break;
    }
    return c;
}

VideoScript parseVideoScript(std::span<const uint8_t> bytes) {
    TextLineReader lines(bytes);
    ScriptReader reader([&lines](std::string& line) { return lines.readLine(line); });
    VideoScript script;
    if (!reader.readDirectory(script.directory)) return script;
    while (auto command = reader.next()) script.commands.push_back(std::move(*command));
    return script;
}

std::string withDefaultExtension(std::string_view name, std::string_view extension) {
    std::string lower(1, '.');
    lower += extension;
    std::string upper = lower;
    for (auto& ch : lower) ch = char(ch >= 'A' && ch <= 'Z' ? ch + 32 : ch);
    for (auto& ch : upper) ch = char(ch >= 'a' && ch <= 'z' ? ch - 32 : ch);
    std::string result(name);
    if (result.find(lower) == std::string::npos && result.find(upper) == std::string::npos) result += lower;
    return result;
}

// Counterpart of scriptCoordinate: -5 is written as 65531, which reads back as -5.
std::string coordinateText(int32_t typed) { return std::to_string(uint16_t(typed)); }

std::string byteText(int32_t typed) { return std::to_string(uint8_t(typed)); }

std::vector<std::string> scriptCommandLines(const ScriptCommand& c) {
    if (c.kind == ScriptCommandKind::Skipped) return {c.line};
    std::vector<std::string> lines{std::string(scriptKeyword(c.kind))};
    // An absent slot still takes up a line, so the next keyword is not read as the slot.
    auto slotText = [&] { return c.slot ? byteText(*c.slot) : std::string(); };
    switch (c.kind) {
    case ScriptCommandKind::LoadPicture:
        lines.insert(lines.end(), {c.fileName, coordinateText(c.x), coordinateText(c.y)});
        break;
    case ScriptCommandKind::SetDelay:
        // delayTicks is left out, since reading derives it again from these two.
        lines.insert(lines.end(), {std::to_string(c.speed), std::to_string(c.seconds)});
        break;
    case ScriptCommandKind::LoadPalette: lines.push_back(c.fileName); break;
    case ScriptCommandKind::ChangeColor: lines.push_back(byteText(c.colour)); break;
    case ScriptCommandKind::ColorPalette:
        lines.insert(lines.end(), {byteText(c.red), byteText(c.green), byteText(c.blue)});
        break;
    case ScriptCommandKind::LoadSound: lines.insert(lines.end(), {c.fileName, slotText()}); break;
    case ScriptCommandKind::PlaySound: lines.push_back(slotText()); break;
    case ScriptCommandKind::ShowPictures:
    case ScriptCommandKind::ClearPicture:
    case ScriptCommandKind::Skipped: break;
    }
    return lines;
}

std::vector<uint8_t> encodeVideoScript(const VideoScript& script) {
    std::vector<uint8_t> out;
    auto put = [&out](std::string_view line) {
        out.insert(out.end(), line.begin(), line.end());
        out.push_back('\r');
        out.push_back('\n');
    };
    // Written even when empty, because the reader takes the first line as the directory whatever
    // it holds.
    put(script.directory);
    for (const auto& command : script.commands)
        for (const auto& line : scriptCommandLines(command)) put(line);
    return out;
}

}  // namespace formats
