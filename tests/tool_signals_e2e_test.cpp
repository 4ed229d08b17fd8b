// The tools that wait for typed input, run in a pseudo-terminal as a person runs them,
// ended by SIGINT (Ctrl+C typed), SIGTERM or SIGHUP while they wait: each ends at once
// and leaves the folder as before the run. A second signal that comes while the first
// is pending (two sent together) ends the process at once, and the files are put back
// too.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e.h"

extern char** environ;

namespace {

// A tool on the real clock with an 80 x 25 pseudo-terminal as its terminal.
class PtyRun {
public:
    PtyRun(const e2e::Folder& folder, const std::string& name, const std::vector<std::string>& args) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
        std::string slave = ptsname(master_);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e)
            if (std::string(*e).rfind("PC_", 0) != 0) env.emplace_back(*e);
        for (const char* kv : {"PC_DISPLAY=headless", "PC_AUDIO=0", "PC_TEXT=terminal", "TERM=xterm"})
            env.emplace_back(kv);
        env.push_back("PC_DRIVE_C=" + folder.path());
        std::vector<std::string> argStrings{e2e::program(name)};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv, envp;
        for (auto& s : argStrings) argv.push_back(s.data());
        for (auto& s : env) envp.push_back(s.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            int fd = open(slave.c_str(), O_RDWR);
            struct winsize size {};
            size.ws_col = 80;
            size.ws_row = 25;
            ioctl(fd, TIOCSCTTY, 0);
            ioctl(fd, TIOCSWINSZ, &size);
            for (int to : {0, 1, 2}) dup2(fd, to);
            if (chdir(folder.path().c_str()) != 0) _exit(127);
            execve(argv[0], argv.data(), envp.data());
            _exit(127);
        }
    }
    ~PtyRun() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // Reads the terminal until `text` has been drawn (escape sequences left out)
    // since the last keys typed; false after 30 s.
    bool waitFor(const std::string& text) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (shown().find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > end || !readSome(100)) return false;
        }
        return true;
    }
    void type(const std::string& keys) {
        from_ = seen_.size();
        (void)!write(master_, keys.data(), keys.size());
    }

    // The exit code (128 + the signal that ended it); -1 when it did not end in 30 s.
    int exitCode() {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int status = 0;
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) return -1;
            readSome(20);
        }
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Reads the terminal until the program has drawn what the keys typed last made
    // it draw and waits again (nothing new for 300 ms); false after 30 s.
    bool settle() {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            size_t before = seen_.size();
            if (!readSome(300) || std::chrono::steady_clock::now() > end) return false;
            if (seen_.size() == before && before > from_) return true;
        }
    }
    const std::string& seen() const { return seen_; }
    std::string shown() const {
        std::string text;
        for (size_t i = from_; i < seen_.size(); ++i) {
            if (seen_[i] != '\x1b' || i + 1 == seen_.size() || seen_[i + 1] != '[') {
                text += seen_[i];
                continue;
            }
            i += 2;
            while (i < seen_.size() && !(seen_[i] >= 0x40 && seen_[i] <= 0x7E)) ++i;
        }
        return text;
    }

private:
    bool readSome(int ms) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, ms) < 0) return false;
        if (p.revents & POLLIN) {
            char buffer[4096];
            ssize_t n = read(master_, buffer, sizeof buffer);
            if (n > 0) seen_.append(buffer, size_t(n));
            if (n <= 0) return !(p.revents & POLLHUP) || waitpid(pid_, nullptr, WNOHANG) == 0;
        }
        return true;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    std::string seen_;
    size_t from_ = 0;
};

struct Ending {
    const char* what;
    int signal;  // 0: Ctrl+C typed
    int second;  // a second signal at once after the first (another one: the same would merge with it)
    int exitCode;
};

const Ending kEndings[] = {
    {"Ctrl+C typed", 0, 0, 0},
    {"SIGINT", SIGINT, 0, 0},
    {"SIGTERM", SIGTERM, 0, 0},
    {"SIGHUP", SIGHUP, 0, 0},
    {"SIGTERM and SIGHUP together", SIGTERM, SIGHUP, 0},
};

// Ends the run as `e` says; the file `name` must then be as before the run: `before`,
// or no file.
void endAndExpectAsBefore(PtyRun& run, const Ending& e, const e2e::Folder& f, const std::string& name,
                          const std::optional<std::string>& before) {
    if (e.signal == 0) {
        run.type("\x03");
    } else {
        kill(run.pid(), e.signal);
        if (e.second) kill(run.pid(), e.second);
    }
    // Two signals end the process at once, by the one taken second, unless the first
    // was taken before the second came; the folder is the same either way.
    int code = run.exitCode();
    if (e.second) {
        EXPECT_TRUE(code == 0 || code == 128 + e.signal || code == 128 + e.second) << code;
    } else {
        EXPECT_EQ(code, e.exitCode);
    }
    EXPECT_EQ(f.exists(name), before.has_value());
    if (before) {
        EXPECT_EQ(f.read(name), *before);
    }
}

}  // namespace

TEST(ToolSignals, TextdefWaitingForALineLeavesNoFileOfItsOwn) {
    for (const Ending& e : kEndings) {
        for (bool existed : {false, true}) {
            SCOPED_TRACE(std::string(e.what) + (existed ? ", texty.def there before" : ", no texty.def before"));
            e2e::Folder f;
            const std::string old(240, 'x');
            if (existed) f.write("texty.def", old);
            PtyRun run(f, "textdef", {});
            ASSERT_TRUE(run.started());
            ASSERT_TRUE(run.waitFor("rozliseni 320x200:")) << run.seen();
            run.type("Ahoj");
            ASSERT_TRUE(run.waitFor("Ahoj"));
            endAndExpectAsBefore(run, e, f, "texty.def", existed ? std::optional(old) : std::nullopt);
        }
    }
}

TEST(ToolSignals, SsvmakerAtAPromptPutsItsScriptBack) {
    for (const Ending& e : kEndings) {
        for (bool atLine : {false, true}) {
            for (bool existed : {false, true}) {
                SCOPED_TRACE(std::string(e.what) + (atLine ? ", at a line" : ", at the menu") +
                             (existed ? ", INTRO.ssv there before" : ", no INTRO.ssv before"));
                e2e::Folder f;
                std::filesystem::create_directory(f.file("INTRO"));
                const std::string old = "OLD\r\nSHOW PICTURES\r\n";
                if (existed) f.write("INTRO.ssv", old);
                PtyRun run(f, "ssvmaker", {"INTRO"});
                ASSERT_TRUE(run.started());
                ASSERT_TRUE(run.waitFor("PREHRANI ZVUKU")) << testing::PrintToString(run.seen());
                // A command first, so the script holds more than its first line.
                run.type("4");
                if (atLine) {
                    run.type("612");  // the keys wait for the dialog in the keyboard's buffer
                    ASSERT_TRUE(run.settle());
                }
                endAndExpectAsBefore(run, e, f, "INTRO.ssv", existed ? std::optional(old) : std::nullopt);
            }
        }
    }
}
