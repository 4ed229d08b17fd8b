// The window host under SDL's dummy video driver, fed SDL events as a desktop sends
// them: the close button presses the power button, which reaches the program as
// int 23h once no file is open for writing; a quick tap of the mouse button is seen.
#include <gtest/gtest.h>

#include <SDL.h>

#include "platform/dos/dos.h"
#include "platform/host/test_window_events.h"

namespace {

int breaks = 0;

class WindowEvents : public pc::testing::DummyWindowTest {
protected:
    void SetUp() override {
        breaks = 0;
        open({}, [](pc::Machine&) { pc::setVector(0x23, pc::installCode([](pc::Regs&) { ++breaks; })); });
    }
    static void push(Uint32 type) {
        SDL_Event e{};
        e.type = type;
        SDL_PushEvent(&e);
    }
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
