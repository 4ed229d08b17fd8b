/*
 * Runs a built program on a throwaway drive C and collects its exit code, its output and its peak
 * memory. A Folder owns a temporary root: drive C is the subfolder c, and the script, standard
 * input and captured output lie beside it. The public ways to start a program lead to
 * startProgram, which prepares environment, arguments and redirections and returns without
 * waiting. finish then reaps the process and reads the captured files, so it has to be called once
 * for each start, while the Folder still exists.
 */
#include "tests/e2e.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace e2e {
namespace fs = std::filesystem;

Folder::Folder() {
    std::string pattern = (fs::temp_directory_path() / "korvanda-e2e-XXXXXX").string();
    // mkdtemp replaces the six X in place, hence the writable string. It creates the folder with
    // mode 0700, which startProgram has to widen for a run as nobody.
    char* made = mkdtemp(pattern.data());
    root_ = made ? made : "";
    path_ = root_ + "/c";
    fs::create_directory(path_);
}

Folder::~Folder() {
    // With the error code a failed removal is ignored; an exception leaving a destructor would end
    // the whole test program.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void Folder::write(const std::string& relative, const std::string& bytes) const {
    fs::path p = fs::path(path_) / relative;
    // Lets a test write "INTRO/logo.obr" to a fresh drive without making the folder first.
    fs::create_directories(p.parent_path());
    // The temporary stream is closed at the end of the statement, so a program started next sees
    // the complete file.
    std::ofstream(p, std::ios::binary) << bytes;
}

std::string Folder::read(const std::string& relative) const { return readFile(file(relative)); }

std::string Folder::readBeside(const std::string& name) const { return readFile(beside(name)); }

bool Folder::exists(const std::string& relative) const { return fs::exists(fs::path(path_) / relative); }

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The variable names the build folder and gets "/bin" added, while the compiled-in fallback is
// already the folder of the programs.
std::string program(const std::string& name) {
    const char* dir = std::getenv("KORVANDA_BUILD_DIR");
    std::string base = dir ? std::string(dir) + "/bin" : std::string(KORVANDA_BIN_DIR);
    return base + "/" + name;
}

std::string demoFolder() {
    const char* build = std::getenv("KORVANDA_BUILD_DIR");
    return std::string(build ? build : ".") + "/demo";
}

// A test that is not root has nothing to drop, so setpriv matters only for root.
bool canRunUnprivileged() { return ::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) == 0; }

namespace {

Started startProgram(const Folder& folder, const std::string& programName, const std::vector<std::string>& args,
                     const std::string& script, const std::string& stdinPath,
                     const std::map<std::string, std::string>& extra, bool unprivileged, const std::string& tag = "") {
    // Later assignments win: the inherited variables, then the defaults for a headless run, then
    // the script, then the caller's extras.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        auto eq = kv.find('=');
        if (eq == std::string::npos) continue;
        std::string key = kv.substr(0, eq);
        // Settings of the shell that runs the tests must not reach the program, or results would
        // depend on the desktop.
        if (key.rfind("PC_", 0) == 0 || key == "DISPLAY" || key == "WAYLAND_DISPLAY") continue;
        env[key] = kv.substr(eq + 1);
    }
    env["PC_DISPLAY"] = "headless";
    env["PC_CLOCK"] = "virtual";
    env["PC_AUDIO"] = "0";
    env["PC_TEXT"] = "none";
    env["PC_DRIVE_C"] = folder.path();
    std::string scriptPath = folder.beside("input" + tag + ".script");
    // Without a script PC_INPUT stays unset. The tag keeps programs on one drive apart: index 2
    // writes input-2.script.
    if (!script.empty()) {
        std::ofstream(scriptPath, std::ios::binary) << script;
        env["PC_INPUT"] = scriptPath;
    }
    for (auto& [k, v] : extra) env[k] = v;
    std::vector<std::string> envStrings;
    for (auto& [k, v] : env) envStrings.push_back(k + "=" + v);
    // The pointers lead into envStrings, which must not grow or change from here on. The same
    // holds for argv and argStrings below.
    std::vector<char*> envp;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::string exe = program(programName);
    std::vector<std::string> argStrings{exe};
    if (unprivileged && ::geteuid() == 0) {
        ::chmod(folder.beside("").c_str(), 0755);  // nobody may reach drive C:
        exe = "/usr/bin/setpriv";
        // exe already names setpriv here, so the list becomes setpriv, its options, the program's
        // path and then the program's own arguments.
        argStrings.insert(argStrings.begin(), {exe, "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
    }
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& s : argStrings) argv.push_back(s.data());
    argv.push_back(nullptr);

    Started started;
    started.outPath = folder.beside("stdout" + tag);
    started.errPath = folder.beside("stderr" + tag);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, started.outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, started.errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // File actions run in the child in the order they were added, and the program is executed
    // after them: a relative program path would be looked up from drive C.
    posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
    pid_t pid = 0;
    // When the spawn fails, pid keeps its -1, and finish then leaves the exit code at -1 too.
    if (posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) started.pid = pid;
    posix_spawn_file_actions_destroy(&actions);
    return started;
}

}  // namespace

Started start(const Folder& folder, const std::string& programName, const std::vector<std::string>& args,
              const std::string& script, const std::map<std::string, std::string>& extra, bool unprivileged) {
    return startProgram(folder, programName, args, script, "/dev/null", extra, unprivileged);
}

Started startAlongside(const Folder& folder, int index, const std::string& programName,
                       const std::vector<std::string>& args, const std::string& script,
                       const std::map<std::string, std::string>& extra) {
    return startProgram(folder, programName, args, script, "/dev/null", extra, false, "-" + std::to_string(index));
}

Run finish(const Started& started) {
    Run r;
    if (started.pid > 0) {
        int status = 0;
        struct rusage usage {};
        // wait4 is used because it also returns the resource usage of this one child; Linux gives
        // ru_maxrss in kilobytes.
        wait4(started.pid, &status, 0, &usage);
        // A program ended by SIGTERM (15) is reported as 143, as a shell does.
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.maxRssKb = usage.ru_maxrss;
    }
    // Read only after the wait, when the program has written its last output.
    r.out = readFile(started.outPath);
    r.err = readFile(started.errPath);
    return r;
}

Run run(const Folder& folder, const std::string& programName, const std::vector<std::string>& args,
        const std::string& script, const std::map<std::string, std::string>& extra) {
    return finish(start(folder, programName, args, script, extra));
}

Run runWithInput(const Folder& folder, const std::string& programName, const std::vector<std::string>& args,
                 const std::string& input, const std::map<std::string, std::string>& extra) {
    std::string path = folder.beside("stdin");
    // Written in full before the start, so the program reads these bytes and then meets the end of
    // its input.
    std::ofstream(path, std::ios::binary) << input;
    return finish(startProgram(folder, programName, args, "", path, extra, false));
}

}  // namespace e2e
