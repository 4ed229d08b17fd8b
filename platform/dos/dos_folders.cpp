/*
 * Finds the host name behind a DOS name: first as spelled, then by comparing folded names against
 * a listing of the folder. Listings sit in one process-wide map keyed by folder path, and a
 * settled one is reused while the folder's modification time stands still. folderChanged drops a
 * listing at once, since that time may not show a change.
 */
#include "platform/dos/dos_folders.h"

#include <dirent.h>
#include <sys/stat.h>

#include <ctime>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/dos/case_fold.h"
#include "platform/machine/cp852.h"

namespace pc::internal {
namespace {

// A listing read this soon after the folder's last change may miss a change made in
// the same tick of the file system's clock, so it is read again next time.
constexpr time_t kSettledSeconds = 2;

struct Listing {
    timespec modified{};
    bool settled = false;
    std::vector<std::pair<std::string, std::string>> names;  // folded code page 852, host name
};

std::unordered_map<std::string, Listing>& listings() {
    static std::unordered_map<std::string, Listing> all;
    return all;
}

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// The pointer leads into the map, so it holds only until that folder's entry is erased, read again
// or cleared.
const Listing* listingOf(const std::string& folder) {
    struct stat st {};
    auto& all = listings();
    if (::stat(folder.c_str(), &st) != 0) {
        all.erase(folder);
        return nullptr;
    }
    auto it = all.find(folder);
    if (it != all.end() && it->second.settled && sameTime(it->second.modified, st.st_mtim)) return &it->second;
    DIR* d = opendir(folder.c_str());
    if (!d) {
        all.erase(folder);
        return nullptr;
    }
    Listing listing;
    // This time was taken before the names are read, so a change during the read shows as a
    // difference next time.
    listing.modified = st.st_mtim;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    // Changed at second 100, a listing read at 102 is not settled; one read at 103 is.
    listing.settled = now.tv_sec - st.st_mtim.tv_sec > kSettledSeconds;
    while (dirent* e = readdir(d)) {
        std::string entry = e->d_name;
        if (entry == "." || entry == "..") continue;
        listing.names.emplace_back(foldName(utf8ToCp852(entry)), std::move(entry));
    }
    closedir(d);
    return &(all[folder] = std::move(listing));
}

}  // namespace

std::optional<std::string> findInFolder(const std::string& hostFolder, std::string_view dosName) {
    std::string exact = cp852ToUtf8(dosName);
    struct stat st {};
    if (::lstat((hostFolder + "/" + exact).c_str(), &st) == 0) return exact;
    const Listing* listing = listingOf(hostFolder);
    if (!listing) return std::nullopt;
    const std::string key = foldName(dosName);
    for (const auto& [name, entry] : listing->names)
        if (name == key) return entry;
    return std::nullopt;
}

// "/d/A.TXT" drops the listing of "/d"; the folder must be spelled as it was for findInFolder.
void folderChanged(const std::string& hostPath) {
    size_t cut = hostPath.find_last_of('/');
    listings().erase(cut == std::string::npos ? std::string(".") : hostPath.substr(0, cut));
}

void forgetFolders() { listings().clear(); }

}  // namespace pc::internal
