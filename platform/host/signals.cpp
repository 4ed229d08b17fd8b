// SIGINT, SIGTERM and SIGHUP press the machine's power button, so the program ends as
// its own quit does. A second one while the first is still pending ends the process at
// once, after the files a program takes back at an early end are put back and the
// terminal has been given back.
#include <signal.h>

#include "platform/dos/dos_internal.h"
#include "platform/host/hosts.h"
#include "platform/machine/internal.h"
#include "platform/machine/machine.h"

namespace pc::internal {
namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kMaxRestores = 4;
void (*restores[kMaxRestores])() = {};
volatile sig_atomic_t restoreCount = 0;
volatile sig_atomic_t pressed = 0;

void onSignal(int sig) {
    if (!pressed) {
        pressed = 1;
        Machine::pressPowerButton();
        return;
    }
    takeBackFilesNow();
    for (int i = restoreCount - 1; i >= 0; --i) restores[i]();
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

void attachSignals() {
    pressed = 0;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : kSignals) sigaction(sig, &action, nullptr);
}

void addSignalRestore(void (*restore)()) {
    for (int i = 0; i < restoreCount; ++i)
        if (restores[i] == restore) return;
    if (restoreCount < kMaxRestores) {
        restores[restoreCount] = restore;
        restoreCount = restoreCount + 1;
    }
}

}  // namespace pc::internal
