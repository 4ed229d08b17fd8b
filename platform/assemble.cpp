// Program entry on the virtual PC.
#include <cstdio>
#include <exception>

#include "platform/machine/internal.h"
#include "platform/machine/machine.h"
#include "platform/machine/machine_impl.h"
#ifdef __EMSCRIPTEN__
#include "platform/host/web/web.h"
#endif

namespace pc {
namespace internal {
void attachTerminalKeyboard(Machine& m);
void attachHostJoystick(Machine& m);
void attachVideoHost(Machine& m);
void attachAudioHost(Machine& m);
}  // namespace internal

namespace {

int runOnMachine(int argc, char** argv, const std::function<void()>& program) {
    std::string error;
    auto config = configFromEnvironment(error);
    if (!config) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    for (int i = 0; i < argc; ++i) config->args.emplace_back(argv[i]);
    InputScript script;
    if (!config->inputScript.empty() && !script.load(config->inputScript, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    int code = 0;
    {
        Machine m(*config);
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
        if (config->inputScript.empty()) internal::attachTerminalKeyboard(m);
        internal::attachHostJoystick(m);
        internal::attachVideoHost(m);
        internal::attachAudioHost(m);
#endif
        try {
            dos::ExitState state;
            try {
                m.impl().programRunning = true;
                program();
            } catch (const ProgramExit& e) {
                m.impl().programRunning = false;
                if (e.powerOff) throw;
                state.code = e.code;
                state.runtimeError = e.runtimeError;
                state.inputEnded = e.inputEnded;
            }
            m.impl().programRunning = false;
            internal::runExitSteps(state);
            code = state.code;
        } catch (const ProgramExit& e) {
            code = e.code;
        } catch (const std::exception& e) {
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

int runProgram(int argc, char** argv, const std::function<void()>& program) {
    int code = runOnMachine(argc, argv, program);
#ifdef __EMSCRIPTEN__
    internal::webProgramEnded(code);
#endif
    return code;
}

}  // namespace pc
