/*
 * Reads whole input files into memory and replaces output files in one step. Failures come back as
 * a false or empty result with the reason in `why`, and the caller adds the file's name when it
 * prints it. Inputs may be reached through links, while writeOutput examines the name itself and
 * refuses one.
 */
#include "tools/assets/files.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>

namespace assets {

namespace fs = std::filesystem;

namespace {

// unique_ptr does not call its deleter for a null pointer, so no check is needed. The result of
// fclose is lost here, which is why writeOutput closes its file by hand.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string errorText(int error) { return std::strerror(error); }

// A name beside `target` that no file has yet, hidden, so a folder listing skips it.
fs::path temporaryName(const fs::path& target, std::mt19937_64& random) {
    char suffix[24];
    // The mask keeps 48 bits, which is exactly 12 hex digits; with the dot, ".tmp" and the final
    // zero that makes 18 of the 24 bytes.
    std::snprintf(suffix, sizeof suffix, ".%012llx.tmp", (unsigned long long)(random() & 0xFFFFFFFFFFFFull));
    // It stays in the target's folder because a rename cannot cross file systems.
    return target.parent_path() / ("." + target.filename().string() + suffix);
}

}  // namespace

std::optional<std::vector<uint8_t>> readInput(const fs::path& path, std::string& why) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) {
        why = "no such file";
        return std::nullopt;
    }
    if (!fs::is_regular_file(status)) {
        why = "not an ordinary file";
        return std::nullopt;
    }
    File f(std::fopen(path.c_str(), "rb"));
    if (!f) {
        why = errorText(errno);
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    uint8_t block[1 << 16];
    for (;;) {
        size_t got = std::fread(block, 1, sizeof block, f.get());
        bytes.insert(bytes.end(), block, block + got);
        // Checked after each block, so a growing file is stopped too; a file of exactly
        // kMaxInputSize bytes still passes.
        if (bytes.size() > kMaxInputSize) {
            why = "too large";
            return std::nullopt;
        }
        // A short block means either the end of the file or an error; ferror below tells which.
        if (got < sizeof block) break;
    }
    if (std::ferror(f.get())) {
        why = "read error";
        return std::nullopt;
    }
    return bytes;
}

bool writeOutput(const fs::path& path, std::span<const uint8_t> bytes, std::string& why) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (fs::is_symlink(status)) {
        why = "is a symbolic link; not written through it";
        return false;
    }
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        why = "exists and is not an ordinary file";
        return false;
    }
    // A bare name such as "menu.png" has an empty parent, which would not pass as a folder.
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    if (!fs::is_directory(folder, ec)) {
        why = "no such folder " + folder.string();
        return false;
    }
    static std::mt19937_64 random{std::random_device{}()};
    fs::path temporary;
    File f;
    for (int attempt = 0; attempt < 100 && !f; ++attempt) {
        temporary = temporaryName(path, random);
        f.reset(std::fopen(temporary.c_str(), "wbx"));  // a new file only, never through a planted link
        // Only a name already taken is worth another try; other errors would recur under a new
        // name.
        if (!f && errno != EEXIST) break;
    }
    if (!f) {
        why = "cannot be written: " + errorText(errno);
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), f.get()) == bytes.size() && std::fflush(f.get()) == 0;
    // Saved now because the calls that follow may change errno.
    const int writeError = errno;
    // fclose stands first so that the file is closed even after a failed write; its own failure
    // counts too, as the last data may fail only then.
    written = std::fclose(f.release()) == 0 && written;
    // The old file's mode has to be read before the rename replaces it.
    if (written && fs::exists(status)) fs::permissions(temporary, fs::status(path, ec).permissions(), ec);
    if (written) fs::rename(temporary, path, ec);
    if (!written || ec) {
        why = "cannot be written: " + (ec ? ec.message() : errorText(writeError));
        fs::remove(temporary, ec);
        return false;
    }
    return true;
}

std::string lowerCase(std::string_view name) {
    std::string s(name);
    // tolower is undefined for negative values, so each character goes in as unsigned char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

bool makeOutputFolder(const fs::path& path, std::string& why) {
    std::error_code ec;
    if (fs::is_directory(path, ec)) return true;
    // A link to a folder has already passed above; looking at the name itself also catches a link
    // that leads nowhere.
    if (fs::exists(fs::symlink_status(path, ec))) {
        why = "is not a folder";
        return false;
    }
    if (!fs::create_directory(path, ec)) {
        why = "the folder cannot be made: " + ec.message();
        return false;
    }
    return true;
}

}  // namespace assets
