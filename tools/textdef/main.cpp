#include "platform/machine.h"
#include "tools/textdef/textdef.h"

int main(int argc, char** argv) {
    return pc::runProgram(argc, argv, [] { textdef::run(); });
}
