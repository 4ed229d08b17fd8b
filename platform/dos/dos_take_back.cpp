// Files a program takes back when it ends before its work is done. The host paths and
// old bytes are ready beforehand, so a signal handler can put them back with plain
// system calls.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "platform/dos/dos.h"
#include "platform/dos/dos_internal.h"

namespace pc::dos {
namespace {

struct TakeBack {
    std::string host;
    bool existed = false;
    std::vector<uint8_t> before;
    volatile std::sig_atomic_t live = 0;
};

constexpr int kMaxTakeBacks = 4;
TakeBack takeBacks[kMaxTakeBacks];
bool exitStepAdded = false;

void putBack(const TakeBack& t) {
    if (!t.existed) {
        // Made by this run: it goes unless another program has written into it since.
        struct stat st;
        if (::lstat(t.host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) ::unlink(t.host.c_str());
        return;
    }
    int fd = ::open(t.host.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    size_t done = 0;
    while (done < t.before.size()) {
        ssize_t n = ::write(fd, t.before.data() + done, t.before.size() - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    ::close(fd);
}

}  // namespace

void takeBackFileAtEarlyEnd(std::string_view path, std::optional<std::vector<uint8_t>> before) {
    std::string host = hostPath(path);
    if (host.empty()) return;
    keepFile(path);
    for (TakeBack& t : takeBacks) {
        if (t.live) continue;
        t.host = std::move(host);
        t.existed = before.has_value();
        t.before = before ? std::move(*before) : std::vector<uint8_t>{};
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
        dos::putBack(t);
        t.live = 0;
    }
}

void forgetTakeBacks() {
    for (dos::TakeBack& t : dos::takeBacks) t.live = 0;
    dos::exitStepAdded = false;
}

}  // namespace pc::internal
