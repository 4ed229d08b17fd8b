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
};

inline BaseState& baseState() {
    static BaseState state;
    return state;
}
// Everything back to its start value (a new program run).
void resetBaseState();
