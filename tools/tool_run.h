// For the tools' end-to-end tests: runs a built tool headless in a fresh drive C with
// an input script and a text screen dump, and reads back what it left.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tooltest {

namespace fs = std::filesystem;

inline std::string readText(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

inline void writeText(const fs::path& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary);
    f << text;
}

inline std::string quoted(const std::string& s) { return "'" + s + "'"; }

// The rows of a text screen dump.
inline std::vector<std::string> screenRows(const std::string& dump) {
    std::vector<std::string> rows;
    std::istringstream in(dump);
    std::string row;
    while (std::getline(in, row)) rows.push_back(row);
    return rows;
}

// `count` screen characters of a dump row from column x of row y (both 1-based).
inline std::string at(const std::vector<std::string>& rows, int x, int y, size_t count) {
    if (y < 1 || size_t(y) > rows.size()) return "<no row>";
    const std::string& r = rows[size_t(y - 1)];
    std::string out;
    size_t column = 1;
    for (size_t i = 0; i < r.size(); ++column) {
        auto b = uint8_t(r[i]);
        size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
        if (column >= size_t(x) && column < size_t(x) + count) out += r.substr(i, len);
        i += len;
    }
    return out;
}

class ToolRun {
public:
    explicit ToolRun(std::string tool) : tool_(std::move(tool)) {
        std::string pattern = (fs::temp_directory_path() / (tool_ + "-XXXXXX")).string();
        root_ = mkdtemp(pattern.data());
        fs::create_directory(drive());
    }
    ~ToolRun() { fs::remove_all(root_); }
    ToolRun(const ToolRun&) = delete;
    ToolRun& operator=(const ToolRun&) = delete;

    fs::path drive() const { return root_ / "c"; }
    std::string snapPath(const std::string& name) const { return (root_ / name).string(); }

    // Runs the tool with one parameter (none when empty) and the input script; returns
    // its exit code.
    int run(const std::string& parameter, const std::string& script) {
        writeText(root_ / "input.txt", script);
        const char* build = std::getenv("KORVANDA_BUILD_DIR");
        if (!build) ADD_FAILURE() << "KORVANDA_BUILD_DIR is not set";
        std::string cmd = "cd " + quoted(drive()) + " && env PC_DRIVE_C=" + quoted(drive()) +
                          " PC_DISPLAY=headless PC_CLOCK=virtual PC_TEXT=none PC_AUDIO=0 PC_INPUT=" +
                          quoted(root_ / "input.txt") + " PC_TEXT_DUMP=" + quoted(root_ / "screen.txt") + " " +
                          quoted(fs::path(build ? build : ".") / "bin" / tool_) +
                          (parameter.empty() ? "" : " " + quoted(parameter)) + " >" + quoted(root_ / "stdout") +
                          " 2>" + quoted(root_ / "stderr");
        int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string stdoutText() const { return readText(root_ / "stdout"); }
    std::string stderrText() const { return readText(root_ / "stderr"); }
    // The screen at the end, and at a `snap` of the script.
    std::vector<std::string> screen() const { return screenRows(readText(root_ / "screen.txt")); }
    std::vector<std::string> snap(const std::string& name) const { return screenRows(readText(snapPath(name))); }
    std::string file(const std::string& name) const { return readText(drive() / name); }

private:
    std::string tool_;
    fs::path root_;
};

}  // namespace tooltest
