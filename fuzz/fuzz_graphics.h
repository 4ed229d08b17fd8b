// Graphics start-up for the reader targets: XMS, a screen mode and its frame buffer, as
// the front end has them when it draws.
#pragma once

namespace fuzz {

void startGraphics(bool vesa);

}  // namespace fuzz
