#include "platform/dos/dos_path.h"

#include <sys/stat.h>

#include <optional>

#include "platform/dos/dos_folders.h"
#include "platform/machine/cp852.h"
#include "platform/machine/machine.h"

namespace pc::internal {
namespace {

std::vector<std::string> split(std::string_view path) {
    std::vector<std::string> parts;
    std::string cur;
    for (char ch : path) {
        if (ch == '\\' || ch == '/') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += ch;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

}  // namespace

bool equalNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (foldCp852(uint8_t(a[i])) != foldCp852(uint8_t(b[i]))) return false;
    return true;
}

bool wildcardMatch(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*") pattern = "*";
    size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || foldCp852(uint8_t(pattern[p])) == foldCp852(uint8_t(name[n])))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<std::string>& currentComponents() {
    static std::vector<std::string> cwd;
    return cwd;
}

namespace {

// The components and the host path with the names as written, without a look at the
// disk; not ok for a drive other than C:.
ResolvedPath exactDosPath(std::string_view path) {
    ResolvedPath out;
    if (path.size() >= 2 && path[1] == ':') {
        char drive = path[0];
        if (drive != 'C' && drive != 'c') return out;
        path.remove_prefix(2);
    }
    std::vector<std::string> parts;
    if (path.empty() || (path[0] != '\\' && path[0] != '/')) parts = currentComponents();
    for (auto& comp : split(path)) {
        if (comp == ".") continue;
        if (comp == "..") {
            if (!parts.empty()) parts.pop_back();  // never above the drive's root
            continue;
        }
        parts.push_back(comp);
    }
    out.ok = true;
    out.host = Machine::get().config().driveC;
    for (auto& comp : parts) {
        out.host += '/';
        out.host += cp852ToUtf8(comp);
    }
    out.components = std::move(parts);
    return out;
}

// The host path found folder by folder, names matched without regard to case; what
// does not exist keeps the name as written.
std::string walkDosPath(const std::vector<std::string>& components) {
    std::string host = Machine::get().config().driveC;
    bool exists = true;
    for (auto& comp : components) {
        std::optional<std::string> name;
        if (exists) name = findInFolder(host, comp);
        exists = name.has_value();
        host += '/';
        host += exists ? *name : cp852ToUtf8(comp);
    }
    return host;
}

}  // namespace

ResolvedPath resolveDosPath(std::string_view path, struct stat* found) {
    ResolvedPath out = exactDosPath(path);
    if (!out.ok) return out;
    // The exact host names first, for the whole path in one look: a path that exists
    // as written is what the walk would find component by component (a link that
    // leads nowhere is found by the walk, which looks at the names themselves).
    struct stat st {};
    if (out.components.empty() || ::stat(out.host.c_str(), &st) != 0) {
        out.host = walkDosPath(out.components);
        if (!found) return out;
        if (::stat(out.host.c_str(), &st) != 0) st = {};
    }
    if (found) *found = st;
    return out;
}

}  // namespace pc::internal
