// The state of the shared rooms in one record: the random generator's seed and the
// XMS client's driver flag and move record. The settings are their own record.
#pragma once

#include <cstdint>

struct XmsMoveRecord {
    uint32_t length;
    uint16_t sourceHandle;
    uint32_t sourceOffset;
    uint16_t destHandle;
    uint32_t destOffset;
};

struct BaseState {
    uint32_t randomSeed = 0;
    bool xmsPresent = false;
    // The record the program keeps for its moves.
    XmsMoveRecord xmsRecord{};
    // Counts the program's moves, allocations and frees of extended memory: while it
    // stays the same, no block changed and no move wrote conventional memory.
    uint32_t xmsGeneration = 0;
};

namespace module_records {
inline BaseState base;
}  // namespace module_records
// The module's one record (a plain address: no guard on each use in the drawing loops).
inline BaseState& baseState() { return module_records::base; }
// Everything back to its start value (a new program run).
void resetBaseState();
