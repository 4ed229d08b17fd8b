// The machine variables as a user meets them: the README's tables, the man pages and
// --help say what the table of platform/machine/config.cpp says, and a capture that
// would write over the input script stops the program before it starts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "platform/machine/config.h"
#include "tests/e2e.h"

namespace fs = std::filesystem;

namespace {

// The root of the source tree, set by the build; README.md and the man pages are read from there,
// not from a test's own folder.
const std::string kSource = KORVANDA_SOURCE_DIR;

// Builds the row exactly as README.md must spell it, since the test compares whole lines: one
// space around each bar and the name in backticks. A bar inside one of the texts would give a
// sixth one, and the test's five-bar filter would pass over that row.
std::string readmeRow(const pc::MachineVariable& v) {
    return "| `" + std::string(v.name) + "` | " + std::string(v.form) + " | " + std::string(v.fallback) + " | " +
           std::string(v.meaning) + " |";
}

std::set<std::string> variablesNamedIn(const std::string& text) {
    std::set<std::string> names;
    // The last character must be a letter, so "PC_FM_" at the end of a word yields "PC_FM", and a
    // bare "PC_" yields nothing.
    static const std::regex name("PC_[A-Z_]+[A-Z]");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator(); ++it)
        names.insert(it->str());
    return names;
}

TEST(MachineVariables, TheReadmeHasOneRowOfEachAsTheTableSaysIt) {
    std::istringstream readme(e2e::readFile(kSource + "/README.md"));
    std::set<std::string> rows;
    // Five bars make four cells; a line starting with a variable in a table of another width is
    // not collected.
    for (std::string line; std::getline(readme, line);)
        if (line.rfind("| `PC_", 0) == 0 && std::count(line.begin(), line.end(), '|') == 5) rows.insert(line);
    std::string expected;
    for (const pc::MachineVariable& v : pc::machineVariables()) {
        std::string row = readmeRow(v);
        // Each match is taken out of the set, so what is left after the loop are README rows that
        // no table entry accounts for.
        EXPECT_EQ(rows.erase(row), 1u) << "README.md lacks the row\n" << row;
        expected += row + "\n";
    }
    for (const std::string& row : rows) ADD_FAILURE() << "README.md has a row the table has not:\n" << row;
    if (HasFailure()) std::fprintf(stderr, "The table's rows:\n%s", expected.c_str());
}

TEST(MachineVariables, ManPagesAndHelpNameTheSameKnownVariables) {
    for (const char* program : {"frontend", "pcx2obr", "pal2ssp", "ssvmaker", "textdef"}) {
        SCOPED_TRACE(program);
        e2e::Folder f;
        auto help = e2e::run(f, program, {"--help"}, "");
        ASSERT_EQ(help.exitCode, 0);
        // Without this heading find gives npos and substr throws, which fails the test. The block
        // runs to the first blank line, or to the end of the text.
        std::string block = help.out.substr(help.out.find("Machine variables"));
        block = block.substr(0, block.find("\n\n"));
        auto inHelp = variablesNamedIn(block);
        for (const std::string& name : inHelp) {
            const pc::MachineVariable* v = pc::findMachineVariable(name);
            ASSERT_TRUE(v) << name;
            // The two spaces ask for an indented entry of its own; a mention inside another
            // entry's sentence is not enough.
            EXPECT_NE(block.find("  " + name), std::string::npos) << name;
        }
        // The front end's page is that of its installed name.
        std::string page = std::string(program) == "frontend" ? "korvanda.1" : std::string(program) + ".1";
        std::string man = e2e::readFile((fs::path(kSource) / "man" / page).string());
        std::string environment = man.substr(man.find(".SH ENVIRONMENT"));
        // The search starts at 4 to step over the section's own ".SH ", which would otherwise
        // match at 0 and leave an empty string.
        environment = environment.substr(0, environment.find(".SH ", 4));
        EXPECT_EQ(variablesNamedIn(environment), inHelp);
        // Names outside the two sections count here too: they must be known variables, but need
        // not be listed in the help block.
        for (const std::string& name : variablesNamedIn(help.out + man))
            EXPECT_TRUE(pc::findMachineVariable(name)) << name;
    }
}

TEST(MachineVariables, ACaptureOrScriptLineNamingTheInputScriptIsRefusedBeforeTheStart) {
    const std::string script = "wait 1\nkey Esc\n";
    struct Case {
        const char* what;
        std::map<std::string, std::string> env;  // "@" stands for the script's path
        std::string extraLine;
        std::string error;
    };
    const Case cases[] = {
        {"text dump", {{"PC_TEXT_DUMP", "@"}}, "", "pc: PC_TEXT_DUMP='@' names the input script"},
        {"DAC capture", {{"PC_DAC_WAV", "@"}}, "", "pc: PC_DAC_WAV='@' names the input script"},
        {"FM capture by another name",
         {{"PC_FM_WAV", "../c/../input.script"}},
         "",
         "pc: PC_FM_WAV='../c/../input.script' names the input script"},
        {"FM capture through a hard link",
         {{"PC_FM_WAV", "hard.wav"}},
         "",
         "pc: PC_FM_WAV='hard.wav' names the input script"},
        {"snap line",
         {},
         "snap ../input.script\n",
         "pc: PC_INPUT line 3: 'snap ../input.script' names the input script"},
        {"memory line through a link",
         {},
         "memory link.txt\n",
         "pc: PC_INPUT line 3: 'memory link.txt' names the input script"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e2e::Folder f;
        std::string path = f.beside("input.script");
        // The file must exist before it can be hard-linked; the run then puts the script into it.
        std::ofstream(path) << "";
        ASSERT_EQ(fs::path(f.path()).filename(), "c");  // the relative names above lead out of drive C:
        fs::create_hard_link(path, f.file("hard.wav"));
        fs::create_symlink(path, f.file("link.txt"));
        auto env = c.env;
        for (auto& [name, value] : env)
            if (value == "@") value = path;
        std::string error = c.error;
        // Messages that quote a relative name have no "@" and stay as they are.
        if (auto at = error.find('@'); at != std::string::npos) error.replace(at, 1, path);
        auto r = e2e::run(f, "frontend", {}, script + c.extraLine, env);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, error + " (PC_INPUT); a capture never overwrites it\n");
        // An untouched script shows that the refusal came before any capture wrote to it.
        EXPECT_EQ(e2e::readFile(path), script + c.extraLine);
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    // A capture beside the script, and a snap of another name, are no clash.
    e2e::Folder f;
    auto r = e2e::run(f, "frontend", {"/s"}, "wait 1\nsnap shot.txt\nkey Esc\nkey Esc\n",
                      {{"PC_TEXT_DUMP", f.beside("text.txt")}});
    // Exit code 1 is that of the refusal; only this code is ruled out here.
    EXPECT_NE(r.exitCode, 1) << r.err;
    EXPECT_TRUE(f.exists("shot.txt"));
}

}  // namespace
