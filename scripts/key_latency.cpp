// Measures how long a window takes to show the change a key makes: the key is sent
// through XTest, and the time runs until the X server holds a picture of the window
// that differs from the one before the key outside the parts that change by
// themselves (learnt first, while nothing is pressed). Each change is then taken back
// with a second key. Prints the fastest, the median and the slowest in milliseconds.
// Usage: key_latency WINDOW_NAME [COUNT] [KEY] [BACK_KEY] (default 20 Down Up).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The size is read once in main and used for each picture and for the mask of moving pixels, so
// index i means the same spot in all of them.
struct Session {
    Display* display = nullptr;
    Window window = 0;
    // First event number of the DAMAGE extension; XDamageNotify is an offset that has to be added
    // to it.
    int damageEvent = 0;
    Damage damage = 0;
    int width = 0;
    int height = 0;
};

// Searches depth first, a window before its children, for an exact match of the name. Returns 0
// when nothing in the subtree matches.
Window findWindow(Display* display, Window from, const char* name) {
    char* title = nullptr;
    if (XFetchName(display, from, &title) && title) {
        bool found = std::strcmp(title, name) == 0;
        XFree(title);
        if (found) return from;
    }
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, from, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) found = findWindow(display, children[i], name);
    if (children) XFree(children);
    return found;
}

// Returns the pixels row by row without padding. When the server gives no image the vector still
// has its full size, filled with zeros, so callers can index it like any other picture.
std::vector<uint32_t> grab(const Session& s) {
    std::vector<uint32_t> pixels(size_t(s.width) * size_t(s.height));
    XImage* image = XGetImage(s.display, s.window, 0, 0, unsigned(s.width), unsigned(s.height), AllPlanes, ZPixmap);
    if (!image) return pixels;
    for (int y = 0; y < s.height; ++y) {
        uint32_t* row = &pixels[size_t(y) * size_t(s.width)];
        // Rows in the image may be padded, so each one is found through bytes_per_line. Pixels
        // that are not 32 bits wide are fetched one at a time.
        if (image->bits_per_pixel == 32)
            std::memcpy(row, image->data + ptrdiff_t(y) * image->bytes_per_line, size_t(s.width) * 4);
        else
            for (int x = 0; x < s.width; ++x) row[x] = uint32_t(XGetPixel(image, x, y));
    }
    XDestroyImage(image);
    return pixels;
}

// Waits up to `ms` for damage to the window; false when none came.
bool waitForDamage(const Session& s, int ms) {
    // The deadline is fixed once, so events that are not damage cannot lengthen the wait.
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        bool damaged = false;
        // Empties the queue before sleeping: events Xlib has already read from the socket would
        // not wake the poll below.
        while (XPending(s.display)) {
            XEvent event;
            XNextEvent(s.display, &event);
            if (event.type == s.damageEvent + XDamageNotify) damaged = true;
        }
        if (damaged) {
            // The server reports only when the damaged region goes from empty to non-empty, so
            // without this no further event would come. Emptying it before the caller grabs also
            // means that drawing after this point raises a new event.
            XDamageSubtract(s.display, s.damage, None, None);
            XFlush(s.display);
            return true;
        }
        // Counted in whole milliseconds: 0.6 ms left becomes 0 and ends the wait.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
        if (left <= 0) return false;
        pollfd fd{ConnectionNumber(s.display), POLLIN, 0};
        poll(&fd, 1, int(left));
    }
}

// All three vectors must have the same size. A pixel marked in `moving` is ignored however much it
// changes.
bool differs(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, const std::vector<uint8_t>& moving) {
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && !moving[i]) return true;
    return false;
}

void press(const Session& s, KeySym key) {
    KeyCode code = XKeysymToKeycode(s.display, key);
    // CurrentTime is 0, which XTest takes as no delay, the same as the 0 given for the release.
    XTestFakeKeyEvent(s.display, code, True, CurrentTime);
    XFlush(s.display);
    XTestFakeKeyEvent(s.display, code, False, 0);
    XFlush(s.display);
}

