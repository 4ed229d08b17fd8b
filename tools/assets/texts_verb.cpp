// texts export / texts import: texty.def and its editable text file.
#include "tools/assets/command_line.h"
#include "tools/assets/files.h"
#include "tools/assets/text_file.h"
#include "tools/assets/verbs.h"

namespace assets {

namespace fs = std::filesystem;

// A const at namespace scope has internal linkage by default; extern gives this definition the
// external linkage that the declaration in verbs.h promises. The tests look for the opening words
// of the usage line and for "Exit codes" in it.
extern const std::string_view kTextsHelp = R"(Usage: korvanda-assets texts export [-o TEXT] [TEXTY.DEF]
       korvanda-assets texts import [-o TEXTY.DEF] TEXT

texts export writes the text definitions file (texty.def of the current folder
unless another is named) as a UTF-8 text file (default: the same name with .txt):
each text is its number in brackets, then its long and its short text:

  [5]
  long = Nastavení volnoběhu motoru
  short = Otáčky motoru

Edit the texts there, add new ones at the end with the next number, and texts
import writes the file back as texty.def (default: the same name with .def). An
unchanged file gives the same bytes. A text's number is its place in the file:
the numbers run from 0 in order, none missing.

A long text holds at most 80 characters, a short one 40, of code page 852 (the
Czech letters and the PC's line and block characters); a shorter one is padded
with bytes of 0. In the text file a byte that is not a character to see is
written \xNN (two hex digits): those below 32, 127, 240 and 255, and a space that
ends a text (editors drop it otherwise); a backslash is \\. A field padded with
other bytes than 0 says so, "long pad 20 = ...", and keeps that padding. Lines
starting with # are comments.

Refused, with the line number, and nothing written: a text too long, a character
code page 852 does not have, a number out of its place, a field that is neither
long nor short; texty.def whose size is not whole records of 120 bytes (a last
record of only its 80-byte long text is kept, as the front end reads it).

Exit codes: 0 written, 1 the input refused, 2 the command line not understood, 3
the output could not be written.
)";

namespace {

constexpr OptionSpec kOptions[] = {{"-o", true}};

// Runs one direction from start to end. Usage is judged first, then the output is planned, the
// input read and the whole result built in memory. The write comes last, so an input that is
// refused leaves an existing output as it was.
int runOne(bool exporting, std::span<const std::string> args) {
    const char* verb = exporting ? "texts export" : "texts import";
    std::optional<ParsedArguments> parsed = parseArguments(verb, args, kOptions);
    if (!parsed) return kExitUsage;
    if (parsed->operands.size() > 1) return usageError(verb, "one input at a time");
    if (parsed->operands.empty() && !exporting) return usageError(verb, "no text file named");
    // Export without an operand falls back to texty.def. Import has no such default and has
    // already returned a usage error above, so operands[0] is read here only when it exists.
    const std::vector<std::string> inputs = {parsed->operands.empty() ? "texty.def" : parsed->operands[0]};
    Report report;
    std::optional<OutputPlan> plan = planOutputs(verb, inputs, parsed->value("-o"), exporting ? ".txt" : ".def",
                                                 report);
    if (!plan) return planFailure(report);
    // The default output name can equal the input: exporting a file already called a.txt plans
    // a.txt. Stopping here, before the read, keeps the source from being replaced by its own
    // conversion.
    if (fs::path(inputs[0]) == plan->outputs[0]) return usageError(verb, "the output would replace the input");
    std::string why;
    std::optional<std::vector<uint8_t>> bytes = readInput(inputs[0], why);
    if (!bytes) {
        report.refuse(inputs[0], why);
        return report.exitCode();
    }
    std::vector<uint8_t> out;
    if (exporting) {
        // The result holds either a text or an error, so the error is read only when the text is
        // absent.
        TextsExport e = exportTexts(*bytes);
        if (!e.text) {
            report.refuse(inputs[0], e.error);
            return report.exitCode();
        }
        out.assign(e.text->begin(), e.text->end());
    } else {
        // The view borrows the storage of bytes and carries its length, so a zero byte in the file
        // does not end the text early. bytes must outlive the call.
        TextsImport i = importTexts(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
        if (!i.textyDef) {
            report.refuse(inputs[0], i.error);
            return report.exitCode();
        }
        out = std::move(*i.textyDef);
    }
    if (!writeOutput(plan->outputs[0], out, why)) report.writeFailed(plan->outputs[0], why);
    return report.exitCode();
}

}  // namespace

int runTexts(std::span<const std::string> args) {
    // The empty test must come first, because args[0] does not exist in an empty span.
    if (args.empty() || (args[0] != "export" && args[0] != "import"))
        return usageError("texts", "export or import expected");
    // Help is looked for after the direction word, so "texts import --help" is answered before
    // runOne can complain that no text file is named.
    if (auto answered = answerHelp(args.subspan(1), kTextsHelp)) return *answered;
    return runOne(args[0] == "export", args.subspan(1));
}

}  // namespace assets
