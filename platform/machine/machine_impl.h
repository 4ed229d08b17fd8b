// The machine's private state, shared by the platform's own files.
#pragma once

#include <poll.h>

#include <chrono>
#include <map>
#include <memory>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/machine/pic.h"
#include "platform/machine/pit.h"

namespace pc {

struct Machine::Impl {
    // Per port the index of its device in `portDevices` (0: none); small, as the
    // machine is built anew for every program.
    uint8_t ports[65536] = {};
    std::vector<PortDevice*> portDevices{nullptr};
    PortDevice* device(uint16_t port) const { return portDevices[ports[port]]; }
    std::vector<TimerEvent*> timers;
    std::vector<std::function<uint64_t(uint64_t)>> wakeSources;
    Pic pic;
    std::unique_ptr<Pit> pit;
    std::map<uint32_t, Handler> code;  // linear address -> code
    uint16_t nextCodeOffset = 0x0100;
    uint16_t nextBiosOffset = 0x0100;
    uint16_t nextResidentSegment = 0;
    bool interruptFlag = true;
    int interruptDepth = 0;
    std::vector<std::unique_ptr<Host>> hosts;
    std::vector<std::function<void()>> shutdownSteps;
    bool shutdownDone = false;
    // Devices built with the machine (sound hardware, ...), freed before the PIT.
    std::vector<std::shared_ptr<void>> devices;

    uint32_t quietPolls = 0;         // sleeping polls since the last port write or input
    uint32_t freePolls = 0;          // polls left that pass without a sleep after a wake
    uint64_t inputsTaken = 0;        // input the hosts took at their pumps
    std::vector<pollfd> inputWatch;  // the hosts' input descriptors while the machine sleeps
    std::chrono::steady_clock::time_point hostStart;
    std::chrono::steady_clock::time_point lastPump;
    uint64_t realOrigin = 0;  // machine clocks at hostStart

    std::unique_ptr<InputSource> script;
    bool scripted = false;
    // The power button is passed on to the program once, and only while it runs.
    bool programRunning = false;
    bool powerButtonTaken = false;
    bool keyboardInputEnded = false;  // standard input, the keyboard, is at its end
    // Calls into the machine (code, ports); their count at the end of the last read
    // of the tick count, what it read, and how many reads before it, each right after
    // the one before, read the same.
    uint64_t calls = 0;
    uint64_t callsAtClockRead = ~uint64_t(0);
    uint32_t lastClockRead = 0;
    uint32_t sameClockReads = 0;
    bool idling = false;  // the last poll was one of a wait's

    // Asked of the layers above, set by the assembly: whether a file is open for
    // writing (DOS; the power button waits for it), the host's wait while nothing is
    // due on the real clock (the web page's, which ends early at the page's input and
    // says so; else a sleep), and the time the host was away, which the real clock does
    // not count (a hidden page).
    std::function<bool()> writeUnderWay;
    std::function<bool(std::chrono::nanoseconds)> idleWait;
    std::function<std::chrono::nanoseconds()> hiddenTime;
    // The native sleep: until one of the descriptors is readable or the time has passed;
    // how many are readable (ppoll, or a stand-in of a test).
    std::function<int(std::vector<pollfd>& watched, std::chrono::nanoseconds)> inputWait;
};

}  // namespace pc
