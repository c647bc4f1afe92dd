// nandprog: one job of the NAND module on the simulated gang programmer.
#include <iostream>
#include <string>
#include <vector>

#include "tools/nandprog/Report.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  return nandprog::Main(args, std::cout, std::cerr);
}
