// A machine on the virtual clock with the window host under SDL's dummy video driver
// and its window open (mode 13h), for tests that feed it SDL events.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "platform/host/hosts.h"
#include "platform/machine/cpu.h"
#include "platform/test_machine.h"

namespace pc::testing {

class DummyWindowTest : public ::testing::Test {
protected:
    // `attach` adds the hosts under test after the window host, before the window opens.
    void open(MachineConfig config, const std::function<void(Machine&)>& attach = {}) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        folder_ = makeTempFolder();
        config.driveC = folder_;
        config.clock = ClockMode::Virtual;
        config.display = DisplayMode::Window;
        machine_ = std::make_unique<Machine>(config);
        internal::assembleMachine(*machine_);
        internal::attachVideoHost(*machine_);
        if (attach) attach(*machine_);
        machine_->impl().programRunning = true;
        // The window, and with it SDL's video and events, opens at the first graphics mode.
        Regs r;
        r.ax = 0x0013;
        intr(0x10, r);
        pollAWhile();
    }
    void TearDown() override {
        machine_.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    // Polls for a while of wall time, so the hosts are pumped (at most every 2 ms).
    void pollAWhile() {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(30);
        while (std::chrono::steady_clock::now() < until) {
            machine_->poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    std::string folder_;
    std::unique_ptr<Machine> machine_;
};

}  // namespace pc::testing
