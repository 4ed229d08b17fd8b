/*
 * Holds the words and event queue shared with the page, and gives the page their addresses.
 */
#include "platform/host/web/page_link.h"

#include <emscripten.h>

namespace pc::internal {
namespace {

std::atomic<uint32_t> words[size_t(PageWord::count)];
PageEvent events[kPageEvents];

constexpr char kNames[] =
#define KORVANDA_PAGE_WORD_NAME(name) #name " "
    KORVANDA_PAGE_WORDS(KORVANDA_PAGE_WORD_NAME)
#undef KORVANDA_PAGE_WORD_NAME
    ;

static_assert(sizeof(std::atomic<uint32_t>) == 4 && alignof(std::atomic<uint32_t>) == 4);
// The mask in pageEvent equals a modulo only for a power of two: index 257 gives slot 1.
static_assert((kPageEvents & (kPageEvents - 1)) == 0);

}  // namespace

std::atomic<uint32_t>& pageWord(PageWord w) { return words[size_t(w)]; }

const PageEvent& pageEvent(uint32_t index) { return events[index & (kPageEvents - 1)]; }

void announcePageLink() {
    // Stored before the call below is queued, so the address is set when link runs.
    storePageWord(PageWord::inputEvents, uint32_t(reinterpret_cast<uintptr_t>(events)));
    MAIN_THREAD_ASYNC_EM_ASM({ korvandaPage.link($0, UTF8ToString($1), $2); }, words, kNames, kPageEvents);
}

}  // namespace pc::internal
