// BBMgr_2_1000_LogBlock_Skip: 1024-block zones of 1000 logical blocks, bad
// blocks skipped inside the zone only. Zone z holds logical blocks 1000z to
// 1000z + 999 from block 1024z on:
//
//   logical 0 .. 999        -> from block 0
//   logical 1000 .. 1999    -> from block 1024
//
// A socket with more than 24 bad blocks in a zone, which would run the last
// blocks of the zone into the next one, is refused after the scan.
#pragma once
#include "schemes/skip/SkipFamily.h"

namespace skipfamily {
inline constexpr char k1000LogicalBlockSkip2File[] = "..\\BBMgr_1000_Logical_Block_Skip_2";
}  // namespace skipfamily

class BBMgr_2_1000_LogBlock_Skip : public skipfamily::ZonedSkip {
 public:
  using ZonedSkip::ZonedSkip;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  int BadBlocksReadNotify() override;
  ~BBMgr_2_1000_LogBlock_Skip() override;

  u16 m_num_zones = 0;  // whole 1024-block zones of the device, set by Initialize
};
