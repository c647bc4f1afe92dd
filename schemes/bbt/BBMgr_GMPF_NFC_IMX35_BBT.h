// BBMgr_GMPF_NFC_IMX35_BBT: the table-partition framework with the table
// page of the i.MX35 NAND controller, in the NFC interleaved format with the
// controller's Reed-Solomon code in every unit, 2048 + 64 bytes, at most
// 8192 blocks.
//
//   528u + n, n < 512    Bbt0 bitmap byte 512u + n (every unit's spare
//                        bytes are passed over)
//   512 .. 518           42 62 74 30 01 FF FF  main    (unit 0 spare 0 .. 6)
//                        31 74 62 42 01 FF FF  mirror
//   528u + 519 .. 527    ComputeNFC_ECC_IMX35 of unit u (data and spare
//                        0 .. 6), u = 0 .. 3
//   every other byte     FF
//
// Before each table page the codec is checked against the built-in code of
// the empty page with that marker. On a 16-bit bus the finished page is
// pair-swapped unless the host's byte-order option is set. The power-up
// reads the main table back with the same placement; a table that lists its
// own block deselects the main table block for erase and program at debug
// level 1 and selects it from level 2 (a level of 0 counts as 1).
#pragma once
#include "ecc/rs.h"
#include "schemes/bbt/GmpfBbtFramework.h"

inline constexpr char kGmpfNfcImx35File[] = "..\\BBMgr_GMPF_NFC_IMX35_BBT";

class BBMgr_GMPF_NFC_IMX35_BBT : public GmpfBbtFramework {
 public:
  using GmpfBbtFramework::GmpfBbtFramework;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  u32 GetNumBlocksPreProg() override { return 1; }
  int BB_TableAnalyzeResult(int idx, u16** data) override {
    return TableAnalyze(idx, data, Bbt0Table::EveryUnitPosition);
  }

  // The nine code bytes of the 519-byte unit at buf + offset.
  static void ComputeNFC_ECC_IMX35(u8* buf, u8* out, int offset) { ecc::ImxNfcRsCode(buf + offset, out); }

  // What the i.MX table members share. Page bytes 512 .. 527 of an all-FF
  // table page: the marker, 01, FF FF and the built-in code of the empty
  // page with that marker.
  static void TableHeadWrite(u8* buf, bool mirror);
  // The codec check of a page TableHeadWrite began: the codec's nine bytes
  // of unit 0, with page byte 519 read as FF, into code; the index of the
  // first that differs from the built-in byte, or -1.
  static int CodecCheck(u8* buf, u8* code, void (*codec)(u8* buf, u8* out, int offset));

 protected:
  const GmpfBbtMember& Member() const override;
  bool TableGeometry(GmpfPageGeometry& g) const override;
  const char* ReadTracePrefix() const override { return "GMPF_NFC_BBT_ECC"; }
  void TablePageBuild(u32 s, u32 blk) override;
  void OwnBlockListed(u32 s, u32 b, int idx, u32 debug) override;
};
