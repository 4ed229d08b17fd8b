// Whether the host program itself is built with AddressSanitizer (gcc and clang say it
// in different ways): KORVANDA_HOST_ASAN is 1 then.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define KORVANDA_HOST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVANDA_HOST_ASAN 1
#endif
#endif
