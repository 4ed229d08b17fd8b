// The setup program in a real pseudo-terminal that the user resizes: while it is
// smaller than 80 x 25 only the note of the size it needs shows, keys wait until it
// has grown, and a signal still ends the program as its end item does.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/e2e.h"

namespace {

using namespace std::chrono_literals;

constexpr char kNote[] = "Enlarge it to go on.";
constexpr char kDown[] = "\x1b[B";
constexpr size_t kCells = size_t(80) * 25;

// The 80 x 25 cells that the terminal shows after `ansi` (positions, clears, UTF-8
// text; colours and modes are passed over).
std::vector<std::string> screenOf(const std::string& ansi) {
    std::vector<std::string> cells(kCells, " ");
    int row = 0, column = 0;
    for (size_t i = 0; i < ansi.size();) {
        auto c = uint8_t(ansi[i]);
        if (c == 0x1B && i + 1 < ansi.size() && ansi[i + 1] == '[') {
            size_t end = i + 2;
            while (end < ansi.size() && !(ansi[end] >= 0x40 && ansi[end] <= 0x7E)) ++end;
            if (end >= ansi.size()) break;
            std::string params = ansi.substr(i + 2, end - i - 2);
            if (ansi[end] == 'H') {
                row = column = 0;
                if (auto semi = params.find(';'); semi != std::string::npos) {
                    row = std::atoi(params.c_str()) - 1;
                    column = std::atoi(params.c_str() + semi + 1) - 1;
                }
            } else if (ansi[end] == 'J' && params == "2") {
                cells.assign(cells.size(), " ");
            }
            i = end + 1;
        } else if (c == '\r') {
            column = 0;
            ++i;
        } else if (c == '\n') {
            ++row;
            ++i;
        } else {
            size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
            if (row >= 0 && row < 25 && column >= 0 && column < 80)
                cells[size_t(row) * 80 + size_t(column)] = ansi.substr(i, len);
            ++column;
            i += len;
        }
    }
    return cells;
}

// The row of the section list's marker (">" in column 3), or -1.
int markedSection(const std::string& ansi) {
    auto cells = screenOf(ansi);
    for (int section = 0; section < 12; ++section)
        if (cells[size_t(6 + section) * 80 + 3] == ">") return section;
    return -1;
}

// `frontend /s` on the real clock with its text screen in a terminal of its own.
class Terminal {
public:
    Terminal(const e2e::Folder& folder, int columns, int rows) {
        winsize ws{};
        ws.ws_col = uint16_t(columns);
        ws.ws_row = uint16_t(rows);
        std::string exe = e2e::program("frontend");
        pid_ = forkpty(&master_, nullptr, nullptr, &ws);
        if (pid_ == 0) {
            for (const char* name : {"PC_INPUT", "PC_CLOCK", "PC_TEXT_DUMP", "DISPLAY", "WAYLAND_DISPLAY"})
                unsetenv(name);
            setenv("PC_DISPLAY", "headless", 1);
            setenv("PC_TEXT", "terminal", 1);
            setenv("PC_AUDIO", "0", 1);
            setenv("PC_DRIVE_C", folder.path().c_str(), 1);
            setenv("TERM", "xterm", 1);
            if (chdir(folder.path().c_str()) != 0) _exit(126);
            execl(exe.c_str(), exe.c_str(), "/s", static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~Terminal() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    bool started() const { return pid_ > 0; }

    // Reads what the program shows until `text` appears after `from`, for a few seconds
    // at most; the place after it, or npos.
    size_t waitFor(const std::string& text, size_t from = 0) {
        auto deadline = std::chrono::steady_clock::now() + 20s;
        for (;;) {
            if (size_t at = shown_.find(text, from); at != std::string::npos) return at + text.size();
            if (std::chrono::steady_clock::now() > deadline || !readFor(50ms)) return std::string::npos;
        }
    }
    // Reads what comes for a while.
    void readAWhile(std::chrono::milliseconds span) {
        auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end && readFor(20ms)) {
        }
    }
    void type(const std::string& keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size())); }
    void resize(int columns, int rows) {
        winsize ws{};
        ws.ws_col = uint16_t(columns);
        ws.ws_row = uint16_t(rows);
        ioctl(master_, TIOCSWINSZ, &ws);  // the program gets SIGWINCH
    }
    void signal(int number) { kill(pid_, number); }
    // The exit code, once the program ends within a few seconds; -1 if it does not.
    int exitCode() {
        auto deadline = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < deadline) {
            readFor(20ms);
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                ended_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        return -1;
    }
    const std::string& shown() const { return shown_; }

private:
    // False once the terminal is closed.
    bool readFor(std::chrono::milliseconds span) {
        pollfd p{master_, POLLIN, 0};
        int ready = poll(&p, 1, int(span.count()));
        if (ready <= 0) return ready == 0;
        char buf[4096];
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) return false;
        shown_.append(buf, size_t(n));
        return true;
    }

    int master_ = -1;
    pid_t pid_ = -1;
    bool ended_ = false;
    std::string shown_;
};

}  // namespace

TEST(SetupInATerminal, KeysTypedWhileItIsTooSmallWaitUntilItHasGrown) {
    e2e::Folder f;
    Terminal t(f, 80, 25);
    ASSERT_TRUE(t.started());
    ASSERT_NE(t.waitFor("KONEC/ULOŽIT"), std::string::npos) << t.shown();
    t.readAWhile(300ms);  // the start is over: the section list waits for a key
    ASSERT_EQ(markedSection(t.shown()), 0);

    t.resize(70, 22);
    size_t note = t.waitFor(kNote);
    ASSERT_NE(note, std::string::npos) << t.shown();
    t.type(kDown);
    t.type(kDown);
    t.readAWhile(500ms);
    EXPECT_EQ(t.shown().substr(note), "") << "nothing but the note while the terminal is too small";

    t.resize(80, 25);
    size_t grown = t.waitFor("KONEC/ULOŽIT", note);
    ASSERT_NE(grown, std::string::npos) << t.shown().substr(note);
    t.readAWhile(500ms);
    // The two Downs, kept, took the selection from "VIDEO" to "AUDIO".
    EXPECT_EQ(markedSection(t.shown()), 2);
    for (int i = 0; i < 9; ++i) t.type(kDown);
    t.readAWhile(300ms);
    t.type("\r");
    EXPECT_EQ(t.exitCode(), 0);
    EXPECT_TRUE(f.exists("korvanda.cfg"));
}

TEST(SetupInATerminal, ASignalWhileItIsTooSmallEndsItAsItsEndItemDoes) {
    e2e::Folder f;
    Terminal t(f, 70, 22);
    ASSERT_TRUE(t.started());
    ASSERT_NE(t.waitFor(kNote), std::string::npos) << t.shown();
    std::remove(f.file("korvanda.cfg").c_str());  // written at start: the end writes it again
    t.signal(SIGTERM);
    EXPECT_EQ(t.exitCode(), 0) << t.shown();
    EXPECT_TRUE(f.exists("korvanda.cfg"));
}
