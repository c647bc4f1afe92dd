// BBMgr_GMPF_Xilinx_ECC_BBT: the table-partition framework with the table
// page of the Xilinx NAND controller, 2048 + 64 bytes.
//
//   bytes 0 .. 2047      Bbt0 bitmap of the socket's bad blocks, then FF
//   2048 .. 2055         FF                               (spare 0 .. 7)
//   2056 .. 2062         42 62 74 30 01 FF FF  main       (spare 8 .. 14)
//                        31 74 62 42 01 FF FF  mirror
//   2063 .. 2099         FF                               (spare 15 .. 51)
//   2100 + 3k .. +2      Compute512_Xil of bytes 512k .. 512k + 511, k = 0..3
//
// On a 16-bit bus the page is pair-swapped before the codes are taken (the
// marker then reads 62 42 30 74 FF 01 FF FF). The scheme never reads its
// table back: the factory marks decide on every scan.
#pragma once
#include "ecc/hamming.h"
#include "schemes/bbt/GmpfBbtFramework.h"

inline constexpr char kGmpfXilinxFile[] = "..\\BBMgr_GMPF_Xilinx_ECC_BBT";

class BBMgr_GMPF_Xilinx_ECC_BBT : public GmpfBbtFramework {
 public:
  using GmpfBbtFramework::GmpfBbtFramework;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  u32 GetNumBlocksPreProg() override { return 0; }
  int BB_TableAnalyzeResult(int /*idx*/, u16** /*data*/) override { return 0; }

  // The Xilinx controller's 3-byte code of the 512 bytes at buf + offset.
  static void Compute512_Xil(u8* buf, u8* out, int offset) { ecc::XilinxCode512(buf, out, offset); }

 protected:
  const GmpfBbtMember& Member() const override;
};
