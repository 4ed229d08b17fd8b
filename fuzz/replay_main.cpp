// Replays inputs through a fuzz target without libFuzzer: files, folders (every file in
// them) and FOLDER/*.ext patterns (the files of that extension, any case).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// Comes from the fuzz target linked with this main, which calls it once for each collected input
// and ignores its result.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

namespace {

// The parameter is unsigned char because tolower is undefined for negative values, which a plain
// char above 127 can give.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool collect(const std::string& arg, std::vector<fs::path>& out) {
    std::string folder = arg, extension;
    if (auto star = arg.rfind("/*"); star != std::string::npos && star + 2 <= arg.size()) {
        folder = arg.substr(0, star);
        extension = lower(arg.substr(star + 2));
    }
    std::error_code ec;
    if (fs::is_regular_file(folder, ec)) {
        out.push_back(fs::absolute(folder));
        return true;
    }
    if (!fs::is_directory(folder, ec)) return false;
    std::vector<fs::path> found;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.is_regular_file() && (extension.empty() || lower(e.path().extension().string()) == extension))
            found.push_back(e.path());
    for (auto& f : found) f = fs::absolute(f);  // the targets change the current folder
    // Directory order is unspecified; sorting makes the replay order repeatable within each
    // argument.
    std::sort(found.begin(), found.end());
    out.insert(out.end(), found.begin(), found.end());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        // All arguments are resolved before the first replay, so a wrong one ends the program with
        // nothing run.
        if (!collect(argv[i], inputs)) {
            std::fprintf(stderr, "replay: %s: no such file or folder\n", argv[i]);
            return 1;
        }
    }
    for (const auto& path : inputs) {
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
        // Printed before the call, so when an input stops the process the last line names it.
        std::fprintf(stderr, "replay: %s (%zu bytes)\n", path.c_str(), bytes.size());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("replayed %zu inputs\n", inputs.size());
    return 0;
}
