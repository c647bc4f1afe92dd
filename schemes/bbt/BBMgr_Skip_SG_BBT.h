// BBMgr_SG_BBT: the image laid out by skipping bad blocks from block 0, and
// the SG bad-block table in each socket's two highest good blocks.
//
//   logical 0 .. dev - max - 1       skip layout (max = most bad blocks)
//   logical dev - max .. dev - 3     left out of the job
//   logical dev - 2, dev - 1         BBT1, BBT0 (pages 0, 1; the image's
//                                    pages from page 2 on)
//
// With "Hardware ECC" 0 the table pages carry their Hamming codes in the
// spare. A socket whose image area reaches a table block fails.
#pragma once
#include "ecc/hamming.h"
#include "schemes/bbt/SgBbtTable.h"

inline constexpr char kSgBbtFile[] = "..\\BBMgr_Skip_SG_BBT";

class BBMgr_SG_BBT : public sgbbt::SgBbtScheme<kSgBbtFile, sgbbt::kHammingPrefill, 2> {
 public:
  using SgBbtScheme::SgBbtScheme;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  int BadBlocksReadNotify() override;
  ~BBMgr_SG_BBT() override;

  static size_t NAND_m_Ecc1Calculate(const u8* data, u8* output, size_t count) {
    return ecc::SgBbtCode(data, output, count);
  }

 private:
  // Logical blocks [0, this) carry the image.
  u32 ImageEnd() const { return m_blk_bad_max < m_dev_blocks ? m_dev_blocks - m_blk_bad_max : 0; }

  u32 m_hardware_ecc = 0;
};
