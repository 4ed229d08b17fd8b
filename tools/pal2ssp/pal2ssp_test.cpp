// pal2ssp run as a program in a folder of PAL files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "pal2ssp-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        fs::create_directory(drive());
    }
    ~TempFolder() { fs::remove_all(root_); }
    fs::path root() const { return root_; }
    fs::path drive() const { return root_ / "c"; }

private:
    fs::path root_;
};

Bytes readBytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

void writeText(const fs::path& p, const std::string& s) {
    std::ofstream f(p, std::ios::binary);
    f << s;
}

std::string shellQuoted(const fs::path& p) { return "'" + p.string() + "'"; }

int runTool(const TempFolder& t) {
    const char* build = std::getenv("KORVANDA_BUILD_DIR");
    if (!build) ADD_FAILURE() << "KORVANDA_BUILD_DIR is not set";
    std::string cmd = "cd " + shellQuoted(t.drive()) + " && env PC_DRIVE_C=" + shellQuoted(t.drive()) +
                      " PC_DISPLAY=headless PC_CLOCK=virtual " +
                      shellQuoted(fs::path(build ? build : ".") / "bin" / "pal2ssp") + " >" +
                      shellQuoted(t.root() / "stdout") + " 2>" + shellQuoted(t.root() / "stderr");
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Pal2ssp, ConvertsEveryPalFile) {
    TempFolder t;
    writeText(t.drive() / "MENU.PAL", "255 128 0\r\n300 -1 7");
    writeText(t.drive() / "EMPTY.PAL", "");
    writeText(t.drive() / "low.pal", "1 2 3\r\n\r\n");
    writeText(t.drive() / "OLD.PAL", "9 9 9\r\n");
    writeText(t.drive() / "OLD.ssp", std::string(768, 'x'));
    writeText(t.drive() / "NOTE.TXT", "1 2 3\r\n");
    fs::create_directory(t.drive() / "DIR.PAL");
    ASSERT_EQ(runTool(t), 0);
    EXPECT_TRUE(readBytes(t.root() / "stdout").empty());
    EXPECT_EQ(readBytes(t.drive() / "MENU.ssp"), (Bytes{0xFF, 0x80, 0x00, 44, 255, 7}));
    EXPECT_EQ(readBytes(t.drive() / "EMPTY.ssp"), (Bytes{0, 0, 0}));
    EXPECT_EQ(readBytes(t.drive() / "low.ssp"), (Bytes{1, 2, 3, 0, 0, 0}));
    EXPECT_EQ(readBytes(t.drive() / "OLD.ssp"), (Bytes{9, 9, 9}));
    EXPECT_FALSE(fs::exists(t.drive() / "NOTE.ssp"));
    EXPECT_FALSE(fs::exists(t.drive() / "DIR.ssp"));
}

TEST(Pal2ssp, NoPalFilesWritesNothing) {
    TempFolder t;
    writeText(t.drive() / "A.TXT", "1 2 3\r\n");
    ASSERT_EQ(runTool(t), 0);
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(t.drive())) names.push_back(e.path().filename());
    EXPECT_EQ(names, (std::vector<std::string>{"A.TXT"}));
}

}  // namespace
