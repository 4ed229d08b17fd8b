// Running the built programs headless on the virtual clock, in a temporary folder.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace e2e {

struct Run {
    int exitCode = -1;  // 128 + the signal when one ended it
    std::string out;    // standard output
    std::string err;    // standard error
    long maxRssKb = 0;  // the most host memory it held
};

// A temporary drive C:, inside a folder of its own that also holds what the program
// must not find on its drive (the input script, its output, snaps, screen dumps).
class Folder {
public:
    Folder();
    ~Folder();
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    // Drive C:.
    const std::string& path() const { return path_; }
    std::string file(const std::string& relative) const { return path_ + "/" + relative; }
    void write(const std::string& relative, const std::string& bytes) const;
    std::string read(const std::string& relative) const;
    bool exists(const std::string& relative) const;
    // A file beside drive C:.
    std::string beside(const std::string& name) const { return root_ + "/" + name; }
    std::string readBeside(const std::string& name) const;

private:
    std::string root_;
    std::string path_;
};

// The whole of a file; empty when it cannot be read.
std::string readFile(const std::string& path);

// The path of a built program.
std::string program(const std::string& name);

// The demo folder the build makes.
std::string demoFolder();

// Runs `programName` with `args` in `folder` (its drive C and working directory),
// headless on the virtual clock, with the input script `script` (none when empty) and
// extra variables. Other PC_* variables of the test's environment are cleared.
Run run(const Folder& folder, const std::string& programName, const std::vector<std::string>& args,
        const std::string& script, const std::map<std::string, std::string>& env = {});

// The same in two steps, for a test that acts while the program runs.
struct Started {
    int pid = -1;
    std::string outPath, errPath;
};
// `unprivileged`: as the user nobody when the test runs as root, so that file
// permissions count (the folder must then let nobody in).
Started start(const Folder& folder, const std::string& programName, const std::vector<std::string>& args,
              const std::string& script, const std::map<std::string, std::string>& env = {}, bool unprivileged = false);
Run finish(const Started& started);
// `start` for one of several programs at once on one drive C:: each has a script and
// output files of its own, told apart by `index`.
Started startAlongside(const Folder& folder, int index, const std::string& programName,
                       const std::vector<std::string>& args, const std::string& script,
                       const std::map<std::string, std::string>& extra = {});

// `run` without a script, with `input` on standard input (a file beside drive C:)
// instead of /dev/null.
Run runWithInput(const Folder& folder, const std::string& programName, const std::vector<std::string>& args,
                 const std::string& input, const std::map<std::string, std::string>& env = {});

// Whether runs as nobody are possible where the test runs as root (setpriv).
bool canRunUnprivileged();

}  // namespace e2e
