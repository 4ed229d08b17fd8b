// The video player alone, as the front end starts it but without the menus: the
// settings of the folder, the music and sound, the screen mode, then one script.
#pragma once

#include <string>

// Runs on the virtual PC; ends the program when the script has played.
void playPreview(const std::string& scriptName);
