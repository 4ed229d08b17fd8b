// textdef: appends one text, typed in its long and short renderings, to "texty.def".
#pragma once

namespace textdef {

// The whole program; exit code 1 when the file can neither be opened nor created.
void run();

}  // namespace textdef
