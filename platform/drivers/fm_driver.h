// The loader of the resident FM music driver (signature "FMDRV" at offset 0103h of
// its segment). Once started it answers at a software interrupt with the function
// number in BX and plays CMF music on the OPL2 chip from the timer interrupt:
//   1 status byte at DX:AX; 2 instrument table, CX instruments at DX:AX;
//   4 clock rate, AX = the timer divisor; 6 play the music block at DX:AX;
//   7 stop the music; 8 reset the driver.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc {

// The card's base port as hexadecimal digits ("220"), for the driver to use; the
// driver's default is 220h.
void setDriverPortText(std::string_view hexDigits);
// Installs the driver; true when it stays resident (its result code is 3100h).
bool startResidentDriver();
// The result code of the last installation (3100h: resident).
uint16_t residentDriverResult();
// The software interrupt the started driver serves (80h unless that one is taken).
uint16_t driverInterruptNumber();

}  // namespace pc
