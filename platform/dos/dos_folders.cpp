#include "platform/dos/dos_folders.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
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
    // Brought up to date with the DOS layer's own changes, with no other change seen
    // since: kept while the folder's time stays where those changes left it.
    bool own = false;
    // Read so soon after a change that another program's change in the same tick may be
    // missing: read again once the folder has settled.
    bool unsure = false;
    std::vector<std::string> touched;                        // host names the DOS layer is changing
    std::vector<std::pair<std::string, std::string>> names;  // folded code page 852, host name
};

std::unordered_map<std::string, Listing>& listings() {
    static std::unordered_map<std::string, Listing> all;
    return all;
}

uint64_t listingsRead = 0;

bool sameTime(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool settledNow(const timespec& modified) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now.tv_sec - modified.tv_sec > kSettledSeconds;
}

bool current(const Listing& listing, const struct stat& st) {
    if (!sameTime(listing.modified, st.st_mtim)) return false;
    if (listing.settled) return true;
    return listing.own && !(listing.unsure && settledNow(st.st_mtim));
}

// The touched entries looked at one by one: the rest of the listing still holds.
void takeOwnChanges(const std::string& folder, Listing& listing, const timespec& modified) {
    for (const std::string& entry : listing.touched) {
        auto& names = listing.names;
        names.erase(std::remove_if(names.begin(), names.end(), [&](const auto& n) { return n.second == entry; }),
                    names.end());
        struct stat st {};
        if (::lstat((folder + "/" + entry).c_str(), &st) == 0) names.emplace_back(foldName(utf8ToCp852(entry)), entry);
    }
    listing.touched.clear();
    listing.modified = modified;
    listing.unsure = listing.unsure || !listing.settled;
    listing.settled = false;
    listing.own = true;
}

const Listing* listingOf(const std::string& folder) {
    struct stat st {};
    auto& all = listings();
    if (::stat(folder.c_str(), &st) != 0) {
        all.erase(folder);
        return nullptr;
    }
    auto it = all.find(folder);
    if (it != all.end() && it->second.touched.empty() && current(it->second, st)) return &it->second;
    DIR* d = opendir(folder.c_str());
    if (!d) {
        all.erase(folder);
        return nullptr;
    }
    ++listingsRead;
    Listing listing;
    listing.modified = st.st_mtim;
    listing.settled = settledNow(st.st_mtim);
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

void folderChanged(const std::string& hostPath) {
    size_t cut = hostPath.find_last_of('/');
    std::string folder = cut == std::string::npos ? std::string(".") : hostPath.substr(0, cut);
    auto& all = listings();
    auto it = all.find(folder);
    if (it == all.end()) return;
    // A listing no other change has overtaken takes this one entry by entry; else the
    // folder is read again.
    struct stat st {};
    bool keep = !it->second.touched.empty() ||
                (::stat(folder.c_str(), &st) == 0 && sameTime(it->second.modified, st.st_mtim));
    if (keep) it->second.touched.push_back(cut == std::string::npos ? hostPath : hostPath.substr(cut + 1));
    else all.erase(it);
}

void folderChangeDone(const std::string& hostPath) {
    size_t cut = hostPath.find_last_of('/');
    std::string folder = cut == std::string::npos ? std::string(".") : hostPath.substr(0, cut);
    auto& all = listings();
    auto it = all.find(folder);
    if (it == all.end() || it->second.touched.empty()) return;
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0) return void(all.erase(it));
    takeOwnChanges(folder, it->second, st.st_mtim);
}

uint64_t folderListingsRead() { return listingsRead; }

void forgetFolders() { listings().clear(); }

}  // namespace pc::internal
