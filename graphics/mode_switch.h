// The run-time switch between 320 x 200 and 640 x 400 (F5 in the menus): the frame
// buffer, font, palette, cursor and corner animation set up again in the other mode.
#pragma once

// To the other mode; when its blocks do not fit, back to the mode it came from (VGA
// when only that fits); when no mode fits, reportNoFrameBuffer.
void switchVideoMode();