// Sends the key and returns the milliseconds until the window shows a change, or -1.
double timeKey(const Session& s, KeySym key, const std::vector<uint8_t>& moving) {
    // Grabbed before the clock starts, so the cost of this picture is not part of the result.
    std::vector<uint32_t> before = grab(s);
    const auto start = Clock::now();
    press(s, key);
    while (Clock::now() - start < std::chrono::seconds(2)) {
        if (!waitForDamage(s, 100)) continue;
        // Damage alone proves nothing, as it may come from a moving part or from drawing that left
        // the pixels equal; then the wait goes on. The end time is taken after the grab and the
        // comparison, so both are included in the result.
        if (differs(grab(s), before, moving))
            return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: key_latency WINDOW_NAME [COUNT] [KEY] [BACK_KEY]\n");
        return 2;
    }
    const int count = argc > 2 ? std::atoi(argv[2]) : 20;
    const KeySym key = XStringToKeysym(argc > 3 ? argv[3] : "Down");
    const KeySym back = XStringToKeysym(argc > 4 ? argv[4] : "Up");
    Session s;
    s.display = XOpenDisplay(nullptr);
    if (!s.display) return std::fprintf(stderr, "key_latency: no display\n"), 1;
    int event, error, major, minor;
    if (!XDamageQueryExtension(s.display, &s.damageEvent, &error) ||
        !XTestQueryExtension(s.display, &event, &error, &major, &minor))
        return std::fprintf(stderr, "key_latency: the X server lacks DAMAGE or XTEST\n"), 1;
    // Gives the window about ten seconds to appear: 100 tries, 100 ms apart. A poll without
    // descriptors is a plain sleep.
    for (int i = 0; i < 100 && !s.window; ++i) {
        s.window = findWindow(s.display, DefaultRootWindow(s.display), argv[1]);
        if (!s.window) poll(nullptr, 0, 100);
    }
    if (!s.window) return std::fprintf(stderr, "key_latency: no window named %s\n", argv[1]), 1;
    XWindowAttributes attributes;
    XGetWindowAttributes(s.display, s.window, &attributes);
    s.width = attributes.width;
    s.height = attributes.height;
    s.damage = XDamageCreate(s.display, s.window, XDamageReportNonEmpty);
    // XTest keys go to whichever window has the focus, so it must be set before the first press.
    XSetInputFocus(s.display, s.window, RevertToParent, CurrentTime);

    // What changes by itself over two seconds.
    std::vector<uint8_t> moving(size_t(s.width) * size_t(s.height));
    std::vector<uint32_t> last = grab(s);
    const auto learn = Clock::now();
    while (Clock::now() - learn < std::chrono::seconds(2)) {
        if (!waitForDamage(s, 100)) continue;
        std::vector<uint32_t> now = grab(s);
        // Marks are only added, so a pixel that changed once during the learning time stays out of
        // each later comparison.
        for (size_t i = 0; i < now.size(); ++i) moving[i] |= now[i] != last[i];
        last = std::move(now);
    }

    if (std::getenv("KEY_LATENCY_DEBUG"))
        std::fprintf(stderr, "window %dx%d, %zu moving pixels\n", s.width, s.height,
                     size_t(std::count(moving.begin(), moving.end(), 1)));
    std::vector<double> times;
    for (int i = 0; i < count; ++i) {
        double ms = timeKey(s, key, moving);
        if (ms < 0) return std::fprintf(stderr, "key_latency: the key changed nothing\n"), 1;
        times.push_back(ms);
        // The time is thrown away, but the call waits until the window has answered, so the next
        // press does not overtake this one.
        if (timeKey(s, back, moving) < 0) return std::fprintf(stderr, "key_latency: the back key changed nothing\n"), 1;
        poll(nullptr, 0, 250);
    }
    std::sort(times.begin(), times.end());
    // Relies on the sort. With 20 presses the median is times[10], the eleventh smallest and the
    // upper of the middle two.
    std::printf("key to window, %d presses: fastest %.1f ms, median %.1f ms, slowest %.1f ms\n", count, times.front(),
                times[times.size() / 2], times.back());
    return 0;
}
