// The browser's turn: the machine's real-clock waits sleep here and a busy program
// hands over at least once a frame, so the page keeps drawing and taking events.
#include <emscripten.h>

#include <memory>

#include "platform/host/web/web.h"

namespace pc::internal {
namespace {

// A busy program gives the browser a turn after this long.
constexpr double kRunSliceMs = 12.0;

double lastYield = 0;

// A turn without the clamp of nested timers: a message to the page's own channel.
EM_ASYNC_JS(void, yieldToPage, (), { await new Promise(korvandaPage.yieldOnce); });

EM_JS(void, reportEnd, (int code), { korvandaPage.programEnded(code); });

// Pumped with the other hosts: the turn of a busy program.
class PageTurn : public Host {
public:
    void pump() override { webYieldIfDue(); }
};

}  // namespace

void webSleep(uint32_t ms) {
    if (ms == 0) yieldToPage();
    else emscripten_sleep(ms);
    lastYield = emscripten_get_now();
}

void webYieldIfDue() {
    if (emscripten_get_now() - lastYield >= kRunSliceMs) webSleep(0);
}

void webProgramEnded(int code) { reportEnd(code); }

void attachWebLoop(Machine& m) {
    lastYield = emscripten_get_now();
    m.addHost(std::make_unique<PageTurn>());
}

}  // namespace pc::internal
