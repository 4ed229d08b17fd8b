// Extended memory through the XMS driver.
#pragma once

#include <cstdint>

#include "base/base_state.h"

using XmsHandle = uint16_t;

// Call first: it finds the entry point the driver calls use.
bool xmsDetect();
// The handle, or 0 on failure.
XmsHandle xmsAllocate(uint16_t sizeKb);
bool xmsFree(XmsHandle handle);
void xmsFillMove(XmsMoveRecord& record, uint32_t length, uint16_t sourceHandle, uint32_t sourceOffset,
                 uint16_t destHandle, uint32_t destOffset);
// False when the driver reports an error.
bool xmsMove(const XmsMoveRecord& record);
uint16_t xmsQueryFree(int which);

void startExtendedMemory();
