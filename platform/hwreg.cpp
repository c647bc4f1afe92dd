#include "platform/hwreg.h"

#include <cstdio>
#include <cstdlib>

#include "platform/endian.h"

namespace hw {

namespace detail {
Bus* g_bus = nullptr;

void NoBus() {
  std::fprintf(stderr, "hw::TheBus: register access with no bus installed\n");
  std::abort();
}
}  // namespace detail

void BusInstall(Bus* bus) { detail::g_bus = bus; }

void Bus::WriteRun16(BusAddr port, const u8* buf, u32 count, u32 elem_bytes) {
  for (u32 i = 0; i < count; ++i) wr16(port, RunElement(buf, i, elem_bytes));
}

u16 Bus::CompareRun16(BusAddr value_reg, BusAddr port, const u8* buf, u32 count, u32 elem_bytes) {
  u16 flags = 0;
  for (u32 i = 0; i < count; ++i) {
    wr16(value_reg, RunElement(buf, i, elem_bytes));
    flags |= rd16(port);
  }
  return flags;
}

void Bus::WriteWords32(BusAddr a, const u8* src, u32 words) {
  for (u32 i = 0; i < words; ++i) wr32(a + 4 * i, ld_be32(src + 4 * i));
}

}  // namespace hw
