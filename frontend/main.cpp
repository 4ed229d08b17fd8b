#include "frontend/startup.h"
#include "platform/machine.h"

int main(int argc, char** argv) {
    return pc::runProgram(argc, argv, [] { runFrontend(); });
}
