#include "platform/machine.h"
#include "tools/pcx2obr/pcx2obr.h"

int main(int argc, char** argv) {
    return pc::runProgram(argc, argv, [] { pcx2obr::convertAllPictures(); });
}
