// The machine runs in a Worker of its own: its real-clock waits block there on the
// page's wake word until the next event is due or the page has input for it, and a
// hidden page holds the machine where it is until it is shown again.
#include <emscripten.h>
#include <emscripten/threading.h>

#include <cmath>
#include <memory>

#include "platform/host/web/page_link.h"
#include "platform/host/web/web.h"

namespace pc::internal {
namespace {

double hiddenMs = 0;
uint32_t wakeTaken = 0;  // the wake word as the last sleep left it

void* wakeAddress() { return &pageWord(PageWord::wake); }

// While the page is hidden: waits until it is shown (or asks to stop), and leaves that
// time out of the machine's clock.
void holdWhileHidden() {
    if (!loadPageWord(PageWord::hidden)) return;
    double from = emscripten_get_now();
    while (loadPageWord(PageWord::hidden) && !loadPageWord(PageWord::stop))
        emscripten_futex_wait(wakeAddress(), loadPageWord(PageWord::wake), INFINITY);
    hiddenMs += emscripten_get_now() - from;
    wakeTaken = loadPageWord(PageWord::wake);
}

// Pumped with the other hosts: the hidden page's hold, and the page's stop.
class PageTurn : public Host {
public:
    explicit PageTurn(Machine& m) : m_(m) {}
    void pump() override {
        holdWhileHidden();
        if (!stopped_ && loadPageWord(PageWord::stop)) {
            stopped_ = true;
            m_.pressPowerButton();
        }
    }

private:
    Machine& m_;
    bool stopped_ = false;
};

}  // namespace

bool webSleep(double ms) {
    holdWhileHidden();
    uint32_t seen = loadPageWord(PageWord::wake);
    if (seen != wakeTaken) {  // input came since the last sleep
        wakeTaken = seen;
        return true;
    }
    emscripten_futex_wait(wakeAddress(), seen, ms);
    wakeTaken = loadPageWord(PageWord::wake);
    holdWhileHidden();
    return wakeTaken != seen;
}

std::chrono::nanoseconds webHiddenTime() { return std::chrono::nanoseconds(int64_t(hiddenMs * 1e6)); }

void webProgramEnded(int code) {
    MAIN_THREAD_ASYNC_EM_ASM({ korvandaPage.programEnded($0); }, code);
}

void startWebPageLink() {
    announcePageLink();
    wakeTaken = loadPageWord(PageWord::wake);
}

void attachWebLoop(Machine& m) {
    wakeTaken = loadPageWord(PageWord::wake);
    m.addHost(std::make_unique<PageTurn>(m));
}

}  // namespace pc::internal
