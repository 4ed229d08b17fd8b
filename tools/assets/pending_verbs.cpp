// Verbs whose work is still to come: they say so and do nothing.
#include "tools/assets/command_line.h"
#include "tools/assets/verbs.h"

namespace assets {

namespace {
// Takes the same way out as a mistyped command line, so a verb here ends with the exit code
// usageError gives and a script can't take it for a success.
int notYet(std::string_view verb) { return usageError(verb, "not available in this build yet"); }
}  // namespace

// The arguments are left unnamed because nothing looks at them: a correct command line gets the
// same answer as a wrong one, and no file is opened.
int runExport(std::span<const std::string>) { return notYet("export"); }
extern const std::string_view kExportHelp = "Usage: korvanda-assets export [OPTION]... OBR...\n";
int runImport(std::span<const std::string>) { return notYet("import"); }
extern const std::string_view kImportHelp = "Usage: korvanda-assets import [OPTION]... PNG...\n";
int runPalette(std::span<const std::string>) { return notYet("palette"); }
extern const std::string_view kPaletteHelp = "Usage: korvanda-assets palette IN OUT\n";
int runTexts(std::span<const std::string>) { return notYet("texts"); }
extern const std::string_view kTextsHelp = "Usage: korvanda-assets texts export|import IN [-o OUT]\n";
int runSheet(std::span<const std::string>) { return notYet("sheet"); }
extern const std::string_view kSheetHelp = "Usage: korvanda-assets sheet [OPTION]... FOLDER|OBR...\n";

}  // namespace assets
