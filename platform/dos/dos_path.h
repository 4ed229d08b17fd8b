// DOS paths on the host: the drive mount, the current directory, case-free matching.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/case_fold.h"

namespace pc::internal {

bool equalNoCase(std::string_view a, std::string_view b);
// DOS wildcard match (* and ?), without regard to case.
bool wildcardMatch(std::string_view pattern, std::string_view name);

struct ResolvedPath {
    bool ok = false;                      // the drive is mounted
    std::string host;                     // host path
    std::vector<std::string> components;  // DOS components below the drive root
};
// The exact path when it exists (one look), else the one found folder by folder,
// names matched without regard to case. `found` gets what a stat of the host path
// shows (a zero st_mode when there is nothing there).
ResolvedPath resolveDosPath(std::string_view dosPath, struct stat* found = nullptr);

// The current directory below the drive root, as DOS components.
std::vector<std::string>& currentComponents();

}  // namespace pc::internal
