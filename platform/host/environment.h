// The host's side of the machine variables: the process environment and what the
// host knows of its terminal, display and file system.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/machine/config.h"

namespace pc::internal {

// Standard output's terminal, DISPLAY or WAYLAND_DISPLAY, the current folder, stat().
const HostFacts& hostFacts();

// The PC_* variables of the process environment (an empty one counts as unset), those
// of `given` in place of the environment's.
std::optional<MachineConfig> configFromEnvironment(std::string& error,
                                                   const std::map<std::string, std::string>& given = {});

}  // namespace pc::internal
