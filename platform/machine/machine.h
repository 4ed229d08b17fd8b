// The board of the virtual PC: its clock and timer events, ports, interrupt lines,
// hosts and the PC_* settings. Platform code and tests include it; system code only
// in a program's main(), for runProgram, and otherwise reaches the machine through
// the service headers (cpu.h, memory.h, cp852.h, dos.h, file.h, crt.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/cpu.h"

namespace pc {

inline constexpr uint32_t kPitHz = 1193180;
inline constexpr uint32_t kTicksPerDay = 0x1800B0;
// Virtual time: every clock read or device poll moves the clock on by this many PIT
// clocks (1024 polls a BIOS tick).
inline constexpr uint64_t kQuantum = 64;
inline constexpr uint64_t kNever = ~uint64_t(0);
// A program goes on after what woke it (the tick it waited for, input), and looks at
// other things first: on the real clock its polls after a wake or input pass this
// many times without a sleep before the poll takes it for a wait again.
inline constexpr uint32_t kPollsAfterWake = 8;

struct SoundBlasterConfig {
    bool present = true;
    uint16_t port = 0x220;
    uint8_t irq = 5;
    uint8_t dma = 1;
};

enum class ClockMode { Real, Virtual };
enum class DisplayMode { Window, Headless };
enum class TextDisplay { Terminal, Window, None };

// Everything the PC_* variables say (config.h reads them).
struct MachineConfig {
    ClockMode clock = ClockMode::Virtual;
    std::optional<uint32_t> startSeconds;  // PC_TIME, seconds after midnight
    uint32_t convKb = 580;
    uint32_t convBlockKb = 580;
    bool xmsPresent = true;
    uint32_t xmsKb = 15360;
    uint32_t xmsBlockKb = 15360;
    bool vesa = true;
    uint32_t vesaGranKb = 64;
    SoundBlasterConfig soundBlaster;
    bool mouse = true;
    bool joystick = false;
    bool joystickFromHost = false;  // PC_JOYSTICK not given: a stick when the host has one
    std::string driveC = ".";
    std::optional<uint64_t> diskFreeBytes;  // PC_DISK_FREE_KB: room left on drive C:
    DisplayMode display = DisplayMode::Headless;
    int scale = 2;
    bool aspect = true;
    bool fullscreen = false;
    TextDisplay text = TextDisplay::None;
    std::string textDump;
    bool audio = false;
    std::string dacWav;
    std::string fmWav;
    std::string videoFile;          // PC_VIDEO, .mkv or .webm
    std::string inputScript;        // PC_INPUT
    std::vector<std::string> args;  // argv[0] first, as the host gave them
};

// Thrown to end the program: by DOS program end, a fatal error, or a power-off.
struct ProgramExit {
    int code = 0;
    bool powerOff = false;      // switched off: no exit steps
    bool runtimeError = false;  // the file library's fatal error
    bool inputEnded = false;    // standard input ended while the program waited for a key
    bool interrupted = false;   // Ctrl-Break (the power button) ended it
};

// A port device: handles a range of I/O ports.
class PortDevice {
public:
    virtual ~PortDevice() = default;
    virtual uint8_t read(uint16_t port) = 0;
    virtual void write(uint16_t port, uint8_t value) = 0;
};

// A scheduled moment of the machine's clock, owned by a device.
struct TimerEvent {
    uint64_t when = kNever;
    std::function<void()> fire;
};

class Machine;

// Input the machine runs at every poll outside interrupts: the input script of PC_INPUT.
class InputSource {
public:
    virtual ~InputSource() = default;
    // Carries out what is due now.
    virtual void poll(Machine& m) = 0;
    // The program asks for input (keyboard, mouse, stick); may switch the machine off.
    virtual void inputPolled(Machine& m) = 0;
    // The first moment from `now` on at which it may do something (kNever: only once
    // the program has read the keyboard).
    virtual uint64_t nextDue(uint64_t now) const { return now; }
};

// Host backend: window, terminal, audio device. Pumped from the program's thread.
class Host {
public:
    virtual ~Host() = default;
    virtual void pump() {}
    virtual void shutdown() {}
    // Asked before the machine sleeps: the descriptor that turns readable when input
    // for the host arrives, kNoInput when none can, kPolledInput when only a pump sees it.
    static constexpr int kNoInput = -1, kPolledInput = -2;
    virtual int inputDescriptor() { return kNoInput; }
    // The latest moment of its next pump (a frame it holds back to show later).
    virtual std::chrono::steady_clock::time_point pumpBy() { return std::chrono::steady_clock::time_point::max(); }
};

class Machine {
public:
    explicit Machine(const MachineConfig& config);
    ~Machine();
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    static Machine& get();
    static bool exists();

    const MachineConfig& config() const { return config_; }

