/*
 * Derives address cycle counts, checks a geometry for consistency and builds the preset shapes.
 * Explicit cycle counts win over derived ones, and Validate tests the resulting values through the
 * same two functions. The presets set only what differs from the defaults in the struct.
 */
#include "sim/NandGeometry.h"

#include <stdexcept>

#include "frame/DevRecords.h"

namespace sim {

int NandGeometry::ColCycles() const {
  if (col_cycles) return col_cycles;
  return SmallPage() ? 1 : 2;
}

// The smallest number of address bytes that covers the rows of a die, kept within 2 to 4. 1024
// blocks of 64 pages are 65536 rows, which just fit 2 cycles; 2048 such blocks need 3.
int NandGeometry::RowCycles() const {
  if (row_cycles) return row_cycles;
  u32 rows = PagesPerDie();
  int n = 1;
  while (n < 4 && (u64)rows > (1ull << (8 * n))) ++n;
  return n < 2 ? 2 : n;
}

void NandGeometry::Validate() const {
  // Throws, so a check may rely on those before it: the die count is known to fit the vector
  // before the loop indexes die[d].
  auto bad = [this](const std::string& field, const std::string& why) {
    throw std::invalid_argument("NandGeometry " + name + ": " + field + " " + why);
  };
  if (bus_width != 8 && bus_width != 16) bad("bus_width", "must be 8 or 16");
  if (main_words == 0) bad("main_words", "must not be 0");
  if (pages_per_block == 0) bad("pages_per_block", "must not be 0");
  if (blocks_per_die == 0) bad("blocks_per_die", "must not be 0");
  if (dies == 0) bad("dies", "must not be 0");
  if (die.size() < dies) bad("die", "has fewer entries (CE pins) than dies");
  if ((u64)PagesPerDie() * dies > 0xFFFFFFFFull) bad("blocks_per_die", "gives too many pages");
  for (u32 d = 0; d < dies; ++d) {
    if (die[d].id.empty()) bad("die[" + std::to_string(d) + "].id", "is empty");
    // Compares with earlier dies only, which covers each pair once and names the later die. Chip
    // enables must differ because the pin is what selects a die.
    for (u32 e = 0; e < d; ++e)
      if (die[e].ce_pin == die[d].ce_pin) bad("die[" + std::to_string(d) + "].ce_pin", "repeats another die's");
  }
  if (col_cycles < 0 || col_cycles > 2) bad("col_cycles", "must be 0 (derived), 1 or 2");
  if (row_cycles < 0 || row_cycles > 4) bad("row_cycles", "must be 0 (derived) or 1..4");
  // Tests the effective count, so 0 passes as derived and only an explicit count that contradicts
  // the page size is refused.
  if (SmallPage() && ColCycles() != 1) bad("col_cycles", "must be 1 on a small-page device");
  if (!SmallPage() && ColCycles() != 2) bad("col_cycles", "must be 2 on a large-page device");
  if (RowCycles() < 4 && (u64)PagesPerDie() > (1ull << (8 * RowCycles())))
    bad("row_cycles", "cannot address every page of a die");
  // The limit is 65535 bus words, within what two column cycles can address: 65535 bytes at 8
  // bits, 131070 at 16.
  if ((u64)(MainBytes() + SpareBytes()) > 0xFFFF * BytesPerWord()) bad("spare_words", "makes the page too large");
  if (partial_program_limit < 1) bad("partial_program_limit", "must be at least 1");
  if (!otp.entry.empty() && otp.pages == 0) bad("otp.pages", "must not be 0 with an entry sequence");
  if (otp.pages > PagesPerDie()) bad("otp.pages", "exceeds the rows of a die");
  if (vcc_min > vcc_max) bad("vcc_min", "is above vcc_max");
}

NandGeometry NandGeometry::ThisBuild() {
  NandGeometry g;
  g.name = "1Gbit x8 2048+64";
  g.die = {NandDieSpec{{0x01, 0xF1, 0x80, 0x1D}, PIN_CE, 0}};
  return g;
}

// 512 main bytes make SmallPage() true, so the column takes one cycle.
NandGeometry NandGeometry::SmallPage512() {
  NandGeometry g;
  g.name = "512+16 x8";
  g.main_words = 512;
  g.spare_words = 16;
  g.pages_per_block = 32;
  g.blocks_per_die = 2048;
  g.die = {NandDieSpec{{0xEC, 0x76}, PIN_CE, 0}};
  return g;
}

NandGeometry NandGeometry::Page4k() {
  NandGeometry g;
  g.name = "4096+224 x8";
  g.main_words = 4096;
  g.spare_words = 224;
  g.pages_per_block = 64;
  g.blocks_per_die = 2048;
  g.die = {NandDieSpec{{0x2C, 0xDC, 0x90, 0xA6}, PIN_CE, 0}};
  return g;
}

// Sizes are in words: 1024 words are 2048 main bytes, so this is a large-page device.
NandGeometry NandGeometry::Wide16() {
  NandGeometry g;
  g.name = "1Gbit x16 1024+32 words";
  g.main_words = 1024;
  g.spare_words = 32;
  g.bus_width = 16;
  g.die = {NandDieSpec{{0x01, 0xC1, 0x80, 0x5D}, PIN_CE, 0}};
  return g;
}

// Both dies decode rows from 0, so only the chip enable tells them apart; the second ID byte
// differs too.
NandGeometry NandGeometry::TwoDie() {
  NandGeometry g;
  g.name = "2 x 1Gbit x8";
  g.dies = 2;
  g.die = {NandDieSpec{{0x01, 0xF1, 0x80, 0x1D}, PIN_CE, 0},
           NandDieSpec{{0x01, 0xF2, 0x80, 0x1D}, PIN_CE_ALT, 0}};
  return g;
}

}  // namespace sim
