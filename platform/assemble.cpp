// The machine put together and the program entry: the one place that knows every
// layer. Each service is installed on the new board in the order a PC starts them.
#include "platform/assemble.h"

#include <cstdio>
#include <exception>

#include "platform/bios/bios.h"
#include "platform/devices/sound/sound_hardware.h"
#include "platform/devices/video/text_screen.h"
#include "platform/devices/video/vga.h"
#include "platform/devices/video/video_bios.h"
#include "platform/dos/dos_internal.h"
#include "platform/drivers/drivers.h"
#include "platform/host/environment.h"
#include "platform/host/hosts.h"
#include "platform/host/script.h"
#include "platform/machine/internal.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_impl.h"
#include "platform/runtime/crt_internal.h"
#ifdef __EMSCRIPTEN__
#include "platform/host/web/web.h"
#endif

namespace pc {
namespace internal {

// Assembles the machine and runs a program on it from start to exit code. Configuration, input
// script and write check are settled before a Machine exists, and a failure there prints its
// reason and returns 1. After that the services are installed, the host side is attached and the
// program runs; a ProgramExit exception carries its exit code back here. Shutdown steps follow,
// and the machine is destroyed before the code is returned.
void assembleMachine(Machine& m) {
    m.impl().writeUnderWay = fileWriteUnderWay;
#ifdef __EMSCRIPTEN__
    internal::startWebPageLink();
    // Whole milliseconds, at least one: a wait that ends early only wakes the machine twice.
    m.impl().idleWait = [](std::chrono::nanoseconds wait) { return webSleep(double(wait.count() / 1000000 + 1)); };
    m.impl().hiddenTime = webHiddenTime;
#endif
    resetDos();
    // Input state is blanked before the drivers below are installed, so they do not start with a
    // key or button left over.
    keyboard().clear();
    keyboard().shiftState = 0;
    mouse() = MouseState{};
    gamePort() = GamePortState{};
    installTimerBios(m);
    installKeyboardBios();
    installMouseDriver(m);
    installJoystickBios(m);
    installXms(m);
    installDos(m);
    installVideoBios(m);
    installTextScreen(m);
    resetCrt();
    if (m.config().text == TextDisplay::Terminal) attachTextTerminal(m);
    installTextWindow(m);
    installVga(m);
    installSoundHardware(m);
}

}  // namespace internal

namespace {

int runOnMachine(int argc, char** argv, const std::function<void()>& program,
                 const std::map<std::string, std::string>& variables) {
    std::string error;
    auto config = internal::configFromEnvironment(error, variables);
    if (!config) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // argv[0] is passed on too, and the arguments go after any that the configuration already
    // holds.
    for (int i = 0; i < argc; ++i) config->args.emplace_back(argv[i]);
    auto script = std::make_unique<InputScript>();
    if (!config->inputScript.empty() && !script->load(config->inputScript, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    // An empty string means no objection. The script is asked for its writes here, while this
    // function still owns it; without an input script it is simply an unloaded one.
    if (std::string why = checkWritesSpareInput(*config, script->writes(), internal::hostFacts()); !why.empty()) {
        std::fprintf(stderr, "%s\n", why.c_str());
        return 1;
    }

    // Declared outside the block so that it outlives the Machine, which is destroyed at the
    // closing brace.
    int code = 0;
    {
        Machine m(*config);
        internal::assembleMachine(m);
        if (!config->inputScript.empty()) {
            m.impl().script = std::move(script);
            m.impl().scripted = true;
        }
#ifdef __EMSCRIPTEN__
        internal::attachWebGamepad(m);
        internal::attachWebVideo(m);
        internal::attachWebAudio(m);
        internal::attachWebLoop(m);
#else
        internal::attachSignals();
        // With an input script the terminal keyboard stays unattached, so typed keys do not mix
        // with scripted ones.
        if (config->inputScript.empty()) internal::attachTerminalKeyboard(m);
        internal::attachHostJoystick(m);
        internal::attachVideoHost(m);
        internal::attachAudioHost(m);
        internal::attachVideoRecorder(m);
#endif
        // Two levels: the inner try turns an ordinary exit into a state for the exit steps, the
        // outer one takes a power-off and any ProgramExit thrown by the exit steps themselves.
        try {
            dos::ExitState state;
            try {
                m.impl().programRunning = true;
                program();
            } catch (const ProgramExit& e) {
                // Cleared before the rethrow below, which would skip the clearing after the inner
                // try.
                m.impl().programRunning = false;
                // A power-off goes straight to the outer handler, so the exit steps are not run,
                // but its code is still returned.
                if (e.powerOff) throw;
                state.code = e.code;
                state.runtimeError = e.runtimeError;
                state.inputEnded = e.inputEnded;
                state.interrupted = e.interrupted;
            }
            // A program that simply returns also comes through here, with the state as it was
            // built.
            m.impl().programRunning = false;
            internal::runExitSteps(state);
            code = state.code;
        } catch (const ProgramExit& e) {
            code = e.code;
        } catch (const std::exception& e) {
            // Flushed first so that the program's own output comes out ahead of the error message.
            std::fflush(stdout);
            std::fprintf(stderr, "pc: internal error: %s\n", e.what());
            code = 70;
        }
        std::fflush(stdout);
        m.runShutdownSteps();
        m.removeHosts();
    }
    return code;
}

}  // namespace

int runProgram(int argc, char** argv, const std::function<void()>& program,
               const std::map<std::string, std::string>& variables) {
    int code = runOnMachine(argc, argv, program, variables);
#ifdef __EMSCRIPTEN__
    // Reached once the machine is gone, and also when the start failed with code 1.
    internal::webProgramEnded(code);
#endif
    return code;
}

int runProgram(int argc, char** argv, const std::function<void()>& program) {
    return runProgram(argc, argv, program, {});
}

}  // namespace pc
