#include "schemes/bbt/Bbt0Table.h"

#include <cstring>

const u8 Bbt0Table::kMainSignature[kSignatureBytes] = {0x42, 0x62, 0x74, 0x30};
const u8 Bbt0Table::kMirrorSignature[kSignatureBytes] = {0x31, 0x74, 0x62, 0x42};

u8 Bbt0Table::MarkBad(u8* page, u32 page_bytes, u32 b, POSITION_RULE rule) {
  const u32 at = rule(b >> 2);
  if (at >= page_bytes) return 0xFF;
  page[at] &= ClearMask(b);
  return page[at];
}

void Bbt0Table::MarkList(u8* page, u32 page_bytes, const BadBlockMgr::BB_LIST_ENTRY* list,
                         u32 count, POSITION_RULE rule) {
  for (u32 i = 0; i < count; ++i) MarkBad(page, page_bytes, list[i].blk, rule);
}

void Bbt0Table::MarkerWrite(u8* at, bool mirror, u32 trailing_ff) {
  std::memcpy(at, mirror ? kMirrorSignature : kMainSignature, kSignatureBytes);
  at[kSignatureBytes] = kVersion;
  std::memset(at + kSignatureBytes + 1, 0xFF, trailing_ff);
}

bool Bbt0Table::IsMainMarker(const u8* at) {
  return std::memcmp(at, kMainSignature, kSignatureBytes) == 0 && at[kSignatureBytes] == kVersion &&
         at[kSignatureBytes + 1] == 0xFF;
}
