// The whole-program target's decoding of the fuzzer's bytes: the first byte picks the
// menus, the setup program or a damaged korvanda.cfg; then each byte is one script
// line, with argument bytes after it where the line takes numbers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace fuzz {

struct FrontendRun {
    bool setup = false;                               // started with /s
    std::vector<std::pair<uint8_t, uint8_t>> damage;  // korvanda.cfg: offset, byte
    std::string script;                               // PC_INPUT lines
    uint32_t boundTicks = 0;                          // virtual time the run may take
};

FrontendRun decodeFrontendRun(const uint8_t* data, size_t size);

// The key names a byte picks from, in the order of their numbers.
const std::vector<std::string>& frontendKeyNames();

}  // namespace fuzz
