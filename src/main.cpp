#include <iostream>
#include <string>
#include <vector>

#include "command_line.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    return sceneport::runCommandLine(args, std::cout, std::cerr);
}
