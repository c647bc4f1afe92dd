// BBMgr_Skip_MX51: the i.MX51 form of the boot-table skip image, for 4096 +
// 224-byte pages (eight 538-byte units: 512 data bytes, 12 further bytes and
// a 14-byte BCH code; then 16 spare bytes). The boot table is pages 0..3 of
// the image's fourth-last block (0x4380 bytes); layout: ImxBootTableSkip.
//
// Besides the shared fields, each copy holds
//   40    02 00 00 CB
//   56    1, little-endian
//   60    1, little-endian
//   538u + 524 .. 537, u = 0, 1   Mx51Code14 of bytes 538u .. 538u + 523
//
// List block: the block of the last used entry before an entry whose block
// is 0. Its page 0 is the "BADT" page, built per socket at each request:
//   0     "BADT" (from the image)
//   4     n, the socket's listed bad blocks, little-endian
//   8 + 4i, i < n (at most 129)   listed block i, little-endian
//   524 .. 537   Mx51Code14 of bytes 0..523; everything else as the image.
// A socket without bad blocks gets the image page unchanged.
#pragma once
#include "ecc/bch.h"
#include "schemes/bbt/ImxBootTableSkip.h"

inline constexpr char kSkipMx51File[] = "..\\BBMgr_Skip_MX51";

class BBMgr_Skip_MX51 : public ImxBootTableSkip {
 public:
  static constexpr u32 kTableBytes = 0x4380;  // 4 pages of 4320 bytes
  static constexpr u32 kTablePages = 4;
  static constexpr u32 kMarkCodes = 200;
  static constexpr u32 kListMax = 129;  // bytes 8..523 of the "BADT" page
  static constexpr u32 kNoListBlock = 0xFFFFFFFF;

  BBMgr_Skip_MX51(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                  u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                  u32 die_avail_start, u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                  u32 dev_avail_size, u32 bbmark_offset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  ~BBMgr_Skip_MX51() override;

  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override { return true; }
  u16* GetSpecialBBmark() override { return m_SpecialBBMark_p.get(); }

  // 16 bytes written at out, 14 of them stored.
  static void ECC_Skip_MX51_14BYTE(const u8* data, u8* out) { ecc::Mx51Code14(data, out); }

  u32 ListBlock() const { return m_list_block; }

 protected:
  bool Prepare() override;
  void JobMapSet() override;
  void Seal(u8* copy) override;

 private:
  // The BCH code of the 524 bytes at unit into unit + 524 .. 537.
  static void UnitCode(u8* unit);
  bool MarkTableBuild();

  bbm::HostArray<u16> m_SpecialBBMark_p;
  bbm::HostArraySet<u8> m_pPageBuf;
  u32 m_list_block = kNoListBlock;
};
