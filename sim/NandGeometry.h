// Shape and rules of a simulated NAND device: page and block sizes, bus width,
// address cycles, dies, and the device's own rules (partial programs, page
// order, factory-bad-block erase behaviour, OTP area, VCC range).
#pragma once
#include <string>
#include <vector>

#include "platform/types.h"

namespace sim {

struct NandDieSpec {
  std::vector<u8> id;   // bytes returned after 90h 00h (then 0x00)
  u32 ce_pin;           // pin code (PIN_NAME_E) of the chip enable that selects this die
  u32 row_base;         // first row this die decodes (0 = die-relative rows)
};

// What an erase does to a block declared factory bad.
enum class BadBlockErase { KEEP_MARK, FAIL, CLEAR_MARK };

struct NandOtpSpec {
  std::vector<u8> entry;  // command bytes that switch to the OTP pages (empty = none)
  u32 pages = 0;          // OTP pages, addressed as rows 0..pages-1 of the die
};

struct NandGeometry {
  std::string name;
  u32 main_words = 2048;       // bus words per page, main area
  u32 spare_words = 64;        // bus words per page, spare area
  u32 pages_per_block = 64;
  u32 blocks_per_die = 1024;
  u32 dies = 1;
  int bus_width = 8;           // 8 or 16
  int col_cycles = 0;          // 0 = derived from the page size
  int row_cycles = 0;          // 0 = derived from the rows per die
  std::vector<NandDieSpec> die;
  int partial_program_limit = 4;   // programs per page between erases
  bool sequential_pages = false;   // programming below the block's highest page is a violation
  BadBlockErase bad_block_erase = BadBlockErase::KEEP_MARK;
  NandOtpSpec otp;
  u16 vcc_min = 270, vcc_max = 360;  // supply A range in host units (10 mV)

  u32 BytesPerWord() const { return (u32)bus_width / 8; }
  u32 MainBytes() const { return main_words * BytesPerWord(); }
  u32 SpareBytes() const { return spare_words * BytesPerWord(); }
  u32 PageBytes() const { return MainBytes() + SpareBytes(); }
  u32 PagesPerDie() const { return pages_per_block * blocks_per_die; }
  u32 Pages() const { return PagesPerDie() * dies; }
  u32 Blocks() const { return blocks_per_die * dies; }
  u64 Bytes() const { return (u64)Pages() * PageBytes(); }
  // Small-page protocol: pointer commands, read at the last address cycle.
  bool SmallPage() const { return MainBytes() <= 512; }
  int ColCycles() const;
  int RowCycles() const;

  // Throws std::invalid_argument naming the first field that makes no sense.
  void Validate() const;

  // Presets.
  static NandGeometry ThisBuild();   // 1024 x 64 x (2048 + 64), 8-bit
  static NandGeometry SmallPage512();  // 2048 x 32 x (512 + 16), 8-bit
  static NandGeometry Page4k();      // 2048 x 64 x (4096 + 224), 8-bit
  static NandGeometry Wide16();      // 1024 x 64 x (1024 + 32) words, 16-bit
  static NandGeometry TwoDie();      // two dies of 1024 blocks, die-relative rows
};

}  // namespace sim
