#include "platform/machine/machine.h"

#include <poll.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <stdexcept>

#include "platform/machine/internal.h"
#include "platform/machine/machine_impl.h"

namespace pc {
namespace {

Machine* current = nullptr;
volatile std::sig_atomic_t powerButtonPressed = 0;

// On the real clock an idle poll sleeps until the next event or the hosts' input.
// A host whose input has no descriptor is pumped at least this often (about a
// millisecond), and so is an interrupt request that waits for the CPU and a program
// that is not waiting. The page's sleep ends at an input event, so it may last longer.
#ifdef __EMSCRIPTEN__
constexpr uint64_t kLongestSleepClocks = kPitHz / 20;
#else
constexpr uint64_t kLongestSleepClocks = kPitHz / 1000;
#endif
// A program that polls this many times in a row without writing to a port or getting
// input is waiting (a spin on the tick count, on a key): only then does the real clock
// sleep past a millisecond. Polls in a row of its own work cost no more than before.
constexpr uint32_t kQuietPollsBeforeSleep = 8;
// The hosts are pumped at most this often.
constexpr auto kPumpInterval = std::chrono::milliseconds(2);
// The most a wait on the virtual clock passes over in one step (about 100 years).
constexpr uint64_t kLongestPass = uint64_t(1) << 52;

}  // namespace

Machine::Machine(const MachineConfig& config) : config_(config), impl_(std::make_unique<Impl>()) {
    // Set first, because code reached from here on may ask for Machine::get(). resetMemory must
    // come before resetCode, which writes the vector table into that memory.
    current = this;
    powerButtonPressed = 0;
    impl_->hostStart = std::chrono::steady_clock::now();
    impl_->lastPump = impl_->hostStart;
    internal::resetMemory(config_);
    internal::resetCode();
    mapPorts(0x20, 0x21, &impl_->pic);
    mapPorts(0xA0, 0xA1, &impl_->pic);
    impl_->pit = std::make_unique<Pit>(*this);
    mapPorts(0x40, 0x43, impl_->pit.get());
}

Machine::~Machine() {
    // Shutdown steps go first, while hosts, devices and timer are still there and get() still
    // works.
    runShutdownSteps();
    removeHosts();
    impl_->devices.clear();
    impl_->pit.reset();
    // A machine created later may have taken over as current; it must stay so.
    if (current == this) current = nullptr;
}

Machine& Machine::get() {
    if (!current) {
        std::fprintf(stderr, "pc: no machine\n");
        std::abort();
    }
    return *current;
}

bool Machine::exists() { return current != nullptr; }

// Keeps the bare pointer without owning it, so the event must be removed before it is destroyed.
void Machine::addTimer(TimerEvent* event) { impl_->timers.push_back(event); }

void Machine::removeTimer(TimerEvent* event) {
    auto& t = impl_->timers;
    t.erase(std::remove(t.begin(), t.end(), event), t.end());
}

void Machine::addWakeSource(std::function<uint64_t(uint64_t)> nextAfter) {
    impl_->wakeSources.push_back(std::move(nextAfter));
}

// A timer interrupt raised now is taken at once: the CPU takes interrupts, line 0 is
// unmasked, and no request waits or is being served on either controller.
bool Machine::timerServedAtOnce() const {
    const Impl& s = *impl_;
    return s.interruptFlag && !(s.pic.mask(0) & 1) && !s.pic.inService(0) && !s.pic.inService(1) &&
           !s.pic.requests(0) && !s.pic.requests(1);
}

// The moment of the first timer interrupt from now on that the program may see.
uint64_t Machine::nextSeenTick() const {
    const Impl& s = *impl_;
    const uint64_t next = s.pit->tickEvent().when;
    if (!unseenTicks_ || next == kNever || !timerServedAtOnce()) return next;
    // A second of them at most: the sleep ends there anyway.
    const uint64_t unseen = std::min<uint64_t>(unseenTicks(), kPitHz);
    return next + unseen * s.pit->reload();
}

uint64_t Machine::nextWake(uint64_t limit) const {
    const TimerEvent* tick = impl_->pit ? &impl_->pit->tickEvent() : nullptr;
    for (const TimerEvent* t : impl_->timers) limit = std::min(limit, t == tick ? nextSeenTick() : t->when);
    for (const auto& source : impl_->wakeSources) limit = std::min(limit, source(now_));
    return limit;
}

void Machine::mapPorts(uint16_t first, uint16_t last, PortDevice* device) {
    auto& devices = impl_->portDevices;
    // Each port stores a one-byte index into the device list. A device mapped again keeps its
    // index, as the interrupt controller does for 0x20 and 0xA0.
    auto known = std::find(devices.begin(), devices.end(), device);
    if (known == devices.end()) {
        if (devices.size() > 0xFF) throw std::length_error("too many port devices");
        known = devices.insert(devices.end(), device);
    }
    uint8_t index = uint8_t(known - devices.begin());
    // The counter is wider than a port number so that a range ending at 0xFFFF still ends the
    // loop.
    for (uint32_t p = first; p <= last; ++p) impl_->ports[p] = index;
}

uint8_t Machine::portRead(uint16_t port) {
    ++impl_->calls;
    struct Reading {
        int& at;
        int outer;
        ~Reading() { at = outer; }
    } reading{portBeingRead_, portBeingRead_};
    portBeingRead_ = port;
    poll();
    PortDevice* d = impl_->device(port);
    return d ? d->read(port) : 0xFF;
}

void Machine::portWrite(uint16_t port, uint8_t value) {
    ++impl_->calls;
    if (impl_->interruptDepth == 0) impl_->quietPolls = 0;  // not the handlers' own writes
    PortDevice* d = impl_->device(port);
    if (d) d->write(port, value);
    deliverInterrupts();
}

void Machine::raiseIrq(int line) { impl_->pic.raise(line); }

void Machine::deliverInterrupts() {
    Impl& s = *impl_;
    // Called after every port write and event: most of the time nothing is raised.
    if (!s.pic.requesting()) return;
    // The flag is clear while a handler runs, so nested calls deliver nothing unless the handler
    // enables interrupts itself.
    while (s.interruptFlag) {
        auto vector = s.pic.acknowledge();
        if (!vector) return;
        // The CPU clears IF on entry; IRET restores it.
        s.interruptFlag = false;
        ++s.interruptDepth;
        Regs r;
        try {
            intr(*vector, r);
        } catch (...) {
            // Exceptions such as ProgramExit may leave through a handler, so depth and flag are
            // put back on this path too.
            --s.interruptDepth;
            s.interruptFlag = true;
            throw;
        }
        --s.interruptDepth;
        s.interruptFlag = true;
    }
}

void Machine::fireDueEvents(uint64_t until) {
    for (;;) {
        TimerEvent* next = nullptr;
        // Searched afresh each round, since an event may add, remove or re-arm timers. Equal times
        // go to the timer added first. With events at 40 and 90 and until 100, the clock stops at
        // 40, 90 and then 100.
        for (TimerEvent* t : impl_->timers)
            if (t->when <= until && (!next || t->when < next->when)) next = t;
        if (!next) break;
        // An overdue event fires at the current time; the clock never runs backwards.
        if (next->when > now_) now_ = next->when;
        uint64_t when = next->when;
        next->fire();
        // Reads the event after it fired, so an event must not destroy itself in fire().
        if (next->when == when) next->when = kNever;  // a one-shot that did not re-arm
        deliverInterrupts();
    }
    if (until > now_) now_ = until;
    deliverInterrupts();
}

void Machine::advance(uint64_t clocks) { fireDueEvents(now_ + clocks); }

void Machine::poll() {
    impl_->idling = false;
    step();
}

void Machine::step() {
    Impl& s = *impl_;
    ++polls_;
    if (config_.clock == ClockMode::Virtual) {
        fireDueEvents(now_ + kQuantum);
    } else {
        auto wall = [&] {
            auto elapsed = std::chrono::steady_clock::now() - s.hostStart;
            if (s.hiddenTime) elapsed -= s.hiddenTime();
            auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count();
            return s.realOrigin + uint64_t(ns) * kPitHz / 1000000000ull;
        };
        uint64_t target = wall();
        if (target < now_ + kQuantum) {
            // Nothing new yet: give the host core back until something is due (what is
            // due within the quantum the poll moves on is taken without a sleep), unless
            // the program has just been woken and goes on (a spin on a port's status is
            // woken by the port's own moments).
            if (!s.idling && s.freePolls > 0 && portBeingRead_ < 0) {
                --s.freePolls;
            } else {
                const uint64_t due = nextWake(kNever);
                if (due > now_ + kQuantum) sleepUntil(due, target);
                target = wall();
            }
            target = std::max<uint64_t>(target, now_ + kQuantum);
        }
        fireDueEvents(target);
    }
    if (s.scripted && s.interruptDepth == 0) s.script->poll(*this);
    pumpHosts();
    offerPowerButton(true);
}

void Machine::pollAwaitingKey(bool first) {
    if (first) poll();
    else idlePoll();
    offerPowerButton(false);
}

void Machine::inputArrived() {
    impl_->quietPolls = 0;
    impl_->freePolls = kPollsAfterWake;
    ++impl_->inputsTaken;
}

void Machine::offerPowerButton(bool writeMayBeUnderWay) {
    Impl& s = *impl_;
    if (powerButtonPressed && s.programRunning && !s.powerButtonTaken && s.interruptDepth == 0 &&
        !(writeMayBeUnderWay && s.writeUnderWay && s.writeUnderWay())) {
        s.powerButtonTaken = true;
        Regs r;
        intr(0x23, r);
    }
}

void Machine::sleepUntil(uint64_t until, uint64_t now) {
    Impl& s = *impl_;
    until = std::min<uint64_t>(until, now + kPitHz);  // a second at most
    const auto clock = std::chrono::steady_clock::now();
    // A request the CPU cannot take yet (inside an interrupt, IF clear) is taken once the
    // program goes on, not at the next event.
    if (s.pic.requesting() || (!s.idling && ++s.quietPolls <= kQuietPollsBeforeSleep))
        until = std::min(until, now + kLongestSleepClocks);
    auto span = [&](uint64_t end) { return std::chrono::nanoseconds((end - now) * 1000000000ull / kPitHz); };
    std::vector<pollfd>& watched = s.inputWatch;
    watched.clear();
    const uint64_t inputsBefore = s.inputsTaken;
    for (auto& h : s.hosts) {
        int fd = h->inputDescriptor();
        if (fd >= 0) watched.push_back(pollfd{fd, POLLIN, 0});
        else if (fd == Host::kPolledInput) until = std::min(until, now + kLongestSleepClocks);
        auto by = h->pumpBy();
        // What is due already (a frame to show) is done now rather than at a wake a
        // pump interval on.
        if (by <= clock) {
            h->pump();
            by = h->pumpBy();
        }
        if (by == std::chrono::steady_clock::time_point::max()) continue;
        by = std::max(by, s.lastPump + kPumpInterval);
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(by - clock).count();
        until = std::min<uint64_t>(until,
                                   now + uint64_t(std::clamp<int64_t>(ns, 0, 1000000000)) * kPitHz / 1000000000ull + 1);
    }
    if (s.inputsTaken != inputsBefore) return;  // that pump took input: no sleep
    auto wait = span(until);
    int ready = 0;
    if (s.idleWait) {
        ready = s.idleWait(span(std::min(until, now + kLongestSleepClocks))) ? 1 : 0;
    } else if (s.inputWait) {
        ready = s.inputWait(watched, wait);
    } else {
#ifndef __EMSCRIPTEN__  // the page has its own wait
        timespec limit{time_t(wait.count() / 1000000000), long(wait.count() % 1000000000)};
        ready = ::ppoll(watched.data(), watched.size(), &limit, nullptr);
#endif
    }
    // Input ends the sleep and is taken at once, not at the pump after next.
    if (ready > 0) {
        s.lastPump = {};
        inputArrived();
    }
    s.freePolls = kPollsAfterWake;
}

// Timer interrupts that the BIOS only counts, while the program waits, pass in one
// step up to `limit`: the count, the timer and the clock end as the ticks one by one
// would leave them.
void Machine::passQuietTicks(uint64_t limit) {
    Impl& s = *impl_;
    if (!quietTicks_ || !s.pit || !timerServedAtOnce()) return;
    const TimerEvent* tick = &s.pit->tickEvent();
    for (const TimerEvent* t : s.timers)
        if (t != tick) limit = std::min(limit, t->when);
    const uint64_t first = tick->when, period = s.pit->reload();
    // Each tick passed is followed by two quanta before the next event is due.
    if (first < now_ || first + 2 * kQuantum >= limit) return;
    const uint64_t n = (limit - 2 * kQuantum - 1 - first) / period + 1;
    if (n < 2 || !quietTicks_(n)) return;
    const uint64_t last = first + (n - 1) * period;
    s.pit->passPeriods(n);
    now_ += (last - now_ + kQuantum - 1) / kQuantum * kQuantum;
}

void Machine::idlePoll(uint64_t until, bool watchesTicks) {
    Impl& s = *impl_;
    // Without a script the input comes from the hosts at their own pace: only a wait
    // with an end of its own passes over its polls.
    if (config_.clock == ClockMode::Virtual && s.interruptDepth == 0 && (s.scripted || until != kNever)) {
        const uint64_t from = now_;
        uint64_t limit = std::min(until, now_ + kLongestPass);
        if (s.scripted) limit = std::min(limit, s.script->nextDue(now_));
        if (!watchesTicks) passQuietTicks(limit);
        // Timer events only: what the wake sources mark (a status bit of a moment) is
        // read from the time, and no one reads it while the program waits.
        uint64_t due = limit;
        for (const TimerEvent* t : s.timers) due = std::min(due, t->when);
        // Whole quanta, as many polls as would find nothing due, the poll below one of
        // them: what the wait sees at this poll is what it saw at the last.
        const uint64_t quiet = due > now_ ? (due - now_ - 1) / kQuantum : 0;
        if (quiet > 1) now_ += (quiet - 1) * kQuantum;
        // Before more than a tick passes at once the hosts look for what came in.
        if (now_ - from > 65536) s.lastPump = {};
    }
    // A wait begins with the hosts pumped, so they see what was done before it.
    if (!s.idling) s.lastPump = {};
    s.idling = true;
    step();
}

void Machine::pressPowerButton() { powerButtonPressed = 1; }

bool Machine::powerButtonPressedOnce() { return powerButtonPressed != 0; }

void Machine::pumpHosts() {
    Impl& s = *impl_;
    if (s.hosts.empty()) return;
    auto now = std::chrono::steady_clock::now();
    if (now - s.lastPump < kPumpInterval) return;
    s.lastPump = now;
    for (auto& h : s.hosts) h->pump();
}

void Machine::addHost(std::unique_ptr<Host> host) { impl_->hosts.push_back(std::move(host)); }

void Machine::removeHosts() {
    // Every host is shut down, last added first, before any is destroyed.
    for (auto it = impl_->hosts.rbegin(); it != impl_->hosts.rend(); ++it) (*it)->shutdown();
    impl_->hosts.clear();
}

void Machine::snap(const std::string& hostPath) {
    // Each callback may be unset. Graphics mode without snapGraphics falls back to the text one.
    bool graphics = inGraphicsMode && inGraphicsMode();
    if (graphics && snapGraphics) snapGraphics(hostPath);
    else if (snapText) snapText(hostPath);
}

void Machine::addShutdownStep(std::function<void()> step) { impl_->shutdownSteps.push_back(std::move(step)); }

void Machine::runShutdownSteps() {
    if (impl_->shutdownDone) return;
    // Set before the steps run, so a step that leads back here does not start them again. One that
    // throws does not stop the rest.
    impl_->shutdownDone = true;
    for (auto it = impl_->shutdownSteps.rbegin(); it != impl_->shutdownSteps.rend(); ++it) {
        try {
            (*it)();
        } catch (...) {
        }
    }
}

// Does not return: the exception unwinds the program's calls.
void Machine::powerOff(int code) { throw ProgramExit{code, true, false}; }

}  // namespace pc
