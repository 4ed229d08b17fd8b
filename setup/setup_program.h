// The text-mode setup program behind "/s": a full-screen editor of every setting.
#pragma once

// Ends the program with exit code 0 after saving the settings.
[[noreturn]] void runSetupProgram();
