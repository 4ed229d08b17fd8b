// The browser's turn: the machine's real-clock waits sleep here (an input event ends
// the sleep early), a busy program hands over at least once a frame, and a hidden
// page holds the machine where it is until it is shown again.
#include <emscripten.h>

#include <memory>

#include "platform/host/web/web.h"

namespace pc::internal {
namespace {

// A busy program gives the browser a turn after this long.
constexpr double kRunSliceMs = 12.0;

double lastYield = 0;
double hiddenMs = 0;

// Resolves with the milliseconds the page was hidden meanwhile.
EM_ASYNC_JS(double, pageSleep, (double ms), { return await korvandaPage.sleep(ms); });

EM_JS(void, reportEnd, (int code), { korvandaPage.programEnded(code); });
EM_JS(int, stopAsked, (), { return korvandaPage.stopAsked() ? 1 : 0; });

// Pumped with the other hosts: the turn of a busy program, and the page's stop.
class PageTurn : public Host {
public:
    explicit PageTurn(Machine& m) : m_(m) {}
    void pump() override {
        webYieldIfDue();
        if (!stopped_ && stopAsked()) {
            stopped_ = true;
            m_.pressPowerButton();
        }
    }

private:
    Machine& m_;
    bool stopped_ = false;
};

}  // namespace

void webSleep(uint32_t ms) {
    hiddenMs += pageSleep(ms);
    lastYield = emscripten_get_now();
}

std::chrono::nanoseconds webHiddenTime() { return std::chrono::nanoseconds(int64_t(hiddenMs * 1e6)); }

void webYieldIfDue() {
    if (emscripten_get_now() - lastYield >= kRunSliceMs) webSleep(0);
}

void webProgramEnded(int code) { reportEnd(code); }

void attachWebLoop(Machine& m) {
    lastYield = emscripten_get_now();
    m.addHost(std::make_unique<PageTurn>(m));
}

}  // namespace pc::internal
