#include "schemes/reserved/HiffsMapSector.h"

#include <cstring>

#include "ecc/crc.h"
#include "platform/endian.h"

namespace reserved {

void HiffsMapSector::Build(u8* out, u32 sequence, u32 page, const u32* slots) {
  static const u8 kMagic[4] = {0x0E, 0xC7, 0xB3, 0x5D};
  std::memcpy(out, kMagic, sizeof kMagic);
  st_le32(out + 4, sequence);
  st_le32(out + 8, page);
  for (u32 k = 0; k < kSlots; ++k) st_le32(out + 12 + 4 * k, slots[k]);
  std::memset(out + 12 + 4 * kSlots, 0, 16);
  st_le32(out + 508, ecc::HiffsChecksum(out, 508));
}

}  // namespace reserved
