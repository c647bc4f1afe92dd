// BBMgr_Skip_PalmOne: the plain skip from block 0 for targets that read the
// device's factory bad-block list from page 15 of the first good block. That
// page of image block 0 is replaced, per socket, by the socket's list page:
//
//   main 0..3      CE FA AD BA            (start magic, high byte first)
//   main 4..7      n, little-endian
//   main 8..       n block numbers, 32-bit little-endian, in list order
//   then           AF DE FE CA            (end magic, high byte first)
//   rest of main   FF
//   spare 1..4     CRC of the main area, little-endian (spare 0..3 when the
//                  main area is not 2048 bytes); the rest of the spare FF
//
// A socket with more than two bad blocks among physical blocks 0..3 is
// refused. 8-bit devices only: the layout counts bus words as bytes.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"

namespace skipfamily {
inline constexpr char kSkipPalmOneFile[] = "..\\BBMgr_Skip_PalmOne";
}  // namespace skipfamily

class BBMgr_Skip_PalmOne : public BadBlockMgr {
 public:
  // Sets the bad-block mark offset from the geometry: the engine reads it
  // once, right after construction (0 for a 2048-word main area, else 5).
  BBMgr_Skip_PalmOne(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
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
  int BadBlocksReadNotify() override;
  ~BBMgr_Skip_PalmOne() override;

  // Per socket: refuses a socket with a third (and fourth) bad block among
  // blocks 0..3, then takes its list (block numbers cut to 16 bits) for the
  // list page. 1 when the host answers that no socket is left, else 0.
  int MapBlocks();

  // The page CRC (MSB-first CRC-32 table). The table is compile-time data,
  // so crc32_init has nothing to do.
  void crc32_init() {}
  u32 calc_crc(unsigned char* data, int n);
  static const u32* crctab();

  // The page of image block 0 that carries the list.
  static constexpr u32 kListPage = 15;

  bbm::HostArraySet<u8> m_bb_hi_p;     // bits 8..15 of each listed bad block
  bbm::HostArraySet<u8> m_bb_lo_p;     // bits 0..7 of each listed bad block
  bbm::HostArraySet<u32> m_bb_list_p;  // the socket's bad blocks for the page
  u32 m_magic_start = 0;
  u32 m_magic_end = 0;
  bbm::HostArraySet<u8> m_page_buf_p;  // the socket's list page, main + spare
  u32 m_bb_count[4] = {0, 0, 0, 0};    // entries of m_bb_list_p per socket

 private:
  // Entries m_bb_list_p holds (2 x m_dev_blocks bytes).
  u32 ListEntries() const { return m_dev_blocks / 2; }
  void BuildListPage(u32 s);
};
