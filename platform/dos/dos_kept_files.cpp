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
    dev_t device;
    ino_t inode;
    mode_t mode;
    uid_t owner;
    gid_t group;
};

std::vector<Kept>& kept() {  // oldest first
    static std::vector<Kept> files;
    return files;
}

bool sameFile(const Kept& k, const struct stat& st) {
    return k.device == st.st_dev && k.inode == st.st_ino && k.mode == st.st_mode && k.owner == st.st_uid &&
           k.group == st.st_gid;
}

}  // namespace

void keepFile(const std::string& host, int fd, const struct stat& identity) {
    auto& files = kept();
    forgetKeptFile(host);
    if (files.size() == kMaxKept) {
        ::close(files.front().fd);
        files.erase(files.begin());
    }
    files.push_back({host, fd, identity.st_dev, identity.st_ino, identity.st_mode, identity.st_uid, identity.st_gid});
}

int takeKeptFile(const std::string& host, const struct stat& now) {
    auto& files = kept();
    auto it = std::find_if(files.begin(), files.end(), [&](const Kept& k) { return k.host == host; });
    if (it == files.end()) return -1;
    int fd = it->fd;
    const bool same = sameFile(*it, now);
    files.erase(it);
    if (same) return fd;
    ::close(fd);
    return -1;
}

void forgetKeptFile(const std::string& host) {
    auto& files = kept();
    auto it = std::find_if(files.begin(), files.end(), [&](const Kept& k) { return k.host == host; });
    if (it == files.end()) return;
    ::close(it->fd);
    files.erase(it);
}

void forgetKeptFiles() {
    for (auto& k : kept()) ::close(k.fd);
    kept().clear();
}

}  // namespace pc::internal
