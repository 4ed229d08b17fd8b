// Shared by the fuzz targets: a temporary drive C holding the demo content, and runs of
// program code on a fresh headless virtual PC on the virtual clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// The host folder mounted as drive C, made at the first call and removed at exit. It
// holds a copy of the build's demo folder when there is one; what a run adds to it (or
// to the folder above, the runs' current folder) is removed after the run.
const std::string& driveC();
// What the drive holds now stays from run to run.
void keepDrive();
// A file of drive C, name relative to it.
void writeFile(std::string_view name, std::span<const uint8_t> bytes);
std::vector<uint8_t> readFile(std::string_view name);
void removeFile(std::string_view name);

// Runs `program` as a DOS program on a fresh machine with the programs' module variables
// as at a fresh start (headless, silent, virtual clock, drive C above, PC_* variables of
// the process otherwise), driven by the input script
// `script`; returns its exit code. `ticks` bounds the run in BIOS ticks of virtual time:
// a program still running then is switched off and the result is kTimeBound.
inline constexpr int kTimeBound = -1;
int runOnMachine(const std::function<void()>& program, uint32_t ticks = 2000, const std::vector<std::string>& args = {},
                 const std::string& script = "wait 100000\nwait 1\n");

// Reads the fuzzer's bytes from the front: numbers first, the rest as a file.
class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t word() { return uint16_t(byte() | byte() << 8); }
    bool empty() const { return pos_ >= size_; }
    std::span<const uint8_t> rest() const { return {data_ + pos_, size_ - pos_}; }
    std::span<const uint8_t> all() const { return {data_, size_}; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

}  // namespace fuzz
