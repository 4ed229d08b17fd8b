// The window host on a virtual X screen of 1024 x 768 (Xvfb, started here): its first
// size and minimum size, the pointer in the black bars, and rest while minimised or
// covered.
#include "platform/host/window.h"
#include "platform/host/window_fit.h"
#include "platform/host/window_x11.h"

#include <SDL.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/bios/bios.h"
#include "platform/machine/cpu.h"
#include "platform/machine/memory.h"
#include "platform/test_machine.h"

namespace in = pc::internal;

namespace {

// An X server of its own for the test program, on the first free display.
class VirtualScreen {
public:
    VirtualScreen() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (pid_ > 0 && poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~VirtualScreen() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

class WindowHost : public ::testing::Test {
protected:
    static void SetUpTestSuite() { screen_ = new VirtualScreen; }
    static void TearDownTestSuite() {
        delete screen_;
        screen_ = nullptr;
    }

    void SetUp() override {
        if (screen_->display().empty()) GTEST_SKIP() << "Xvfb did not start (is the xvfb package installed?)";
        setenv("DISPLAY", screen_->display().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);  // no GL driver on the virtual screen
        folder_ = pc::testing::makeTempFolder();
    }
    void TearDown() override {
        machine_.reset();
        std::error_code ec;
        if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
    }

    // A machine with the window host, still in text mode (no window yet).
    void attach(int scale = 2) {
        pc::MachineConfig c;
        c.clock = pc::ClockMode::Virtual;
        c.display = pc::DisplayMode::Window;
        c.text = pc::TextDisplay::None;
        c.scale = scale;
        c.driveC = folder_;
        machine_ = std::make_unique<pc::Machine>(c);
        in::assembleMachine(*machine_);
        in::attachVideoHost(*machine_);
    }
    // Graphics mode 13h, once the window shows it.
    void showGraphics() {
        pc::Regs r;
        r.ax = 0x0013;
        pc::intr(0x10, r);
        uint64_t before = in::windowPresents();
        ASSERT_TRUE(pumpUntil([&] { return in::windowPresents() > before; })) << "the window showed nothing";
    }

    // A machine with the window host, in graphics mode 13h, once the window shows it.
    void start(int scale = 2) {
        attach(scale);
        // Held to the end of the test program: SDL then keeps its X libraries loaded,
        // so the leak checker can name what they keep for the life of the process.
        SDL_InitSubSystem(SDL_INIT_VIDEO);
        showGraphics();
        if (HasFatalFailure()) return;
        // The one window there is (those of earlier tests are closed).
        for (uint32_t id = 1; id < 1000 && !window_; ++id) window_ = SDL_GetWindowFromID(id);
        ASSERT_NE(window_, nullptr);
    }

    // Runs the machine until `done` holds, for at most a few seconds of the host's time.
    bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds patience = std::chrono::seconds(5)) {
        auto deadline = std::chrono::steady_clock::now() + patience;
        while (std::chrono::steady_clock::now() < deadline) {
            machine_->poll();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // A new colour on every call, so there is always something to show.
    static void changePalette() {
        static int n = 0;
        pc::outb(0x3C8, 0);
        for (int i = 0; i < 3; ++i) pc::outb(0x3C9, uint8_t(++n & 63));
    }
    // Presents while the program changes the palette for a while of the host's time.
    uint64_t presentsWhileDrawing(std::chrono::milliseconds span) {
        uint64_t before = in::windowPresents();
        auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) {
            changePalette();
            machine_->poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return in::windowPresents() - before;
    }

    // Draws until a tenth of a second passes without a present, for at most a few seconds.
    bool drawUntilResting() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline)
            if (presentsWhileDrawing(std::chrono::milliseconds(100)) == 0) return true;
        return false;
    }

    bool resize(int w, int h) {
        SDL_SetWindowSize(window_, w, h);
        return pumpUntil([&] {
            int cw = 0, ch = 0;
            SDL_GetWindowSize(window_, &cw, &ch);
            return cw == w && ch == h;
        });
    }

    static VirtualScreen* screen_;
    std::string folder_;
    std::unique_ptr<pc::Machine> machine_;
    SDL_Window* window_ = nullptr;
};

VirtualScreen* WindowHost::screen_ = nullptr;

// SDL is loaded with the first window: a machine that shows nothing yet (text mode,
// no text window) has not loaded it.
// Runs the current test alone in a new process of this program (with `flag` set in its
// environment); its exit status.
int runCurrentTestAlone(const char* flag) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
    pid_t pid = fork();
    if (pid == 0) {
        setenv(flag, "1", 1);
        execl("/proc/self/exe", "window_test", filter.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(WindowHost, SdlIsLoadedWithTheFirstWindow) {
    // An earlier test of this program may have loaded SDL already: the check runs in a
    // process of its own.
    constexpr const char* kAlone = "KORVANDA_TEST_ALONE";
    if (!std::getenv(kAlone)) {
        EXPECT_EQ(runCurrentTestAlone(kAlone), 0);
        return;
    }
    auto sdlLoaded = [] {
        void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (handle) dlclose(handle);
        return handle != nullptr;
    };
    attach();
    for (int i = 0; i < 10; ++i) machine_->poll();
    EXPECT_FALSE(sdlLoaded());
    showGraphics();
    EXPECT_TRUE(sdlLoaded());
}

TEST_F(WindowHost, AScaleTooLargeForTheDesktopIsReducedAndTheWindowKeepsItsMinimumSize) {
    ::testing::internal::CaptureStderr();
    start(16);
    std::string err = ::testing::internal::GetCapturedStderr();
    if (HasFatalFailure()) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    EXPECT_EQ(w, 960);  // scale 3: 960 x 720 and a title bar fit 1024 x 768
    EXPECT_EQ(h, 720);
    EXPECT_EQ(err, "pc: PC_SCALE=16 does not fit the desktop of 1024 x 768; the window opens at scale 3\n");
    EXPECT_STREQ(SDL_GetWindowTitle(window_), "KORVANDA");

    SDL_GetWindowMinimumSize(window_, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    SDL_SetWindowSize(window_, 200, 100);
    EXPECT_TRUE(pumpUntil([&] {
        SDL_GetWindowSize(window_, &w, &h);
        return w == 320 && h == 240;
    })) << "the window is "
        << w << " x " << h;
}

TEST_F(WindowHost, AScaleThatFitsIsKeptWithoutAWord) {
    ::testing::internal::CaptureStderr();
    start(2);
    std::string err = ::testing::internal::GetCapturedStderr();
    if (HasFatalFailure()) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(err, "");
}

// The pointer moved by the X server into each black bar: the mouse driver's position
// is the nearest point of the picture's edge.
TEST_F(WindowHost, PointerInEachBlackBarGoesToThePictureEdge) {
    start();
    if (HasFatalFailure()) return;
    struct Case {
        const char* where;
        int windowW, windowH;  // the picture is 640 x 480 wide, or 400 x 300 tall
        int x, y;
        int driverX, driverY;
    } cases[] = {
        {"left bar", 1000, 480, 20, 240, 0, 100},     {"left bar, top", 1000, 480, 100, 0, 0, 0},
        {"right bar", 1000, 480, 950, 120, 639, 50},  {"right bar, bottom", 1000, 480, 999, 479, 639, 199},
        {"picture", 1000, 480, 500, 240, 320, 100},   {"top bar", 400, 700, 200, 50, 320, 0},
        {"bottom bar", 400, 700, 100, 650, 160, 199}, {"top bar, left corner", 400, 700, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(resize(c.windowW, c.windowH)) << c.where;
        SDL_WarpMouseInWindow(window_, c.x, c.y);
        auto& ms = pc::mouse();
        bool there = pumpUntil([&] { return ms.x == c.driverX && ms.y == c.driverY; });
        EXPECT_TRUE(there) << c.where << ": the driver has " << ms.x << ", " << ms.y;
    }
}

// Alt+Enter to full screen and back: the host's pointer stays where it is, and the
// mouse driver follows it to the point of the picture it now lies over, also through a
// reset and a move by the program (a mode switch does both).
TEST_F(WindowHost, FullScreenOnAndOffLeavesThePointerAndTheDriverFollowsIt) {
    start();
    if (HasFatalFailure()) return;
    auto& ms = pc::mouse();
    SDL_WarpMouseInWindow(window_, 160, 120);
    ASSERT_TRUE(pumpUntil([&] { return ms.x == 160 && ms.y == 50; })) << ms.x << ", " << ms.y;
    int pointerX = 0, pointerY = 0, x = 0, y = 0;
    ASSERT_TRUE(in::queryPointer(window_, x, y, &pointerX, &pointerY));
    for (bool full : {true, false}) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = SDL_GetWindowID(window_);
        e.key.state = SDL_PRESSED;
        e.key.keysym.scancode = SDL_SCANCODE_RETURN;
        e.key.keysym.sym = SDLK_RETURN;
        e.key.keysym.mod = KMOD_LALT;
        SDL_PushEvent(&e);
        // Without a window manager the window may keep the full screen's size.
        int w = 0, h = 0;
        ASSERT_TRUE(pumpUntil([&] {
            SDL_GetWindowSize(window_, &w, &h);
            return full == bool(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) &&
                   (!full || (w == 1024 && h == 768));
        })) << (full ? "full screen" : "window")
            << ": " << w << " x " << h;
        pumpUntil([] { return false; }, std::chrono::milliseconds(200));
        SDL_GetWindowSize(window_, &w, &h);
        int nowX = 0, nowY = 0;
        ASSERT_TRUE(in::queryPointer(window_, x, y, &nowX, &nowY));
        EXPECT_EQ(nowX, pointerX) << "the pointer is not moved";
        EXPECT_EQ(nowY, pointerY);
        in::DriverPoint want = in::driverPointer(x, y, in::pictureRect(w, h, 320, 240));
        EXPECT_TRUE(pumpUntil([&] { return ms.x == want.x && ms.y == want.y; }))
            << (full ? "full screen" : "window") << ": the driver has " << ms.x << ", " << ms.y << ", not " << want.x
            << ", " << want.y;
        for (uint16_t function : {0x0000, 0x0004}) {
            pc::Regs r;
            r.ax = function;
            r.cx = 320;
            r.dx = 100;
            pc::intr(0x33, r);
            EXPECT_EQ(ms.x, want.x) << function;
            EXPECT_EQ(ms.y, want.y) << function;
        }
    }
    // Moves go on being followed.
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_WarpMouseInWindow(window_, 100, 90);
    in::DriverPoint want = in::driverPointer(100, 90, in::pictureRect(w, h, 320, 240));
    EXPECT_TRUE(pumpUntil([&] { return ms.x == want.x && ms.y == want.y; })) << ms.x << ", " << ms.y;
}

// Minimised, the window draws nothing while the machine goes on; shown again, it does.
TEST_F(WindowHost, NothingIsPresentedWhileMinimised) {
    start();
    if (HasFatalFailure()) return;
    auto windowEvent = [&](SDL_WindowEventID what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(window_);
        e.window.event = uint8_t(what);
        SDL_PushEvent(&e);
    };
    ASSERT_TRUE(pumpUntil([&] {
        changePalette();
        return in::windowPresents() >= 3;
    }));

    windowEvent(SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_TRUE(drawUntilResting());
    uint64_t clock = machine_->now();
    EXPECT_EQ(presentsWhileDrawing(std::chrono::milliseconds(300)), 0u);
    EXPECT_GT(machine_->now(), clock);  // the machine went on

    windowEvent(SDL_WINDOWEVENT_RESTORED);
    uint64_t presents = in::windowPresents();
    EXPECT_TRUE(pumpUntil([&] {
        changePalette();
        return in::windowPresents() > presents;
    }));
}

// An idle screen that the window shows asks for no wake; a drawing asks for the next
// refresh before the machine sleeps, and is shown then.
TEST_F(WindowHost, ADrawingAsksForAPresentAndAShownScreenForNoWake) {
    start();
    if (HasFatalFailure()) return;
    pc::Host& host = *machine_->impl().hosts.back();
    const auto never = std::chrono::steady_clock::time_point::max();
    ASSERT_TRUE(pumpUntil([&] { return host.pumpBy() == never; })) << "the shown screen still asks";
    pc::memoryAt(0xA0000)[100 * 320 + 5] ^= 0x0F;
    const auto asked = host.pumpBy();
    EXPECT_LE(asked, std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
    const uint64_t presents = in::windowPresents();
    EXPECT_TRUE(pumpUntil([&] { return in::windowPresents() > presents; }));
    EXPECT_EQ(host.pumpBy(), never);
}

// An event already in SDL's queue (another host looked for events: the pads do) keeps
// the machine from sleeping on the connection, which no longer turns readable for it.
TEST_F(WindowHost, AnEventInSdlsQueueIsTakenWithoutWaitingForTheConnection) {
    start();
    if (HasFatalFailure()) return;
    pc::Host& host = *machine_->impl().hosts.back();
    ASSERT_TRUE(pumpUntil([&] { return host.inputDescriptor() >= 0; }));
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = SDL_GetWindowID(window_);
    e.key.keysym.scancode = SDL_SCANCODE_DOWN;
    e.key.keysym.sym = SDLK_DOWN;
    SDL_PushEvent(&e);
    EXPECT_EQ(host.inputDescriptor(), pc::Host::kPolledInput);
    EXPECT_TRUE(pumpUntil([&] { return host.inputDescriptor() >= 0; })) << "the pump took it";
}

// Another window over the whole of it: the X server says it is covered, and nothing is
// presented until the other window goes.
TEST_F(WindowHost, NothingIsPresentedWhileAnotherWindowCoversIt) {
    start();
    if (HasFatalFailure()) return;
    SDL_Window* cover = SDL_CreateWindow("cover", 0, 0, 1024, 768, SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
    ASSERT_NE(cover, nullptr) << SDL_GetError();
    EXPECT_TRUE(drawUntilResting());  // once the X server's report has come
    EXPECT_EQ(presentsWhileDrawing(std::chrono::milliseconds(300)), 0u);

    SDL_DestroyWindow(cover);
    uint64_t presents = in::windowPresents();
    EXPECT_TRUE(pumpUntil([&] {
        changePalette();
        return in::windowPresents() > presents;
    }));
}

}  // namespace
