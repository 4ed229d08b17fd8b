// Keeps what the libraries below SDL print on their own (ALSA's configuration errors,
// Wayland's missing runtime folder) off the terminal while it lives: standard error
// goes to /dev/null, and our own line follows once it is back.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace pc::internal {

class QuietStandardError {
public:
    QuietStandardError() {
        std::fflush(stderr);
        saved_ = ::dup(STDERR_FILENO);
        int null = ::open("/dev/null", O_WRONLY);
        if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
        if (null >= 0) ::close(null);
    }
    ~QuietStandardError() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_ = -1;
};

}  // namespace pc::internal
