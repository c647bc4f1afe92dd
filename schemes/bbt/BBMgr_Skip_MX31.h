// BBMgr_Skip_MX31: a skip image for an i.MX31 target whose boot loader keeps
// a boot table in the image's fourth-last block (pages 0..7, 0x4200 bytes,
// each page four 512 + 16 sectors). Every socket gets its own copy of it,
// patched with the socket's physical blocks and bad-block count and
// re-coded, in its four highest good blocks (layout: ImxBootTableSkip).
//
// Only logical dev - max - 4 .. dev - max - 1 are left out of the job map.
// Besides the shared fields:
//   528k + 518 .. 520   i.MX NFC Hamming code of sector k's 512 main bytes,
//   528k + 521 .. 522   and of its spare bytes 0..2, low byte first, k = 0..11
#pragma once
#include "ecc/hamming.h"
#include "schemes/bbt/ImxBootTableSkip.h"

inline constexpr char kSkipMx31File[] = "..\\BBMgr_Skip_MX31";

class BBMgr_Skip_MX31 : public ImxBootTableSkip {
 public:
  static constexpr u32 kTableBytes = 0x4200;  // 8 pages of 2112 bytes
  static constexpr u32 kTablePages = 8;

  BBMgr_Skip_MX31(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                  u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                  u32 die_avail_start, u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                  u32 dev_avail_size, u32 bbmark_offset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  ~BBMgr_Skip_MX31() override;

  static u32 make_ecc_512byte(const u8* data) { return ecc::ImxCode512(data); }
  static u32 make_ecc_3byte(const u8* data) { return ecc::ImxCode3(data); }
  static void parity_code(u8 c, int* bits) { ecc::ParityCode(c, bits); }

 protected:
  void JobMapSet() override;
  void Seal(u8* copy) override;
};
