#include "platform/machine.h"
#include "tools/ssvmaker/ssvmaker.h"

int main(int argc, char** argv) {
    return pc::runProgram(argc, argv, [] { ssvmaker::run(); });
}
