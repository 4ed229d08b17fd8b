#include "platform/machine.h"
#include "tools/pal2ssp/pal2ssp.h"

int main(int argc, char** argv) {
    return pc::runProgram(argc, argv, [] { pal2ssp::convertAllPalettes(); });
}
