// BBMgr_Skip_MX31: a skip image for an i.MX31 target whose boot loader keeps
// a boot table in the image's fourth-last block (pages 0..7, 0x4200 bytes,
// each page four 512 + 16 sectors). Every socket gets its own copy of it,
// patched with the socket's physical blocks and bad-block count and
// re-coded, in its four highest good blocks.
//
//   logical 0 .. dev - max - 5          image area, skip layout (max = most
//                                       bad blocks)
//   logical dev - max - 4 .. dev - max - 1   skip-mapped, not programmed
//   logical dev - 4 .. dev - 1          the copies (dev - 1 on the highest
//                                       good block), pages 0..7; the image
//                                       from page 8 on
//
// Boot table (copy offsets; a main-data offset past 512 lies 16 further):
//   0     B1 B1 0D 40 magic
//   52    physical block of logical dev - max - 4, little-endian
//   68    the socket's listed bad blocks, little-endian
//   96 + 48j (+16 past 512), j = 0..15: +4 first word (255: unused entry),
//         +8 logical block -> the socket's physical block
//   528k + 518 .. 520   i.MX NFC Hamming code of sector k's 512 main bytes,
//   528k + 521 .. 522   and of its spare bytes 0..2, low byte first, k = 0..11
//
// Work space: the table as read at 0, socket s's copy at 0x4200 x (s + 1).
#pragma once
#include "bbm/BBMgr_Skip.h"
#include "bbm/SchemeSupport.h"
#include "ecc/hamming.h"

inline constexpr char kSkipMx31File[] = "..\\BBMgr_Skip_MX31";

class BBMgr_Skip_MX31 : public BBMgr_Skip {
 public:
  static constexpr u32 kTableBytes = 0x4200;  // 8 pages of 2112 bytes
  static constexpr u32 kTablePages = 8;
  static constexpr u32 kEntries = 16;

  BBMgr_Skip_MX31(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                  u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                  u32 die_avail_start, u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                  u32 dev_avail_size, u32 bbmark_offset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  using BBMgr_Skip::BlockNumTranslate;
  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override { return m_dev_blocks; }
  u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  void NewDevicesNotify() override;
  int BadBlocksReadNotify() override;
  ~BBMgr_Skip_MX31() override;

  void MapBlocks() {}
  // 32-bit little-endian words of the work space; outside it: 0, nothing
  // written, and error 40 for the compare.
  u32 GetWordOutOfWorkspace(u32 offset) const;
  void PutWordIntoWorkspace(u32 value, u32 offset);
  void CompareWordOutOfWorkspace(u32 value, u32 offset);

  static u32 make_ecc_512byte(const u8* data) { return ecc::ImxCode512(data); }
  static u32 make_ecc_3byte(const u8* data) { return ecc::ImxCode3(data); }
  static void parity_code(u8 c, int* bits) { ecc::ParityCode(c, bits); }

  // Copy offset of a main-data offset o of the first sectors.
  static u32 FieldAt(u32 o) { return o > 512 ? o + 16 : o; }
  // Socket s's copy (s = -1: the table as read); null before Initialize.
  u8* Copy(int s) const;

  bbm::HostArraySet<u32> m_dwBlockMap;
  u32 m_entry_word[kEntries] = {};
  u32 m_entry_block[kEntries] = {};

 private:
  void Patch(u32 s);

  u32 m_main_bytes;
  u32 m_spare_bytes;
  u32 m_page_bytes;
  u8* m_work = nullptr;
  u32 m_work_size = 0;
};
