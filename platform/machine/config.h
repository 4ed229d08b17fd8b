// The machine variables (PC_*): one row each with the values it takes, its default and
// what it sets. The parser, its error lines, --help and the README's tables are made
// from these rows. What the board must know of its host is handed in.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"

namespace pc {

// What the host can tell about itself: asked by the parser, never found out by the board.
class HostFacts {
public:
    virtual ~HostFacts() = default;
    virtual bool stdoutIsTerminal() const = 0;
    virtual bool hasDisplay() const = 0;
    virtual std::string currentFolder() const = 0;
    virtual bool isFolder(const std::string& path) const = 0;
    // Whether both names lead to one file: by device and inode where it exists,
    // otherwise by the normalised absolute names.
    virtual bool sameFile(const std::string& a, const std::string& b) const = 0;
};

// A variable's value, or null when it is not set (an empty value is not set).
using VariableLookup = std::function<const char*(std::string_view name)>;

// Why a value was refused: the variable to name (this one unless another is at fault)
// and what is allowed (the row's form unless a rule between two variables broke).
struct Refusal {
    std::string_view name;
    std::string why;
};

struct MachineVariable {
    std::string_view name;
    std::string_view form;      // the values it takes, as an error line says it
    std::string_view fallback;  // the default (Markdown, as in the README)
    std::string_view meaning;   // what it sets (Markdown, as in the README)
    // Sets `c` from the value, or from the default when `value` is null.
    bool (*apply)(const char* value, MachineConfig& c, const HostFacts& host, Refusal& refusal);
};

// Every variable, in the order they are read (a default may follow from one before).
std::span<const MachineVariable> machineVariables();
const MachineVariable* findMachineVariable(std::string_view name);

// Reads every variable; on an error, `error` is the one line naming the variable, its
// value and its form.
std::optional<MachineConfig> configFromVariables(const VariableLookup& lookup, const HostFacts& host,
                                                 std::string& error);

// The files a run writes as it goes: the captures and the snap and memory lines of the
// script. One that names a file the run reads (the script) is refused: the error line,
// or empty when none does.
struct ScriptWrite {
    int lineNumber = 0;
    std::string_view word;  // snap, memory
    std::string path;
};
std::string checkWritesSpareInput(const MachineConfig& c, const std::vector<ScriptWrite>& scriptWrites,
                                  const HostFacts& host);

}  // namespace pc
