// The front end whose window's close button is pressed from inside: at the clock tick
// that PROBE_CLOSE_TICK names, SDL's quit event is pushed to the window host, as the
// close button does; the front end's own parameters (/s) are passed on.
#include <SDL.h>

#include <cstdlib>

#include "frontend/startup.h"
#include "platform/machine/machine.h"

int main(int argc, char** argv) {
    return pc::runProgram(argc, argv, [] {
        const char* tick = std::getenv("PROBE_CLOSE_TICK");
        static pc::TimerEvent close;
        close.when = pc::Machine::get().now() + uint64_t(tick ? std::atoi(tick) : 60) * 65536;
        close.fire = [] {
            SDL_Event e{};
            e.type = SDL_QUIT;
            SDL_PushEvent(&e);
        };
        pc::Machine::get().addTimer(&close);
        runFrontend();
    });
}
