// Host files for korvanda-assets: whole inputs read in one go, outputs written to a
// temporary file beside the target and renamed over it once complete, so a failed or
// interrupted write leaves the old file (or none) and never half of one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace assets {

// The largest input any verb reads (an OBR is at most 4 + 65536 x 65536 bytes).
inline constexpr uint64_t kMaxInputSize = uint64_t(1) << 33;

// The bytes of an ordinary file; nullopt with `why` set when it cannot be read.
std::optional<std::vector<uint8_t>> readInput(const std::filesystem::path& path, std::string& why);

// Writes `bytes` as `path`: refused (false, `why` set) when `path` is a symbolic link or
// not an ordinary file, or its folder does not exist; an existing file is replaced.
bool writeOutput(const std::filesystem::path& path, std::span<const uint8_t> bytes, std::string& why);

// ASCII letters in lower case: names and extensions match without regard to case.
std::string lowerCase(std::string_view name);

// Makes the output folder `path` when missing (one level, as the user named it); false
// with `why` when it is not a folder or cannot be made.
bool makeOutputFolder(const std::filesystem::path& path, std::string& why);

}  // namespace assets
