// BBMgr_PalmMP: "Palm MultiPartition", three fixed partitions laid out like
// the device, the first two ending in a reserve that absorbs their bad
// blocks:
//
//   0 ............ T-Rb .. T-1 | T ........... O-Rt .. O-1 | O ........ end
//   boot code      reserve     | tokens        reserve     | OS image
//
// T = "PMP: Tokens Parition Physical Block starts", O = "PMP: OS Image
// Parition Physical Block starts", Rb = "PMP: BootCode Parition MaxBB", Rt =
// "PMP: Tokens Parition MaxBB". Inside its partition an image block moves
// up past the socket's bad blocks of that partition only, so it stays in
// the partition while the bad blocks fit the reserve. The reserve blocks
// carry no data: they leave the program map, and a read of one reads the
// highest block that is good on every socket. No map is kept; translation
// works on the bad-block lists at every call.
#pragma once
#include "bbm/BadBlockMgr.h"

inline constexpr char kPalmMultiPartitionFile[] = "..\\BBMgr_Palm_MultiPartition";

class BBMgr_PalmMP : public BadBlockMgr {
 public:
  BBMgr_PalmMP(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
               u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
               u32 die_avail_start, u32 die_data_start, u32 die_avail_end, u32 die_data_end,
               u32 dev_avail_size, u32 bbmark_offset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  // A reserve block: the highest block no socket lists, for all four (553
  // when it lies below NumBlocksProgGet). Any other: the skip from its
  // partition's first block; past the device on any socket, error 40.
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }
  int BadBlocksReadNotify() override;
  ~BBMgr_PalmMP() override;

  u32 m_dwBootCodeMaxBB = 0;
  u32 m_dwTokensMaxBB = 0;
  u32 m_dwTokensPhyStartBlock = 0;
  u32 m_dwOSImagePhyStartBlock = 0;

 private:
  bool InReserve(u32 logical) const;
};
