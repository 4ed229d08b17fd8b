// Files a program takes back when it ends before its work is done. The host paths are
// ready beforehand, so a signal handler can remove the files with plain system calls.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"

namespace pc::dos {
namespace {

struct TakeBack {
    std::string host;
    volatile std::sig_atomic_t live = 0;
};

constexpr int kMaxTakeBacks = 4;
TakeBack takeBacks[kMaxTakeBacks];
bool exitStepAdded = false;

// Made by this run: it goes unless another program has written into it since.
void removeUntouched(const TakeBack& t) {
    struct stat st;
    if (::lstat(t.host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) ::unlink(t.host.c_str());
}

}  // namespace

void takeBackFileAtEarlyEnd(std::string_view path) {
    std::string host = hostPath(path);
    if (host.empty()) return;
    keepFile(path);
    for (TakeBack& t : takeBacks) {
        if (t.live) continue;
        t.host = std::move(host);
        t.live = 1;  // published whole
        break;
    }
    if (exitStepAdded) return;
    exitStepAdded = true;
    addExitStep([](ExitState& state) {
        if (state.endedEarly()) internal::takeBackFilesNow();
    });
}

void keepFile(std::string_view path) {
    std::string host = hostPath(path);
    for (TakeBack& t : takeBacks)
        if (t.live && t.host == host) t.live = 0;
}

}  // namespace pc::dos

namespace pc::internal {

void takeBackFilesNow() {
    for (dos::TakeBack& t : dos::takeBacks) {
        if (!t.live) continue;
        dos::removeUntouched(t);
        t.live = 0;
    }
}

void forgetTakeBacks() {
    for (dos::TakeBack& t : dos::takeBacks) t.live = 0;
    dos::exitStepAdded = false;
}

}  // namespace pc::internal
