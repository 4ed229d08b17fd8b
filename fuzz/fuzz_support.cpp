/*
 * Keeps one temporary folder per process as drive C and runs program code against it on a virtual
 * PC. The first use of the drive builds the folder, copies the demo content in and records what it
 * holds. Each runOnMachine call then writes the script if it changed, sets the PC_* variables,
 * runs the program under a timer and has the drive remove what the run added. Files present at the
 * record are not restored when a run alters them, so a target that needs the old bytes writes them
 * again.
 */
#include "fuzz/fuzz_support.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <vector>

#include <signal.h>
#include <unistd.h>

#include "fuzz/program_state.h"
#include "platform/machine/machine.h"

namespace fs = std::filesystem;

namespace fuzz {
namespace {

// Memory-backed where the host has it (every run rewrites files there), unless TMPDIR
// names a place.
fs::path temporaryBase() {
    std::error_code ec;
    if (!std::getenv("TMPDIR") && fs::is_directory("/dev/shm", ec) && access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return fs::temp_directory_path();
}

constexpr std::string_view kFolderPrefix = "korvanda-fuzz-";

// A process that ends in a finding leaves its folder behind: the folders of processes
// that no longer run go when the next one starts.
void removeAbandonedFolders(const fs::path& base) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(base, ec)) {
        std::string name = e.path().filename().string();
        if (name.compare(0, kFolderPrefix.size(), kFolderPrefix) != 0) continue;
        // The number ends at the next dash: "korvanda-fuzz-1234-abcdef" gives 1234. A name without
        // digits gives 0 and is left alone.
        int pid = std::atoi(name.c_str() + kFolderPrefix.size());
        // Signal 0 sends nothing and only asks whether the process exists. Another user's live
        // process fails with EPERM, not ESRCH, so its folder stays.
        if (pid > 0 && kill(pid, 0) != 0 && errno == ESRCH) fs::remove_all(e.path(), ec);
    }
}

struct Drive {
    std::string root;
    std::string c;
    Drive() {
        fs::path base = temporaryBase();
        removeAbandonedFolders(base);
        // mkdtemp fills in the X's in place, hence the writable string; the process id stands in
        // front for removeAbandonedFolders to read.
        std::string pattern = (base / (std::string(kFolderPrefix) + std::to_string(getpid()) + "-XXXXXX")).string();
        char* made = mkdtemp(pattern.data());
        if (!made) std::abort();
        root = made;
        c = root + "/c";
        fs::create_directories(c);
        std::error_code ec;
        const char* demo = std::getenv("KORVANDA_DEMO_DIR");
        std::string from = demo ? demo : KORVANDA_DEMO_DIR;
        if (fs::is_directory(from, ec)) fs::copy(from, c, fs::copy_options::recursive, ec);
        fs::remove(c + "/korvanda.cfg", ec);
        // Host paths of the runs (a script's snap) land here too.
        fs::current_path(root, ec);
        // Created before keep() so that it counts as part of the folder: clean() would otherwise
        // delete the script, which runOnMachine does not rewrite while it stays the same.
        std::ofstream(root + "/input.pcinput");
        keep();
    }
    // What the folder holds now is what every run starts with.
    void keep() {
        entries.clear();
        folders.clear();
        std::error_code ec;
        folders[root] = fs::last_write_time(root, ec);
        for (const auto& e : fs::recursive_directory_iterator(root, ec)) {
            entries.insert(e.path().string());
            if (e.is_directory()) folders[e.path().string()] = fs::last_write_time(e.path(), ec);
        }
    }
    // Removes what a run added; only folders whose time moved are listed.
    void clean() {
        std::error_code ec;
        for (auto& [folder, time] : folders) {
            // Adding or removing an entry moves a folder's time, so an unchanged time saves the
            // listing. Rewriting a file's contents does not move it.
            if (fs::last_write_time(folder, ec) == time) continue;
            // Collected first, so that nothing is removed from the folder while it is being
            // iterated.
            std::vector<fs::path> added;
            for (const auto& e : fs::directory_iterator(folder, ec))
                if (!entries.count(e.path().string())) added.push_back(e.path());
            for (const auto& p : added) fs::remove_all(p, ec);
            // The removals moved the time again; without the new value the next run would list
            // this folder for nothing.
            time = fs::last_write_time(folder, ec);
        }
    }
    std::set<std::string> entries;
    std::map<std::string, fs::file_time_type> folders;
    ~Drive() {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
};

Drive& drive() {
    static Drive d;
    return d;
}

// Replaces a value that is already set, so these win over the environment the process was started
// with.
void setDefault(const char* name, const char* value) { setenv(name, value, 1); }

// A one-shot timer that switches the machine off at the bound.
struct TimeBound {
    pc::TimerEvent event;
    bool reached = false;
};

}  // namespace

const std::string& driveC() { return drive().c; }

void keepDrive() { drive().keep(); }

void writeFile(std::string_view name, std::span<const uint8_t> bytes) {
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before a run opens it.
    std::ofstream(driveC() + "/" + std::string(name), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> readFile(std::string_view name) {
    std::ifstream in(driveC() + "/" + std::string(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void removeFile(std::string_view name) {
    std::error_code ec;
    fs::remove(driveC() + "/" + std::string(name), ec);
}

int runOnMachine(const std::function<void()>& program, uint32_t ticks, const std::vector<std::string>& args,
                 const std::string& script) {
    std::string scriptPath = drive().root + "/input.pcinput";
    // Most targets run every input with the same script: written once.
    static std::string written;
    static bool any = false;
    if (!any || script != written) {
        std::ofstream(scriptPath, std::ios::binary | std::ios::trunc) << script;
        written = script;
        any = true;
    }
    setDefault("PC_INPUT", scriptPath.c_str());
    setDefault("PC_DRIVE_C", driveC().c_str());
    setDefault("PC_DISPLAY", "headless");
    setDefault("PC_TEXT", "none");
    setDefault("PC_AUDIO", "0");
    setDefault("PC_CLOCK", "virtual");
    setDefault("PC_JOYSTICK", "1");
    std::vector<std::string> words{"fuzz"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into the strings of `words`, which must not change until the program has
    // ended.
    for (auto& w : words) argv.push_back(w.data());
    TimeBound bound;
    int code = pc::runProgram(int(argv.size()), argv.data(), [&] {
        pc::Machine& m = pc::Machine::get();
        // One tick is 65536 units of the machine's clock: the default 2000 ticks end 131,072,000
        // units from now.
        bound.event.when = m.now() + uint64_t(ticks) * 65536;
        bound.event.fire = [&] {
            bound.reached = true;
            m.powerOff(kTimeBound);
        };
        m.addTimer(&bound.event);
        resetProgramState();
        try {
            program();
        } catch (...) {
            // The machine holds the address of an event in this stack frame, so it is taken off on
            // this path as well as on a normal return.
            m.removeTimer(&bound.event);
            throw;
        }
        m.removeTimer(&bound.event);
    });
    drive().clean();
    // The flag decides, so the result at the bound does not depend on the code runProgram returns.
    return bound.reached ? kTimeBound : code;
}

}  // namespace fuzz
