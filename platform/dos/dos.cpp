// DOS services: file handles, deletion, directory search, the current directory,
// the command line, console output and program end.
#include "platform/dos/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "platform/dos/case_fold.h"
#include "platform/dos/dos_folders.h"
#include "platform/dos/dos_kept_files.h"
#include "platform/dos/dos_internal.h"
#include "platform/dos/dos_path.h"
#include "platform/machine/cp852.h"
#include "platform/machine/internal.h"
#include "platform/machine/machine.h"

namespace pc::dos {
namespace {

// An open DOS handle: the host descriptor and the file position, which is the
// handle's own (reads and writes go to it directly, a seek only moves it). A file
// open only for reading also knows its host path and identity, for keeping it at
// close.
struct OpenFile {
    int fd = -1;
    uint64_t position = 0;
    bool writable = false;
    std::string host;
    struct stat identity {};
};

struct DosState {
    std::map<uint16_t, OpenFile> handles;
    std::vector<ExitStep> exitSteps;
    std::optional<uint64_t> diskFree;  // bytes drive C: can still take; none = the host's
    std::string realRoot;              // the drive's folder, links resolved
    uint32_t temporaries = 0;          // temporary files made by this program
    std::set<std::string> refusedLinks;
};

DosState& state() {
    static DosState s;
    return s;
}

uint16_t errorFromErrno(int e) {
    switch (e) {
    case ENOENT: return kFileNotFound;
    case ENOTDIR: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyFiles;
    default: return kAccessDenied;
    }
}

// Size of an ordinary host file, 0 when there is none.
uint64_t hostFileSize(const std::string& host) {
    struct stat st {};
    return ::stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
}

// Gives drive C: back the room of bytes a file no longer holds.
void releaseRoom(uint64_t bytes) {
    auto& free = state().diskFree;
    if (free) *free += bytes;
}

Result addHandle(int fd, bool writable, const std::string& host, const struct stat& identity);

// The host path that an open descriptor names, links resolved.
std::string realPathOf(int fd, const std::string& host) {
#ifndef __EMSCRIPTEN__
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char buf[PATH_MAX];
    ssize_t n = ::readlink(link, buf, sizeof buf - 1);
    if (n > 0 && buf[0] == '/') return std::string(buf, size_t(n));
#else
    (void)fd;
#endif
    char* real = ::realpath(host.c_str(), nullptr);
    if (!real) return {};
    std::string out(real);
    std::free(real);
    return out;
}

bool insideDrive(const std::string& real) {
    const std::string& root = state().realRoot;
    if (real.empty() || root.empty()) return false;
    if (root == "/") return true;
    return real.compare(0, root.size(), root) == 0 && (real.size() == root.size() || real[root.size()] == '/');
}

bool hostPathInsideDrive(const std::string& host) {
    char* real = ::realpath(host.c_str(), nullptr);
    if (!real) return false;
    bool inside = insideDrive(real);
    std::free(real);
    return inside;
}

// Told once a run for each link.
void refuseLink(const std::string& host) {
    if (!state().refusedLinks.insert(host).second) return;
    std::fflush(stdout);
    std::fprintf(stderr, "pc: %s is a symbolic link: not written through it\n", host.c_str());
    std::fflush(stderr);
}

// The folder of a host path, open as a descriptor, and the name in it; a folder that
// is not on the drive (reached through a link that leads out) is "path not found".
struct FolderEntry {
    int dir = -1;
    bool ownsDir = true;  // else `dir` is another entry's, of the same folder
    std::string leaf;
    uint16_t error = kOk;
    FolderEntry() = default;
    FolderEntry(const FolderEntry&) = delete;
    FolderEntry& operator=(const FolderEntry&) = delete;
    ~FolderEntry() {
        if (dir >= 0 && ownsDir) ::close(dir);
    }
};

#ifdef O_PATH
constexpr int kFolderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

void openFolderOf(const std::string& host, FolderEntry& e) {
    if (host.empty()) {
        e.error = kInvalidDrive;
        return;
    }
    size_t slash = host.rfind('/');
    std::string folder = slash == std::string::npos ? std::string(".") : host.substr(0, slash ? slash : 1);
    e.leaf = slash == std::string::npos ? host : host.substr(slash + 1);
    e.dir = ::open(folder.c_str(), kFolderFlags);
    if (e.dir < 0) {
        e.error = errno == ENOENT || errno == ENOTDIR ? uint16_t(kPathNotFound) : errorFromErrno(errno);
        return;
    }
    if (!insideDrive(realPathOf(e.dir, folder))) e.error = kPathNotFound;
}

// The same for a second path; when it lies in the same folder as `first`, that
// folder's descriptor serves both.
void openFolderOf(const std::string& host, FolderEntry& e, const std::string& first, const FolderEntry& firstEntry) {
    const size_t slash = host.rfind('/');
    if (slash == std::string::npos || firstEntry.dir < 0 || first.size() != slash + 1 + firstEntry.leaf.size() ||
        first.compare(0, slash + 1, host, 0, slash + 1) != 0)
        return openFolderOf(host, e);
    e.dir = firstEntry.dir;
    e.ownsDir = false;
    e.leaf = host.substr(slash + 1);
    e.error = firstEntry.error;
}

// What stands at a folder's entry: 0 nothing, else the lstat mode, with `target` the
// mode of what a link leads to (0: nothing).
mode_t entryMode(const FolderEntry& e, mode_t* target = nullptr) {
    struct stat st {};
    if (::fstatat(e.dir, e.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return 0;
    if (target) {
        struct stat t {};
        *target = ::fstatat(e.dir, e.leaf.c_str(), &t, 0) == 0 ? t.st_mode : 0;
    }
    return st.st_mode;
}

// Only ordinary files are opened: a folder is "access denied", a pipe, device or
// socket "file not found". Opening never waits (a pipe without a writer). A read may
// follow links to files of the drive; a write follows none in the last component.
// Non-blocking, so a pipe or device of that name never holds the program up; it
// does nothing to an ordinary file's reads and writes, so it stays.
constexpr int kCommonOpenFlags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;

uint16_t openErrorOf(int error) { return error == ENXIO ? uint16_t(kFileNotFound) : errorFromErrno(error); }

// Why an open for writing may not go through a link to an entry of mode `target`.
uint16_t changeRefusal(mode_t target) {
    if (target != 0) {
        if (S_ISDIR(target)) return kAccessDenied;
        if (!S_ISREG(target)) return kFileNotFound;
    }
    return kOk;
}

struct HostOpen {
    int fd = -1;
    uint16_t error = kOk;
    uint64_t truncated = 0;
};

// An open that creates or cuts: what it would change is looked at first.
HostOpen openForChange(const std::string& host, int flags, mode_t mode) {
    HostOpen o;
    FolderEntry e;
    openFolderOf(host, e);
    if (e.error != kOk) return {-1, e.error};
    mode_t target = 0;
    const mode_t here = entryMode(e, &target);
    if (const uint16_t refusal = changeRefusal(target); refusal != kOk) return {-1, refusal};
    if (S_ISLNK(here)) {
        refuseLink(host);
        return {-1, kAccessDenied};
    }
    if ((flags & O_TRUNC) && S_ISREG(here)) o.truncated = hostFileSize(host);
    o.fd = ::openat(e.dir, e.leaf.c_str(), flags | kCommonOpenFlags | O_NOFOLLOW, mode);
    if (o.fd >= 0) return o;
    if (errno == ELOOP) {
        refuseLink(host);
        return {-1, kAccessDenied};
    }
    if (errno == EEXIST) return {-1, kFileExists};
    return {-1, openErrorOf(errno)};
}

Result openHost(const std::string& host, int flags, mode_t mode = 0644) {
    if (host.empty()) return {kInvalidDrive};
    struct stat st {};
    const bool changes = (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC));
    HostOpen o;
    if (!changes) {
        o.fd = ::open(host.c_str(), flags | kCommonOpenFlags);
        if (o.fd < 0) return {openErrorOf(errno)};
    } else {
        o = openForChange(host, flags, mode);
        if (o.fd < 0) return {o.error};
    }
    if (::fstat(o.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(o.fd);
        return {S_ISDIR(st.st_mode) ? uint16_t(kAccessDenied) : uint16_t(kFileNotFound)};
    }
    if (!changes && !insideDrive(realPathOf(o.fd, host))) {
        ::close(o.fd);
        return {kFileNotFound};
    }
    releaseRoom(o.truncated);
    return addHandle(o.fd, (flags & O_ACCMODE) != O_RDONLY, host, st);
}

// A new handle for `fd`, open on the host file `host` that `identity` describes.
Result addHandle(int fd, bool writable, const std::string& host, const struct stat& identity) {
    auto& s = state();
    uint16_t h = 5;
    while (s.handles.count(h)) ++h;
    if (h > 254) {
        ::close(fd);
        return {kTooManyFiles};
    }
    s.handles[h] = OpenFile{fd, 0, writable, host, identity};
    return {kOk, h};
}

OpenFile* openFileOf(uint16_t handle) {
    auto& s = state();
    auto it = s.handles.find(handle);
    return it == s.handles.end() ? nullptr : &it->second;
}

// A file opened for reading: where the path still names the file a handle read
// before, that descriptor is used again.
Result openForReading(std::string_view path) {
    struct stat st {};
    auto r = internal::resolveDosPath(path, &st);
    if (!r.ok) return {kInvalidDrive};
    if (!S_ISREG(st.st_mode)) {
        internal::forgetKeptFile(r.host);  // gone, or no longer a file
    } else if (int fd = internal::takeKeptFile(r.host, st); fd >= 0) {
        return addHandle(fd, false, r.host, st);
    }
    return openHost(r.host, O_RDONLY);
}

}  // namespace

std::string foldedName(std::string_view cp852) { return internal::foldName(cp852); }

std::string hostPath(std::string_view path) {
    auto r = internal::resolveDosPath(path);
    return r.ok ? r.host : std::string();
}

Result openFile(std::string_view path, OpenMode mode) {
    if (mode == OpenMode::Read) return openForReading(path);
    return openHost(hostPath(path), mode == OpenMode::Write ? O_WRONLY : O_RDWR);
}

Result createFile(std::string_view path) {
    std::string host = hostPath(path);
    internal::folderChanged(host);
    internal::forgetKeptFile(host);
    Result r = openHost(host, O_RDWR | O_CREAT | O_TRUNC);
    internal::folderChangeDone(host);
    return r;
}

Result createNewFile(std::string_view path) {
    std::string host = hostPath(path);
    internal::folderChanged(host);
    Result r = openHost(host, O_RDWR | O_CREAT | O_EXCL);
    internal::folderChangeDone(host);
    return r;
}

namespace {

constexpr std::string_view kTemporaryPrefix = ".korvanda-";
constexpr std::string_view kTemporarySuffix = ".$$$";

// ".korvanda-PID-N.$$$": the process that made it and its own count.
std::string temporaryLeaf(uint32_t n) {
    return std::string(kTemporaryPrefix) + std::to_string(::getpid()) + "-" + std::to_string(n) +
           std::string(kTemporarySuffix);
}

// The process id in a temporary file's name, or 0 when the name is not of that kind.
long temporaryOwner(std::string_view name) {
    if (name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix) return 0;
    if (name.size() < kTemporarySuffix.size() || name.substr(name.size() - kTemporarySuffix.size()) != kTemporarySuffix)
        return 0;
    std::string_view middle = name.substr(kTemporaryPrefix.size(),
                                          name.size() - kTemporaryPrefix.size() - kTemporarySuffix.size());
    size_t dash = middle.find('-');
    if (dash == std::string_view::npos || dash == 0 || dash + 1 == middle.size()) return 0;
    long pid = 0;
    for (size_t i = 0; i < middle.size(); ++i) {
        char c = middle[i];
        if (i == dash) continue;
        if (c < '0' || c > '9') return 0;
        if (i < dash && pid < 100000000) pid = pid * 10 + (c - '0');
    }
    return pid;
}

// Temporary files left in the drive's root by programs that no longer run (killed
// while they wrote) go.
void removeStaleTemporaries(const std::string& root) {
    DIR* d = ::opendir(root.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        long pid = temporaryOwner(e->d_name);
        if (pid <= 0) continue;
#ifndef __EMSCRIPTEN__
        if (pid == long(::getpid()) || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH) continue;
#endif
        ::unlinkat(::dirfd(d), e->d_name, 0);
    }
    ::closedir(d);
}

}  // namespace

Result createTemporaryFile(std::string_view folder, std::string& name) {
    for (int tries = 0; tries < 100; ++tries) {
        std::string leaf = temporaryLeaf(state().temporaries++);
        std::string path = std::string(folder) + utf8ToCp852(leaf);
        Result r = createNewFile(path);
        if (r.error == kFileExists) continue;  // a name someone else made: another one
        if (r.ok()) name = std::move(path);
        return r;
    }
    return {kAccessDenied};
}

Result appendToFile(uint16_t handle, const void* buffer, uint32_t count) {
    OpenFile* f = openFileOf(handle);
    if (!f || !f->writable) return {kInvalidHandle};
    // One writer at the end at a time: the end is taken and written under the lock.
    while (::flock(f->fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    struct stat st {};
    Result out{kAccessDenied};
    if (::fstat(f->fd, &st) == 0) {
        const uint64_t end = uint64_t(st.st_size);
        f->position = end;
        Result w = writeFile(handle, buffer, count);
        if (w.ok() && w.value == count) {
            out = {kOk, uint32_t(end)};
        } else {
            f->position = end;
            writeFile(handle, nullptr, 0);
        }
    }
    ::flock(f->fd, LOCK_UN);
    return out;
}

Result readFile(uint16_t handle, void* buffer, uint32_t count) {
    OpenFile* f = openFileOf(handle);
    if (!f) return {kInvalidHandle};
    uint32_t done = 0;
    auto* p = static_cast<uint8_t*>(buffer);
    while (done < count) {
        ssize_t n = ::pread(f->fd, p + done, count - done, off_t(f->position));
        if (n < 0) {
            if (errno == EINTR) continue;
            return {kAccessDenied, done};
        }
        if (n == 0) break;
        done += uint32_t(n);
        f->position += uint64_t(n);
        // A short read that reached the end the file had when it was opened is the end:
        // no second call to hear so.
        if (!f->writable && f->position >= uint64_t(f->identity.st_size)) break;
    }
    return {kOk, done};
}

Result writeFile(uint16_t handle, const void* buffer, uint32_t count) {
    OpenFile* f = openFileOf(handle);
    if (!f) return {kInvalidHandle};
    const int fd = f->fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return {kAccessDenied};
    if (count == 0) {
        // As DOS does: a write of no bytes cuts the file at the current position.
        const uint64_t at = f->position;
        if (::ftruncate(fd, off_t(at)) != 0) return {kAccessDenied};
        if (at < uint64_t(st.st_size)) releaseRoom(uint64_t(st.st_size) - at);
        return {kOk, 0};
    }
    // A file deleted while it was open takes nothing more: what it got would be lost.
    if (st.st_nlink == 0) return {kAccessDenied};
    // With a limit on drive C: a write that needs more room than is left is cut
    // short, as DOS reports a full disk.
    auto& free = state().diskFree;
    if (free) {
        uint64_t end = f->position + count;
        uint64_t size = uint64_t(st.st_size);
        uint64_t growth = end > size ? end - size : 0;
        if (growth > *free) count -= uint32_t(growth - *free);
    }
    uint32_t done = 0;
    auto* p = static_cast<const uint8_t*>(buffer);
    while (done < count) {
        ssize_t n = ::pwrite(fd, p + done, count - done, off_t(f->position));
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == ENOSPC || errno == EDQUOT || errno == EFBIG) break;  // a full disk: a short write
            return {kAccessDenied, done};
        }
        if (n == 0) break;
        done += uint32_t(n);
        f->position += uint64_t(n);
    }
    if (free) {
        struct stat after {};
        if (::fstat(fd, &after) == 0 && after.st_size > st.st_size) {
            uint64_t grown = uint64_t(after.st_size - st.st_size);
            *free -= std::min(*free, grown);
        }
    }
    return {kOk, done};
}

Result seekFile(uint16_t handle, int64_t offset, int whence) {
    OpenFile* f = openFileOf(handle);
    if (!f) return {kInvalidHandle};
    int64_t base = 0;
    if (whence == 1) {
        base = int64_t(f->position);
    } else if (whence != 0) {
        struct stat st {};
        if (::fstat(f->fd, &st) != 0) return {kAccessDenied};
        base = int64_t(st.st_size);
    }
    // A place before the start is refused and the position stays.
    if (offset < -base) return {kAccessDenied};
    f->position = uint64_t(base + offset);
    return {kOk, uint32_t(f->position)};
}

Result fileSize(uint16_t handle) {
    OpenFile* f = openFileOf(handle);
    if (!f) return {kInvalidHandle};
    struct stat st {};
    if (::fstat(f->fd, &st) != 0) return {kAccessDenied};
    return {kOk, uint32_t(st.st_size)};
}

Result closeFile(uint16_t handle) {
    auto& s = state();
    auto it = s.handles.find(handle);
    if (it == s.handles.end()) return {kInvalidHandle};
    const OpenFile& f = it->second;
    if (f.writable) ::close(f.fd);
    else internal::keepFile(f.host, f.fd, f.identity);
    s.handles.erase(it);
    return {kOk};
}

Result deleteFile(std::string_view path) {
    std::string host = hostPath(path);
    FolderEntry e;
    openFolderOf(host, e);
    if (e.error != kOk) return {e.error};
    mode_t target = 0;
    const mode_t here = entryMode(e, &target);
    if (here == 0) return {kFileNotFound};
    if (S_ISDIR(target)) return {kAccessDenied};
    if (!S_ISREG(target) && !S_ISLNK(here)) return {kFileNotFound};
    struct stat st {};
    ::fstatat(e.dir, e.leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW);
    internal::folderChanged(host);
    internal::forgetKeptFile(host);
    // A link goes itself; what it leads to stays.
    int unlinked = ::unlinkat(e.dir, e.leaf.c_str(), 0);
    int error = errno;
    internal::folderChangeDone(host);
    if (unlinked != 0) return {errorFromErrno(error)};
    if (S_ISREG(st.st_mode) && st.st_nlink == 1) releaseRoom(uint64_t(st.st_size));
    return {kOk};
}

namespace {

Result renameHost(std::string_view from, std::string_view to, bool replace) {
    std::string a = hostPath(from), b = hostPath(to);
    FolderEntry ea, eb;
    openFolderOf(a, ea);
    if (ea.error != kOk) return {ea.error};
    openFolderOf(b, eb, a, ea);
    if (eb.error != kOk) return {eb.error};
    const mode_t source = entryMode(ea);
    if (source == 0) return {kFileNotFound};
    if (!S_ISREG(source) && !S_ISDIR(source)) return {kFileNotFound};
    const mode_t there = entryMode(eb);
    if (S_ISLNK(there)) {
        refuseLink(b);
        return {replace ? uint16_t(kAccessDenied) : uint16_t(kFileExists)};
    }
    if (there != 0 && !replace) return {kFileExists};
    // Only an ordinary file is replaced: a pipe or a device of that name stays.
    if (there != 0 && !S_ISREG(there)) return {kAccessDenied};
    uint64_t replaced = there != 0 ? hostFileSize(b) : 0;
    internal::folderChanged(a);
    internal::folderChanged(b);
    internal::forgetKeptFile(a);
    internal::forgetKeptFile(b);
    int done = -1;
    if (replace) {
        done = ::renameat(ea.dir, ea.leaf.c_str(), eb.dir, eb.leaf.c_str());
    } else {
#if defined(RENAME_NOREPLACE) && !defined(__EMSCRIPTEN__)
        done = ::renameat2(ea.dir, ea.leaf.c_str(), eb.dir, eb.leaf.c_str(), RENAME_NOREPLACE);
        if (done != 0 && (errno == EINVAL || errno == ENOSYS) && S_ISREG(source)) {
            // A file system without it: a second name made exclusively, then the first goes.
            done = ::linkat(ea.dir, ea.leaf.c_str(), eb.dir, eb.leaf.c_str(), 0);
            if (done == 0) ::unlinkat(ea.dir, ea.leaf.c_str(), 0);
        }
#else
        // One program at a time here: the look above stands.
        done = ::renameat(ea.dir, ea.leaf.c_str(), eb.dir, eb.leaf.c_str());
#endif
    }
    int error = errno;
    internal::folderChangeDone(a);
    internal::folderChangeDone(b);
    if (done != 0 && !replace && error == EEXIST) {
        if (S_ISLNK(entryMode(eb))) refuseLink(b);
        return {kFileExists};
    }
    if (done != 0) return {errorFromErrno(error)};
    releaseRoom(replaced);
    return {kOk};
}

}  // namespace

Result renameFile(std::string_view from, std::string_view to) { return renameHost(from, to, true); }

Result renameToNewName(std::string_view from, std::string_view to) { return renameHost(from, to, false); }

std::vector<DirEntry> findFiles(std::string_view pattern, uint8_t attributes) {
    std::vector<DirEntry> out;
    std::string_view dir, name = pattern;
    size_t cut = pattern.find_last_of("\\/:");
    if (cut != std::string_view::npos) {
        dir = pattern.substr(0, cut + 1);
        name = pattern.substr(cut + 1);
    }
    std::string dirPath(dir);
    if (dirPath.empty()) dirPath.assign(1, '.');
    else if (dirPath.size() > 1 && (dirPath.back() == '\\' || dirPath.back() == '/') &&
             dirPath[dirPath.size() - 2] != ':')
        dirPath.pop_back();
    std::string host = hostPath(dirPath);
    if (host.empty()) return out;
    DIR* d = opendir(host.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        std::string entry = e->d_name;
        if (entry == "." || entry == "..") continue;
        struct stat st {};
        if (::stat((host + "/" + entry).c_str(), &st) != 0) continue;
        if (e->d_type == DT_LNK && !hostPathInsideDrive(host + "/" + entry)) continue;
        DirEntry de;
        de.name = utf8ToCp852(entry);
        de.size = uint32_t(st.st_size);
        if (S_ISDIR(st.st_mode)) de.attributes |= kAttrDirectory;
        else if (!S_ISREG(st.st_mode)) continue;
        else de.attributes |= kAttrArchive;
        if (entry[0] == '.') de.attributes |= kAttrHidden;
        if (::access((host + "/" + entry).c_str(), W_OK) != 0) de.attributes |= kAttrReadOnly;
        uint8_t special = de.attributes & (kAttrDirectory | kAttrHidden | kAttrSystem);
        if (special & ~attributes) continue;
        if (!internal::wildcardMatch(name, de.name)) continue;
        out.push_back(std::move(de));
    }
    closedir(d);
    std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return out;
}

std::string currentDirectory() {
    std::string s = "C:\\";
    auto& cwd = internal::currentComponents();
    for (size_t i = 0; i < cwd.size(); ++i) {
        if (i) s += '\\';
        s += cwd[i];
    }
    return s;
}

bool directoryExists(std::string_view path) {
    auto r = internal::resolveDosPath(path);
    if (!r.ok) return false;
    struct stat st {};
    return ::stat(r.host.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && hostPathInsideDrive(r.host);
}

bool fileExists(std::string_view path) {
    auto r = internal::resolveDosPath(path);
    if (!r.ok) return false;
    struct stat st {};
    return ::stat(r.host.c_str(), &st) == 0 && S_ISREG(st.st_mode) && hostPathInsideDrive(r.host);
}

bool changeDirectory(std::string_view path) {
    auto r = internal::resolveDosPath(path);
    if (!r.ok) return false;
    struct stat st {};
    if (::stat(r.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !hostPathInsideDrive(r.host)) return false;
    // Keep the names as they are on the disk.
    std::vector<std::string> parts;
    std::string host = Machine::get().config().driveC;
    size_t skip = host.size() + 1;
    std::string rest = r.host.size() > host.size() ? r.host.substr(skip) : std::string();
    std::string cur;
    for (char ch : rest) {
        if (ch == '/') {
            if (!cur.empty()) parts.push_back(utf8ToCp852(cur));
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.empty()) parts.push_back(utf8ToCp852(cur));
    internal::currentComponents() = parts;
    return true;
}

int paramCount() { return int(Machine::get().config().args.size()) - 1; }

std::string paramStr(int index) {
    auto& args = Machine::get().config().args;
    if (index < 0 || size_t(index) >= args.size()) return {};
    return utf8ToCp852(args[size_t(index)]);
}

void writeConsole(std::string_view cp852) {
    std::string utf8 = cp852ToUtf8(cp852);
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
    Machine& m = Machine::get();
    if (m.consoleToScreen) m.consoleToScreen(cp852);
}

void writeConsoleLine(std::string_view cp852) {
    std::string line(cp852);
    line += "\r\n";
    std::string utf8 = cp852ToUtf8(cp852);
    utf8 += '\n';
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
    Machine& m = Machine::get();
    if (m.consoleToScreen) m.consoleToScreen(line);
}

void writeErrorLine(std::string_view cp852) {
    std::fflush(stdout);
    std::string utf8 = cp852ToUtf8(cp852);
    utf8 += '\n';
    std::fwrite(utf8.data(), 1, utf8.size(), stderr);
    std::fflush(stderr);
}

void addExitStep(ExitStep step) { state().exitSteps.push_back(std::move(step)); }

void terminate(int code) { throw ProgramExit{code, false, false}; }

void fatalIoError(int code, std::string_view dosName) {
    Machine& m = Machine::get();
    if (m.restoreTextMode) m.restoreTextMode();
    std::fflush(stdout);
    std::string report = "Runtime error " + std::to_string(code) + ": " +
                         (code == 100   ? "disk read error"
                          : code == 101 ? "disk write error"
                                        : "input/output error") +
                         " (" + cp852ToUtf8(dosName) + ")\n";
    std::fputs(report.c_str(), stderr);
    std::fflush(stderr);
    throw ProgramExit{code, false, true};
}

}  // namespace pc::dos

namespace pc::internal {

void resetDos() {
    auto& s = dos::state();
    for (auto& [h, f] : s.handles) ::close(f.fd);
    s.handles.clear();
    forgetKeptFiles();
    s.exitSteps.clear();
    forgetTakeBacks();
    currentComponents().clear();
    forgetFolders();
}

bool fileWriteUnderWay() {
    const auto& handles = dos::state().handles;
    return std::any_of(handles.begin(), handles.end(), [](const auto& h) { return h.second.writable; });
}

namespace {

// DOS's own Ctrl-Break handler, for programs that install none: the program ends at
// once, through its exit steps.
[[noreturn]] void endAtCtrlBreak(Regs&) {
    std::fflush(stdout);
    throw ProgramExit{0, false, false, false, true};
}

}  // namespace

void installDos(Machine& m) {
    auto& s = dos::state();
    s.diskFree = m.config().diskFreeBytes;
    s.temporaries = 0;
    s.refusedLinks.clear();
    char* root = ::realpath(m.config().driveC.c_str(), nullptr);
    s.realRoot = root ? root : "";
    std::free(root);
    if (!s.realRoot.empty()) dos::removeStaleTemporaries(s.realRoot);
    setVector(0x23, installBiosCode(endAtCtrlBreak));
}

void runExitSteps(dos::ExitState& st) {
    auto& steps = dos::state().exitSteps;
    while (!steps.empty()) {
        dos::ExitStep step = std::move(steps.back());
        steps.pop_back();
        try {
            step(st);
        } catch (const ProgramExit& e) {
            // A step that ends the program again sets the code and the chain goes on.
            if (e.powerOff) throw;
            st.code = e.code;
        }
    }
}

}  // namespace pc::internal
