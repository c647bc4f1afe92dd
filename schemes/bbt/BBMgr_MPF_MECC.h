// BBMgr_MPF_MECC: the table-partition framework with a table page in the
// NFC interleaved format and the controller's 4-byte Hamming code, 2048 + 64
// bytes, at most 4096 blocks.
//
//   bytes 0 .. 511       Bbt0 bitmap bytes 0 .. 511    (blocks 0 .. 2047)
//   512 .. 518           42 62 74 30 01 FF FF  main    (unit 0 spare 0 .. 6)
//                        31 74 62 42 01 FF FF  mirror
//   519 .. 522           ComputeECC_V1 of bytes 0 .. 511
//   528 .. 1039          bitmap bytes 512 .. 1023      (blocks 2048 .. 4095)
//   1047 .. 1050         ComputeECC_V1 of bytes 528 .. 1039
//   every other byte     FF; units 2 and 3 carry no code
//
// On a 16-bit bus the page is pair-swapped before the codes are taken. The
// power-up reads the main table back with the same placement; a table that
// lists its own block selects the main table block for erase and program
// (debug level not 0).
#pragma once
#include "ecc/hamming.h"
#include "schemes/bbt/GmpfBbtFramework.h"

inline constexpr char kMpfMeccFile[] = "..\\BBMgr_MPF_MECC";

class BBMgr_MPF_MECC : public GmpfBbtFramework {
 public:
  using GmpfBbtFramework::GmpfBbtFramework;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  u32 GetNumBlocksPreProg() override { return 1; }
  int BB_TableAnalyzeResult(int idx, u16** data) override {
    return TableAnalyze(idx, data, Bbt0Table::FirstUnitPosition);
  }
  // The controller's 4-byte code of the 512 bytes at buf + offset.
  static bool ComputeECC_V1(u8* buf, u8* out, int offset) { return ecc::MeccCode512(buf, out, offset); }

 protected:
  const GmpfBbtMember& Member() const override;
  bool TableGeometry(GmpfPageGeometry& g) const override;
  const char* ReadTracePrefix() const override { return "BBMgr_MPF_MECC"; }
  bool MappedFormAlways() const override { return true; }
  void TablePageBuild(u32 s, u32 blk) override;
  void OwnBlockListed(u32 s, u32 b, int idx, u32 debug) override;
};
