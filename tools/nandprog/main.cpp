#include <cstdio>

int main() {
  std::puts("nandprog: whole jobs on the simulated programmer are not available yet");
  return 0;
}
