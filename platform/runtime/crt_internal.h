// The console library's state as the machine's assembly resets it; platform code only.
#pragma once

namespace pc::internal {

// The console library's window and colours as at program start.
void resetCrt();

}  // namespace pc::internal
