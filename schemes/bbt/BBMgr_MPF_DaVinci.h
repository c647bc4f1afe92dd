// BBMgr_MPF_DaVinci: the sixteen QMP partitions of the table-partition
// framework, without any table, for targets whose boot loader reads the
// first two partitions block for block.
//
//   partitions 1 and 2   in place: every block keeps its own number; a block
//                        listed bad on a socket gets no data there (the
//                        socket loses that block's data)
//   partitions 3 ..      skip-mapped over the socket's good blocks, as the
//                        framework does
//
// Example, partitions {0, 7, 8}, {8, 15, 8}, {16, 59, 40}, a socket with bad
// blocks 5 and 17:
//
//   logical   0 .. 4   5        6 .. 16   17   18 ..  55
//   physical  0 .. 4   5 (no    6 .. 16   18   19 ..  56
//                      data)
//
// The image must carry the signature ED AC A1 at bytes 1 .. 3 of block 1,
// page 0; it is checked on every request for that page while block 1 lies
// below "Kernel Block #". The engine reads the factory marks with the
// framework's 64-code mark table: the scheme answers the table style but
// names no table page, so "bad block detection" 1 fails every socket.
#pragma once
#include "schemes/bbt/GmpfBbtFramework.h"

inline constexpr char kMpfDaVinciFile[] = "..\\BBMgr_MPF_DaVinci";

class BBMgr_MPF_DaVinci : public GmpfBbtFramework {
 public:
  using GmpfBbtFramework::GmpfBbtFramework;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  // The partitions whose blocks stay in place: partitions 1 and 2.
  enum { kInPlacePartitions = 2, kDefaultKernelBlock = 50 };

  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  u32 GetNumBlocksPreProg() override { return 0; }
  // The table operations are those of a scheme without tables.
  u32 GetPreProgBlock(u32 idx, u32 phys[4]) override {
    return BBMgr_Qualcomm::GetPreProgBlock(idx, phys);
  }
  bool BBMDisturbBlankCheck() override { return true; }
  int BB_InitialHandleBBMark() override { return BBMgr_Qualcomm::BB_InitialHandleBBMark(); }
  int BB_TableQueryPage(int idx, int& blk, int& page) override {
    return BBMgr_Qualcomm::BB_TableQueryPage(idx, blk, page);
  }
  int BB_TableGetNumPages() override { return BBMgr_Qualcomm::BB_TableGetNumPages(); }
  int BB_GetBadBlockInfo(u8* info) override { return BBMgr_Qualcomm::BB_GetBadBlockInfo(info); }

  // One line per listed bad block of socket s that maps elsewhere; above
  // debug level 1 also "--> Not used" for one kept in place.
  void PrintMappedBlocks(u32 s);

  // "Kernel Block #": the signature is checked while block 1 lies below it.
  u32 m_dwKernelBlock = kDefaultKernelBlock;

 protected:
  const GmpfBbtMember& Member() const override;
  // "Kernel Block #" in place of "BBT Enabled"; tables stay off.
  bool LeadSettingRead() override;
  u32 LeadSetting() const override { return m_dwKernelBlock; }
  bool PartitionsMap(u32 s, int except) override;

 private:
  // Block blk lies in partition 1 or 2.
  bool InPlaceBlock(u32 blk) const;
  // Partition p of socket s, kept in place, with count listed bad blocks;
  // false when a failure left the host no socket.
  bool InPlaceMap(u32 s, u32 p, u32 count);
  // The image's block 1, page 0 carries the signature; otherwise the line
  // and 552. False when refused.
  bool SignatureCheck(const u8* page);
};
