// BBMgr_GMPF_MPC8313_ECC_BBT: the table-partition framework with the table
// page of the MPC8313 NAND controller, 512 + 16 bytes.
//
//   bytes 0 .. 511       Bbt0 bitmap of the socket's bad blocks, then FF
//   512 .. 517           FF                          (spare 0 .. 5)
//   518 .. 520           Compute512_MPC8313 of bytes 0 .. 511 (spare 6 .. 8)
//   521 .. 522           FF                          (spare 9 .. 10)
//   523 .. 527           42 62 74 30 01  main        (spare 11 .. 15)
//                        31 74 62 42 01  mirror
//
// On a 16-bit bus the page is pair-swapped before the code is taken. The
// scheme never reads its table back: the factory marks decide on every scan.
#pragma once
#include "ecc/hamming.h"
#include "schemes/bbt/GmpfBbtFramework.h"

inline constexpr char kGmpfMpc8313File[] = "..\\BBMgr_GMPF_MPC8313_ECC_BBT";

class BBMgr_GMPF_MPC8313_ECC_BBT : public GmpfBbtFramework {
 public:
  using GmpfBbtFramework::GmpfBbtFramework;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  u32 GetNumBlocksPreProg() override { return 0; }
  int BB_TableAnalyzeResult(int /*idx*/, u16** /*data*/) override { return 0; }

  // The MPC8313 controller's 3-byte code of the 512 bytes at buf + offset.
  static void Compute512_MPC8313(u8* buf, u8* out, int offset) { ecc::Mpc8313Code512(buf, out, offset); }

 protected:
  const GmpfBbtMember& Member() const override;
};
