#include "schemes/bbt/NfcInterleavedPage.h"

#include <cstring>

void NfcInterleavedPage::Interleave(const u8* view, u8* page) {
  for (u32 u = 0; u < kUnits; ++u) {
    std::memcpy(page + UnitAt(u), view + kUnitData * u, kUnitData);
    std::memcpy(page + UnitAt(u) + kUnitData, view + kMainBytes + kUnitSpare * u, kUnitSpare);
  }
}
