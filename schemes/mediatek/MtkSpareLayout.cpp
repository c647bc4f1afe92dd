#include "schemes/mediatek/MtkSpareLayout.h"

#include "ecc/hamming.h"
#include "platform/endian.h"

namespace mtkspare {

namespace {

const u32 kSector = 512;
const u32 kChunk = 16;
const u32 kLargeMain = 2048;

bool Fits(const SpareGeometry& g) {
  return g.spare_bytes >= NeededSpare(g) && (u64)g.main_words * g.word_bytes >= kSector;
}

void Checksum(u8* spare, u32 s) {
  u32 sum = 0;
  for (u32 k = 0; k + 2 < s; k += 2) sum += ld_le16(spare + k);
  st_le16(spare + s - 2, (u16)sum);
}

}  // namespace

bool IsLargePage(const SpareGeometry& g) {
  const u64 size = g.form == FORM_A ? (u64)g.main_words : (u64)g.main_words * g.word_bytes;
  return size == kLargeMain;
}

u32 NeededSpare(const SpareGeometry& g) { return IsLargePage(g) ? 64 : 16; }

bool FirstLayout(const SpareGeometry& g, const u8* data, u8* spare, bool special, int value) {
  if (!Fits(g)) return false;
  const bool large = IsLargePage(g);
  const bool with_value = !(g.form == FORM_B && g.fmd_500);
  if (!special) {
    if (large)
      for (u32 i = 0; i < 4; ++i) ecc::MtkCode512(data + kSector * i, spare + 44 + 4 * i);
    else
      ecc::MtkCode512(data, spare + 8);
    Checksum(spare, g.spare_bytes);
    return true;
  }
  if (!large) {
    ecc::MtkCode512(data, spare);
    if (with_value) st_le32(spare + 12, (u32)value);
    return true;
  }
  const u32 sectors = g.form == FORM_A ? 2 : 4;
  for (u32 i = 0; i < sectors; ++i) ecc::MtkCode512(data + kSector * i, spare + 8 + kChunk * i);
  if (with_value) st_le32(spare + 4, (u32)value);
  return true;
}

bool SecondLayout(const SpareGeometry& g, const u8* data, u8* spare, bool special) {
  if (!Fits(g)) return false;
  const bool large = IsLargePage(g);
  const u32 chunks = !large ? 1 : (special && g.form == FORM_A) ? 2 : 4;
  for (u32 i = 0; i < chunks; ++i) {
    u8* c = spare + kChunk * i;
    ecc::MtkEcc2Code256(c + 8, data + kSector * i);
    ecc::MtkEcc2Code256(c + 11, data + kSector * i + kSector / 2);
    if (special) ecc::MtkEcc2Code8(c + 14, c);
  }
  return true;
}

}  // namespace mtkspare
