// The window host under SDL's dummy video driver, fed SDL events as a desktop sends
// them: the close button presses the power button, which reaches the program as
// int 23h once no file is open for writing; a quick tap of the mouse button is seen.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "platform/dos/dos.h"
#include "platform/host/hosts.h"
#include "platform/machine/cpu.h"
#include "platform/test_machine.h"

namespace {

int breaks = 0;

class WindowEvents : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        folder_ = pc::testing::makeTempFolder();
        pc::MachineConfig config;
        config.driveC = folder_;
        config.clock = pc::ClockMode::Virtual;
        config.display = pc::DisplayMode::Window;
        machine_ = std::make_unique<pc::Machine>(config);
        pc::internal::assembleMachine(*machine_);
        pc::internal::attachVideoHost(*machine_);
        machine_->impl().programRunning = true;
        breaks = 0;
        pc::setVector(0x23, pc::installCode([](pc::Regs&) { ++breaks; }));
        // The window, and with it SDL's video and events, opens at the first graphics mode.
        pc::Regs r;
        r.ax = 0x0013;
        pc::intr(0x10, r);
        pollAWhile();
    }
    void TearDown() override {
        machine_.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    // Polls for a while of wall time, so the host is pumped (at most every 2 ms).
    void pollAWhile() {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
        while (std::chrono::steady_clock::now() < until) {
            machine_->poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    static void push(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    }
    std::string folder_;
    std::unique_ptr<pc::Machine> machine_;
};

TEST_F(WindowEvents, TheCloseButtonAsksTheProgramOnceThroughItsCtrlBreakHandler) {
    push(SDL_QUIT);
    pollAWhile();
    EXPECT_EQ(breaks, 1);
    push(SDL_QUIT);
    pollAWhile();
    EXPECT_EQ(breaks, 1) << "asked once";
}

TEST_F(WindowEvents, AFileOpenForWritingIsWrittenToItsEndFirst) {
    auto file = pc::dos::createFile("shot.bmp");
    ASSERT_TRUE(file.ok());
    push(SDL_QUIT);
    pollAWhile();
    EXPECT_EQ(breaks, 0);
    pc::dos::closeFile(uint16_t(file.value));
    machine_->poll();
    EXPECT_EQ(breaks, 1);
}

TEST_F(WindowEvents, APressAndReleaseInOneBatchShowAsAClick) {
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
    }
    pollAWhile();
    pc::Regs r;
    r.ax = 0x0003;
    pc::intr(0x33, r);
    EXPECT_EQ(r.bx, 1) << "the tap, read after the batch";
    // Shown to every read of the next tick, then gone.
    machine_->advance(65536);
    r.ax = 0x0003;
    pc::intr(0x33, r);
    EXPECT_EQ(r.bx, 0);
}

}  // namespace
