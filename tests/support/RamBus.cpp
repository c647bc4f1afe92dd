/*
 * The accessors split and join values through Get and Put, then log the access; Poke calls Put
 * alone. A write logs the value it was given, a read the value it found.
 */
#include "tests/support/RamBus.h"

namespace test {

u32 RamBus::Get(hw::BusAddr a, int bytes) const {
  u32 v = 0;
  for (int i = 0; i < bytes; ++i) {
    auto it = m_mem.find(a + (u32)i);
    // An address never written reads as 0: with only 0x12 stored at a, Get(a, 2) gives 0x1200.
    v = v << 8 | (it == m_mem.end() ? 0u : it->second);
  }
  return v;
}

void RamBus::Put(hw::BusAddr a, u32 v, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    m_mem[a + (u32)i] = (u8)v;
    v >>= 8;
  }
}

void RamBus::Poke(hw::BusAddr a, u32 v, int width) { Put(a, v, width / 8); }

u8 RamBus::rd8(hw::BusAddr a) {
  u32 v = Get(a, 1);
  log.push_back({a, 8, false, v});
  return (u8)v;
}
u16 RamBus::rd16(hw::BusAddr a) {
  u32 v = Get(a, 2);
  log.push_back({a, 16, false, v});
  return (u16)v;
}
u32 RamBus::rd32(hw::BusAddr a) {
  u32 v = Get(a, 4);
  log.push_back({a, 32, false, v});
  return v;
}
void RamBus::wr8(hw::BusAddr a, u8 v) {
  Put(a, v, 1);
  log.push_back({a, 8, true, v});
}
void RamBus::wr16(hw::BusAddr a, u16 v) {
  Put(a, v, 2);
  log.push_back({a, 16, true, v});
}
void RamBus::wr32(hw::BusAddr a, u32 v) {
  Put(a, v, 4);
  log.push_back({a, 32, true, v});
}

}  // namespace test
