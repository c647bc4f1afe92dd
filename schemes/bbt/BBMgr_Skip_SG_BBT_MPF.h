// BBMgr_SG_BBT_MPF: the SG bad-block table of BBMgr_SG_BBT over an image laid
// out in up to sixteen partitions, each skip-mapped past its own bad blocks.
// Only the partitions' data blocks and the two table blocks are programmed.
#pragma once
#include "ecc/hamming.h"
#include "schemes/bbt/SgBbtTable.h"
#include "schemes/bbt/SgPartitionTable.h"

inline constexpr char kSgBbtMpfFile[] = "..\\BBMgr_Skip_SG_BBT_MPF";

class BBMgr_SG_BBT_MPF : public sgbbt::SgBbtScheme<kSgBbtMpfFile, sgbbt::kHammingPrefill, 2> {
 public:
  using SgBbtScheme::SgBbtScheme;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  int BadBlocksReadNotify() override;
  ~BBMgr_SG_BBT_MPF() override;

  bool IsPartitionUsed(u32 n) const { return m_partitions.View().Used(n); }
  static size_t NAND_m_Ecc1Calculate(const u8* data, u8* output, size_t count) {
    return ecc::SgBbtCode(data, output, count);
  }

 private:
  sgbbt::SgPartitionTable m_partitions{*this, kSgBbtMpfFile};
  u32 m_hardware_ecc = 0;
};
