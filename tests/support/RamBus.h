// A RAM-backed bus for handle tests: stores its bytes big-endian and records
// every access.
#pragma once
#include <map>
#include <vector>

#include "platform/hwreg.h"

namespace test {

struct BusAccess {
  hw::BusAddr addr;
  int width;  // 8, 16 or 32
  bool write;
  u32 value;
  bool operator==(const BusAccess& o) const {
    return addr == o.addr && width == o.width && write == o.write && value == o.value;
  }
};

class RamBus : public hw::Bus {
 public:
  RamBus() { hw::BusInstall(this); }
  ~RamBus() override { hw::BusInstall(nullptr); }

  u8 rd8(hw::BusAddr a) override;
  u16 rd16(hw::BusAddr a) override;
  u32 rd32(hw::BusAddr a) override;
  void wr8(hw::BusAddr a, u8 v) override;
  void wr16(hw::BusAddr a, u16 v) override;
  void wr32(hw::BusAddr a, u32 v) override;

  // Stores without recording.
  void Poke(hw::BusAddr a, u32 v, int width);
  std::vector<BusAccess> log;

 private:
  u32 Get(hw::BusAddr a, int bytes) const;
  void Put(hw::BusAddr a, u32 v, int bytes);
  std::map<hw::BusAddr, u8> m_mem;
};

}  // namespace test
