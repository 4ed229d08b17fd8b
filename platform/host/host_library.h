// A shared library loaded at its first call, and the forwarding functions that give
// its functions the names and types their headers declare (SDL2, Xlib, FFmpeg).
#pragma once

#include <dlfcn.h>

#include <cstdio>
#include <mutex>
#include <type_traits>

namespace pc::internal {

class HostLibrary {
public:
    explicit constexpr HostLibrary(const char* file) : file_(file) {}

    // The library's function `name`, or null when the library or the function is
    // not there.
    void* symbol(const char* name) {
        std::call_once(once_, [this] {
            handle_ = ::dlopen(file_, RTLD_NOW | RTLD_LOCAL);
            if (!handle_) std::snprintf(error_, sizeof error_, "%s", ::dlerror());
        });
        return handle_ ? ::dlsym(handle_, name) : nullptr;
    }
    // Why the library did not load; empty when it did.
    const char* error() const { return error_; }

private:
    const char* file_;
    std::once_flag once_;
    void* handle_ = nullptr;
    char error_[256] = {};
};

// What a function missing from its library answers: zero, false or null.
template <typename R>
R failedCall() {
    if constexpr (!std::is_void_v<R>) return R{};
}

}  // namespace pc::internal

// `name` of the library, or `missing` when the library or the function is not there.
#define KORVANDA_FORWARD_OR(library, R, name, params, args, missing)                           \
    extern "C" R name params {                                                                 \
        /* NOLINTNEXTLINE(bugprone-macro-parentheses): the name of a function */               \
        static const auto function = reinterpret_cast<decltype(&name)>(library.symbol(#name)); \
        if (!function) return missing;                                                         \
        return function args;                                                                  \
    }
#define KORVANDA_FORWARD(library, R, name, params, args) \
    KORVANDA_FORWARD_OR(library, R, name, params, args, pc::internal::failedCall<R>())
