// What the verbs share: options, output names, and writes that replace a file whole or
// leave it, never through a link.
#include "tools/assets/command_line.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tools/assets/files.h"

namespace assets {
namespace {

namespace fs = std::filesystem;

// A folder for one test, emptied on entry and removed on exit. Its name comes from the seed and
// the running test's name, so it can be created only inside a test, and a second one in the same
// test would wipe and share the first.
class TempFolder {
public:
    TempFolder() {
        path_ = fs::temp_directory_path() /
                ("korvanda-assets-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted earlier run may have left, since the tests count files and expect
        // some names to be missing.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempFolder() { fs::remove_all(path_); }
    fs::path operator/(const std::string& name) const { return path_ / name; }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A file that cannot be opened reads as an empty string, so comparing with a non-empty text also
// proves that the file is there.
std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream closes at the end of the statement, so the bytes are written out before the
// test goes on.
void put(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

constexpr OptionSpec kOptions[] = {{"-o", true}, {"--palette", true}, {"--dither"}};

// Covers both ways to give a value, a flag, and an operand that starts with a dash after "--".
TEST(CommandLine, OptionsAndOperands) {
    const std::vector<std::string> args = {"a.png", "-o", "out", "--palette=p.ssp", "--dither", "--", "-b.png"};
    std::optional<ParsedArguments> parsed = parseArguments("import", args, kOptions);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->operands, (std::vector<std::string>{"a.png", "-b.png"}));
    EXPECT_EQ(parsed->value("-o"), "out");
    EXPECT_EQ(parsed->value("--palette"), "p.ssp");
    EXPECT_TRUE(parsed->has("--dither"));
    EXPECT_FALSE(parsed->has("--transparent"));
    // In turn: an unknown option, a value missing at the end, a value given to a flag, and an
    // option given twice.
    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"--colour"}, {"-o"}, {"--dither=1"}, {"-o", "a", "-o", "b"}})
        EXPECT_FALSE(parseArguments("import", bad, kOptions)) << bad[0];
}

// Both ends of the range are accepted. "256" and "-1" parse but lie outside it, "7x" has a
// character left over, and "" holds no number.
TEST(CommandLine, NumberOptionsWithinTheirRange) {
    const OptionSpec spec[] = {{"--transparent", true}};
    for (const auto& [text, want] : std::vector<std::pair<std::string, std::optional<int>>>{{"0", 0},
                                                                                            {"255", 255},
                                                                                            {"256", std::nullopt},
                                                                                            {"-1", std::nullopt},
                                                                                            {"7x", std::nullopt},
                                                                                            {"", std::nullopt}}) {
        const std::vector<std::string> args = {"--transparent", text};
        // The parse result is dereferenced directly because parsing must succeed for each text,
        // even "-1" and ""; only numberOption may reject them.
        EXPECT_EQ(numberOption("export", *parseArguments("export", args, spec), "--transparent", 0, 255, -1), want)
            << text;
    }
    // An absent option gives -1 although the range starts at 0, which shows that the fallback is
    // not checked against it.
    EXPECT_EQ(numberOption("export", ParsedArguments{}, "--transparent", 0, 255, -1), -1);
}

// The steps build on each other: the folder made for two inputs is the existing folder that the
// single input is then placed in. None of the inputs exists, since planning does not read them.
TEST(CommandLine, OutputsBesideIntoAFolderOrAsNamed) {
    TempFolder t;
    Report report;
    const std::vector<std::string> one = {"art/menu.obr"}, two = {"a/x.obr", "b/y.OBR"};
    EXPECT_EQ(planOutputs("export", one, std::nullopt, ".png", report)->outputs, std::vector<fs::path>{"art/menu.png"});
    EXPECT_EQ(planOutputs("export", one, (t / "m.png").string(), ".png", report)->outputs,
              std::vector<fs::path>{t / "m.png"});
    const std::string folder = (t / "new").string();
    EXPECT_EQ(planOutputs("export", two, folder, ".png", report)->outputs,
              (std::vector<fs::path>{t / "new" / "x.png", t / "new" / "y.png"}));
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(planOutputs("export", one, folder, ".png", report)->outputs,
              std::vector<fs::path>{t / "new" / "menu.png"});
    put(t / "file.png", "x");
    EXPECT_FALSE(planOutputs("export", two, (t / "file.png").string(), ".png", report));  // one file for two
    const std::vector<std::string> same = {"a/x.obr", "b/x.obr"};
    // Both inputs would become "x.png" in the folder.
    EXPECT_FALSE(planOutputs("export", same, folder, ".png", report));
    // The two failures above were usage errors, which leave the report untouched; planFailure
    // relies on this to return kExitUsage.
    EXPECT_TRUE(report.clean());
    // The parent of "in" is an ordinary file, so making the folder fails. That goes to the report
    // and gives code 3 instead of a usage error.
    EXPECT_FALSE(planOutputs("export", two, (t / "file.png" / "in").string(), ".png", report));
    EXPECT_EQ(report.exitCode(), kExitWriteFailed);
}

TEST(Files, AWriteReplacesWholeKeepsModeAndLeavesNothingElse) {
    TempFolder t;
    std::string why;
    const std::vector<uint8_t> bytes = {'n', 'e', 'w'};
    ASSERT_TRUE(writeOutput(t / "a.obr", bytes, why)) << why;
    put(t / "b.obr", "old");
    // The new file gets its mode from the process defaults, so an unusual one such as 0640 shows
    // whether the old file's mode was carried over.
    fs::permissions(t / "b.obr", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(writeOutput(t / "b.obr", bytes, why)) << why;
    EXPECT_EQ(contents(t / "b.obr"), "new");
    EXPECT_EQ(fs::status(t / "b.obr").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    size_t files = 0;
    // The iterator also returns names that start with a dot, so a temporary file left behind would
    // raise the count above 2.
    for (const auto& e : fs::directory_iterator(t.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 2u) << "no temporary file stays";
}

// Besides the refusals, the end of the test checks their effect: the link's target keeps its text
// and the dangling link's target is not created.
TEST(Files, NeverThroughALinkOrOntoAFolder) {
    TempFolder t;
    put(t / "target", "keep");
    fs::create_symlink(t / "target", t / "link.png");
    // A check that followed links would take this name for a free one, because its target does not
    // exist.
    fs::create_symlink(t / "nowhere", t / "dangling.png");
    fs::create_directory(t / "folder.png");
    std::string why;
    for (const char* name : {"link.png", "dangling.png"}) {
        EXPECT_FALSE(writeOutput(t / name, std::vector<uint8_t>{1}, why)) << name;
        EXPECT_NE(why.find("symbolic link"), std::string::npos) << why;
    }
    EXPECT_FALSE(writeOutput(t / "folder.png", std::vector<uint8_t>{1}, why));
    EXPECT_FALSE(writeOutput(t / "missing" / "x.png", std::vector<uint8_t>{1}, why));
    EXPECT_EQ(contents(t / "target"), "keep");
    EXPECT_FALSE(fs::exists(t / "nowhere"));
}

TEST(Files, ReadsOrdinaryFilesOnly) {
    TempFolder t;
    // 200000 bytes exceed readInput's block of 65536, so the loop runs four times: three full
    // blocks, then 3392 bytes.
    put(t / "a", std::string(200000, 'x'));
    std::string why;
    std::optional<std::vector<uint8_t>> read = readInput(t / "a", why);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), 200000u);
    // A folder must be told from a missing file by its message, not just fail.
    EXPECT_FALSE(readInput(t.path(), why));
    EXPECT_EQ(why, "not an ordinary file");
    EXPECT_FALSE(readInput(t / "b", why));
    EXPECT_EQ(why, "no such file");
}

}  // namespace
}  // namespace assets
