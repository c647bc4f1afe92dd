#include "platform/hwreg.h"

#include <cstdio>
#include <cstdlib>

namespace hw {

static Bus* s_bus = nullptr;

void BusInstall(Bus* bus) { s_bus = bus; }

Bus& TheBus() {
  if (!s_bus) {
    std::fprintf(stderr, "hw::TheBus: register access with no bus installed\n");
    std::abort();
  }
  return *s_bus;
}

}  // namespace hw