    // Time, in PIT clocks since power-on.
    uint64_t now() const { return now_; }
    // A clock read or device poll: moves time on (one quantum, or to the wall clock),
    // fires due events, delivers interrupts, pumps the hosts, runs the input script.
    void poll();
    // The same from a wait that does nothing between its polls (a wait for a key, a
    // spin on the tick count): on the virtual clock the polls at which nothing would
    // happen are passed over at once, never beyond `until` (where the wait looks again);
    // ticks that only count pass in one step too, unless the wait watches the count.
    void idlePoll(uint64_t until = kNever, bool watchesTicks = false);
    // The BIOS's count of timer interrupts that only count (nothing hooked to them):
    // takes `n` of them at once, or false when they do more than count.
    void setQuietTicks(std::function<bool(uint64_t n)> pass) { quietTicks_ = std::move(pass); }
    // Set by the handler on the timer's vector: how many of the timer interrupts just
    // ahead no one can see (it only counts them and passes none on). The real clock
    // does not wake for them; they are served in order at its next wake, before the
    // program goes on.
    void setUnseenTicks(std::function<uint64_t()> ahead) { unseenTicks_ = std::move(ahead); }
    uint64_t unseenTicks() const { return unseenTicks_ ? unseenTicks_() : 0; }
    // Moves time on by `clocks`, firing events on the way (tests, waits).
    void advance(uint64_t clocks);

    void addTimer(TimerEvent* event);
    void removeTimer(TimerEvent* event);
    // A moment the real clock must not sleep past although no event is due there (a
    // status bit that is set only briefly): the source gives the next one after `now`.
    void addWakeSource(std::function<uint64_t(uint64_t now)> nextAfter);

    void mapPorts(uint16_t first, uint16_t last, PortDevice* device);
    uint8_t portRead(uint16_t port);
    // The port whose read polls the machine now (its wake sources ask), or -1.
    int portBeingRead() const { return portBeingRead_; }
    // How many times the program has polled the machine.
    uint64_t polls() const { return polls_; }
    void portWrite(uint16_t port, uint8_t value);

    // Interrupt request lines 0..15 through the two 8259s.
    void raiseIrq(int line);
    void deliverInterrupts();

    void addHost(std::unique_ptr<Host> host);
    void removeHosts();

    // Set by the video device and the text screen: what `snap` and PC_TEXT_DUMP write.
    std::function<void(const std::string& hostPath)> snapGraphics;
    std::function<void(const std::string& hostPath)> snapText;
    std::function<bool()> inGraphicsMode;
    // Set by the video device: switch back to 80 x 25 text (before a fatal report).
    std::function<void()> restoreTextMode;
    void snap(const std::string& hostPath);
    // The script's `memory`: appends a line with the free heap (all of it and the
    // largest block, bytes), the free extended memory (kB), the bytes the host's heap
    // holds and the screen's mode (text, vga, vesa).
    void logMemory(const std::string& hostPath);
    // Set by the text screen: console output also appears on the text screen.
    std::function<void(std::string_view cp852)> consoleToScreen;

    // Called when the program ends, before the hosts close (dumps, capture files).
    void addShutdownStep(std::function<void()> step);
    void runShutdownSteps();

    // The machine switched off (end of script, a program without a Ctrl-Break handler
    // of its own): no exit steps run.
    [[noreturn]] void powerOff(int code);
    // The power button (the window's close button, SIGINT, SIGTERM, SIGHUP): the
    // program is asked to end through int 23h at its next call into the machine once
    // no file is open for writing. Safe to call from a signal handler.
    static void pressPowerButton();
    // Whether it has been pressed since the machine started.
    static bool powerButtonPressedOnce();
    // A poll while the program waits for a key (after the first look, an idlePoll): no
    // write is under way then, so the power button is passed on even while a file
    // stays open for writing.
    void pollAwaitingKey(bool first);
    // A host took input (a key, a click) at its pump: the program's next polls are not
    // taken for a wait, as after input that ends a sleep.
    void inputArrived();

    struct Impl;
    Impl& impl() { return *impl_; }

private:
    void fireDueEvents(uint64_t until);
    void offerPowerButton(bool writeMayBeUnderWay);
    uint64_t nextWake(uint64_t limit) const;
    void sleepUntil(uint64_t until, uint64_t now);
    void pumpHosts();
    void step();  // the body of both polls
    void passQuietTicks(uint64_t limit);
    bool timerServedAtOnce() const;
    uint64_t nextSeenTick() const;
    std::function<bool(uint64_t)> quietTicks_;
    std::function<uint64_t()> unseenTicks_;

    MachineConfig config_;
    uint64_t now_ = 0;
    int portBeingRead_ = -1;
    uint64_t polls_ = 0;
    std::unique_ptr<Impl> impl_;
};

// Program entry: reads the machine variables, builds the machine and its hosts, runs
// `program` and returns the exit code.
int runProgram(int argc, char** argv, const std::function<void()>& program);
// The same with machine variables of the caller's own, which take the place of those
// of the environment of the same names (a tool that runs a program for itself).
int runProgram(int argc, char** argv, const std::function<void()>& program,
               const std::map<std::string, std::string>& variables);

}  // namespace pc
