/*
 * Holds up to 16 descriptors open under their host paths for reuse by a later open. keepFile takes
 * over the descriptor, and takeKeptFile removes the entry and hands the descriptor to its caller,
 * who must then close it or keep it again.
 */
#include "platform/dos/dos_kept_files.h"

#include <unistd.h>

#include <algorithm>
#include <vector>

namespace pc::internal {
namespace {

constexpr size_t kMaxKept = 16;

struct Kept {
    std::string host;
    int fd;
    struct stat identity;
};

std::vector<Kept>& kept() {  // oldest first
    static std::vector<Kept> files;
    return files;
}

std::vector<Kept>::iterator keptOf(const std::string& host) {
    auto& files = kept();
    return std::find_if(files.begin(), files.end(), [&](const Kept& k) { return k.host == host; });
}

// Size and times are left out, so a file that grew still matches; a changed mode or owner does
// not.
bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_mode == b.st_mode && a.st_uid == b.st_uid &&
           a.st_gid == b.st_gid;
}

}  // namespace

void keepFile(const std::string& host, int fd, const struct stat& identity) {
    auto& files = kept();
    // Dropping an older entry for this path first keeps paths unique and may free a place, sparing
    // the oldest entry.
    forgetKeptFile(host);
    if (files.size() == kMaxKept) {
        ::close(files.front().fd);
        files.erase(files.begin());
    }
    files.push_back({host, fd, identity});
}

int takeKeptFile(const std::string& host, const struct stat& now) {
    auto it = keptOf(host);
    if (it == kept().end()) return -1;
    int fd = it->fd;
    const bool same = sameFile(it->identity, now);
    kept().erase(it);
    if (same) return fd;
    ::close(fd);
    return -1;
}

void forgetKeptFile(const std::string& host) {
    auto it = keptOf(host);
    if (it == kept().end()) return;
    ::close(it->fd);
    kept().erase(it);
}

void forgetKeptFiles() {
    for (auto& k : kept()) ::close(k.fd);
    kept().clear();
}

}  // namespace pc::internal
