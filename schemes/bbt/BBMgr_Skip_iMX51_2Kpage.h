// BBMgr_Skip_iMX51_2Kpage: a skip image over the whole device for an i.MX51
// target with 2048 + 64 byte pages, the job chosen by the SMP partitions,
// and two table pages per socket in page 0 of the device's last two blocks:
//
//   block dev - 2, page 0   "1tbB" page (A)     block dev - 1, page 0   "Bbt0" page (B)
//
//   0 .. 511     Bbt0 bitmap of the socket's listed bad blocks (2048 blocks)
//   512 .. 519   signature, 01, FF FF FF
//   520 .. 527   ECC_Skip_iMX51_8BYTE of bytes 0 .. 519
//   528 ..       FF
//
// The SMP settings are byte addresses of the main area: Start block = Start
// / block bytes, End block = (End + 1) / block bytes - 1, Length blocks =
// Length / block bytes rounded up. Logical l goes to the socket's l-th good
// block for l below dev - (most bad blocks); the table blocks are written at
// the device's last two blocks whatever their state, as the target's loader
// looks for them there. Data that would reach the skip area's end, or land
// on a table block, are refused.
#pragma once
#include "bbm/BBMgr_Skip.h"
#include "bbm/SchemeSupport.h"
#include "ecc/bch.h"
#include "schemes/partition/SmpPartitionTable.h"

inline constexpr char kSkipImx51_2KFile[] = "..\\BBMgr_Skip_iMX51_2Kpage";

class BBMgr_Skip_iMX51_2Kpage : public BBMgr_Skip {
 public:
  BBMgr_Skip_iMX51_2Kpage(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                          u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                          u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
                          u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  using BBMgr_Skip::BlockNumTranslate;
  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override { return m_dev_blocks; }
  u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  ~BBMgr_Skip_iMX51_2Kpage() override;

  static void ParseBlockNum(u32 block, u32& byte, u32& mask) {
    byte = block >> 2;
    mask = (u8) ~(0x03u << (2 * (block & 3)));
  }
  void MapBlocks() {}
  static void ECC_Skip_iMX51_8BYTE(const u8* data, u8* out) { ecc::Imx51Code8(data, out); }

  // Socket s's page A ("1tbB", table 0) or B ("Bbt0", table 1); null before
  // Initialize.
  u8* TablePage(u32 s, u32 table) const;

  smp::SmpPartitionTable<smp::kOmapCapacity> m_partitions{*this, kSkipImx51_2KFile};
  bbm::HostArraySet<u32> m_dwBlockMap;
  bbm::HostArray<u8> m_pTablePages;

 private:
  void PartitionsRead();
  void JobMapSet();
  void TablesPrepare();

  u32 m_main_bytes;
  u32 m_spare_bytes;
  u32 m_block_bytes;
};
