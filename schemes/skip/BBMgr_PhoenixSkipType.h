// BBMgr_PhoenixSkipType: two fixed partitions, each skipping its own bad
// blocks through per-socket block maps.
//
//   partition 0: physical blocks 0..7, logical blocks 0..3 (at most 4 bad)
//   partition 1: physical blocks 8..end, logical blocks 4..L + 3, where L is
//                "Phoenix FileSystem Partition Length" (default: the device
//                less its allowed bad blocks less 8)
//
// Initialize selects logical blocks 0..L + 3 in the host's program map and
// leaves the rest out, whatever the host had chosen. After each scan the
// maps are rebuilt from the bad-block lists, and a socket whose partition
// holds more bad blocks than the partition may spare is refused.
//
// Map entries of logical blocks at or past L + 4, and entries past the end
// of the device, name no block: such a logical block is read into nothing
// and refused (error 40) as program data, so no command ever addresses a
// block outside the device.
#pragma once
#include "bbm/BBMgr_Skip.h"
#include "bbm/SchemeSupport.h"

namespace skipfamily {
inline constexpr char kPhoenixSkipTypeFile[] = "..\\BBMgr_PhoenixSkipType";
}  // namespace skipfamily

class BBMgr_PhoenixSkipType : public BBMgr_Skip {
 public:
  BBMgr_PhoenixSkipType(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                        u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                        u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
                        u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset);

  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  void PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  ~BBMgr_PhoenixSkipType() override;
  using BBMgr_Skip::BlockNumTranslate;

  // The map entry of a logical block that no walk gave a block.
  static constexpr u32 kNoBlock = 0xFFFFFFFFu;

  u32 m_part_start[2] = {0, 0};    // first physical block of each partition
  u32 m_part_end[2] = {0, 0};      // last physical block of each partition
  u32 m_part_length[2] = {0, 0};   // logical blocks of each partition
  u32 m_part_max_bad[2] = {0, 0};  // bad blocks each partition may hold
  u32 m_part_bad_count[4][2] = {};  // per socket and partition, after the scan
  // Per socket, m_dev_blocks entries from logical to physical block (host
  // memory, taken by Initialize; every entry kNoBlock until the first scan).
  bbm::HostArraySet<u32> m_block_map_p;

 private:
  // True when the logical block lies inside partition 1's length and its
  // entry names a block of the device on every active socket.
  bool OnDevice(u32 logical);
  // Fills socket s's map entries of partition i from its bad-block list.
  void MapPartition(u32 s, u32 i, u32* map);
};
