// The memory line the input script's `memory` word appends to a file: free heap, its largest
// block, free extended memory, the host's own heap and the screen mode. It reads the
// board, the XMS driver and the video card, so it sits beside the assembly.
#include <malloc.h>

#include <cstdio>
#include <string>

#include "platform/devices/video/vga.h"
#include "platform/drivers/drivers.h"
#include "platform/machine/machine.h"
#include "platform/machine/memory.h"

#include "platform/machine/host_asan.h"

#if KORVANDA_HOST_ASAN
extern "C" size_t __sanitizer_get_current_allocated_bytes();  // the sanitizer's own allocator
#endif

namespace pc {
namespace {

// Bytes the host's heap holds for the machine and the program now.
uint64_t hostAllocatedBytes() {
#if KORVANDA_HOST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#elif defined(__EMSCRIPTEN__)
    return mallinfo().uordblks;
#else
    return mallinfo2().uordblks;
#endif
}

}  // namespace

void Machine::logMemory(const std::string& hostPath) {
    if (FILE* f = std::fopen(hostPath.c_str(), "a")) {
        auto mode = internal::videoCard().mode;
        const char* screen = mode == internal::ScreenMode::Vga  ? "vga"
                           : mode == internal::ScreenMode::Vesa ? "vesa"
                                                                : "text";
        std::fprintf(f, "heap %u %u xms %u host %llu screen %s\n", heapFreeBytes(), heapLargestFree(),
                     internal::xmsFreeKb(), static_cast<unsigned long long>(hostAllocatedBytes()), screen);
        std::fclose(f);
    }
}

}  // namespace pc
