// The verbs of korvanda-assets: each takes the arguments after its name and returns
// the exit code (command_line.h); its help is the text of `korvanda-assets VERB --help`.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace assets {

int runExport(std::span<const std::string> args);
extern const std::string_view kExportHelp;

int runImport(std::span<const std::string> args);
extern const std::string_view kImportHelp;

int runPalette(std::span<const std::string> args);
extern const std::string_view kPaletteHelp;

int runTexts(std::span<const std::string> args);
extern const std::string_view kTextsHelp;

int runSheet(std::span<const std::string> args);
extern const std::string_view kSheetHelp;

}  // namespace assets
