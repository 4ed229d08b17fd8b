// What the machine's thread (a Worker) and the page's main thread share: words the
// page sets and the machine waits on, the page's input events as a queue, the frame
// to draw, and the sound's ring that the page's AudioWorklet reads. All of it lies in
// the program's shared memory; the page learns where at the start (announcePageLink).
#pragma once

#include <atomic>
#include <cstdint>

namespace pc::internal {

// The shared words by name; the page finds each by its name.
// clang-format off
#define KORVANDA_PAGE_WORDS(X) \
    X(wake)          /* counted up by the page at every event the machine should see */ \
    X(hidden)        /* 1 while the page is hidden */ \
    X(stop)          /* 1 once the page asked the program to stop */ \
    X(audioRate)     /* the page's audio rate, 0 while its sound does not run */ \
    X(padsSeen)      /* 1 once the page has seen a pad */ \
    X(inputWrite)    /* events written by the page */ \
    X(inputRead)     /* events taken by the machine */ \
    X(padConnected) \
    X(padButtons)    /* the standard mapping's buttons held, bit n for button n */ \
    X(padAxis0)      /* the axes, -1..1, as float bits */ \
    X(padAxis1) \
    X(padAxis2) \
    X(padAxis3) \
    X(frameReady)    /* 1 from a frame handed to the page until it has drawn it */ \
    X(frameWidth) \
    X(frameHeight) \
    X(frameFirst) \
    X(frameLast) \
    X(frameAspect) \
    X(framePixels)   /* address of the RGBA frame */ \
    X(inputEvents)   /* address of the event queue */ \
    X(ring)          /* address of the sound's ring of 16-bit samples */ \
    X(ringSize)      /* its length in samples */ \
    X(ringWrite)     /* samples written by the machine */ \
    X(ringRead)      /* samples taken by the AudioWorklet */ \
    X(ringQueued)    /* samples waiting at the AudioWorklet's last block */ \
    X(ringGaps)      /* blocks the AudioWorklet filled with silence while playing */ \
    X(ringUnderruns) /* times it ran dry */ \
    X(audioFrames)   /* samples mixed */ \
    X(audioBlocks)   /* blocks mixed */ \
    X(audioPeak)     /* the loudest sample, 0..32768 */ \
    X(audioNapping)  /* 1 while the sound sleeps on silence */
// clang-format on

enum class PageWord : uint32_t {
#define KORVANDA_PAGE_WORD_ENUM(name) name,
    KORVANDA_PAGE_WORDS(KORVANDA_PAGE_WORD_ENUM)
#undef KORVANDA_PAGE_WORD_ENUM
        count
};

// One event of the page; the page writes its fields at these offsets.
struct PageEvent {
    enum Kind : int32_t { kKeyDown = 1, kKeyUp = 2, kPointer = 3, kBlur = 4 };
    int32_t kind;     // offset 0
    int32_t buttons;  // offset 4: the pointer's buttons (1 left, 2 right)
    float x, y;       // offsets 8, 12: the pointer, fractions of the picture
    char key[32];     // offset 16: KeyboardEvent.key, UTF-8, ended by a zero
    char code[32];    // offset 48: KeyboardEvent.code
};
static_assert(sizeof(PageEvent) == 80);
constexpr uint32_t kPageEvents = 256;  // the queue's length, a power of two

std::atomic<uint32_t>& pageWord(PageWord w);
inline uint32_t loadPageWord(PageWord w) { return pageWord(w).load(std::memory_order_acquire); }
inline void storePageWord(PageWord w, uint32_t v) { pageWord(w).store(v, std::memory_order_release); }
const PageEvent& pageEvent(uint32_t index);  // index modulo kPageEvents

// Tells the page where the words are and their names; once, before any is used.
void announcePageLink();

}  // namespace pc::internal
