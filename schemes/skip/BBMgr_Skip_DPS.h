// BBMgr_Skip_DPS: the plain skip from block 0 for targets that keep four
// copies of a parameter page at the end of the device. The image's last four
// programmed blocks (P - 4 .. P - 1, P = NumBlocksProgGet) go to the last
// four good blocks of each device, in ascending order; page 0 of each of them
// is a parameter page whose block numbers are adjusted per socket for that
// device's bad blocks, after which its Hamming codes are recomputed.
//
// The parameter page is 4 units of 528 bytes (512 data + 16 spare); all
// fields are 32-bit little-endian:
//
//   52..55                     a block number, moved past the bad blocks
//   68..71                     the socket's listed bad-block count
//   104 + 48 j, j = 0..8       entry j, a block number
//   120 + 48 j, j = 9..15      entry j (entry 15 at 840..843)
//   528 k + 518 .. 520         Hamming code of unit k's 512 data bytes,
//                              low byte first
//
// Every other byte is the image's. Reading back covers P - 4 blocks only.
// 8-bit devices only, with pages of at least 2112 bytes; the scheme gives the
// engine a mark table that ANDs spare bytes 0 and 53.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"
#include "schemes/skip/SkipFamily.h"

namespace skipfamily {
inline constexpr char kSkipDpsFile[] = "..\\BBMgr_Skip_DPS";
}  // namespace skipfamily

class BBMgr_Skip_DPS : public skipfamily::SkipWithStart<skipfamily::kSkipDpsFile> {
  using Base = skipfamily::SkipWithStart<skipfamily::kSkipDpsFile>;

 public:
  using Base::Base;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  // The parameter page's shape.
  enum {
    UNIT_BYTES = 528,
    UNIT_DATA_BYTES = 512,
    UNITS = 4,
    PARAM_PAGE_BYTES = UNIT_BYTES * UNITS,  // 2112
    CODE_OFFSET = 518,                      // in each unit
    BLOCK_FIELD = 52,
    COUNT_FIELD = 68,
    ENTRIES = 16,
    MARK_TABLE_ENTRIES = 56
  };

  void Initialize() override;
  using Base::BlockNumTranslate;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  void PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& impi) override;
  bool HasSpecialBBmark() override { return true; }
  u16* GetSpecialBBmark() override { return m_bbmark_tbl_p; }
  ~BBMgr_Skip_DPS() override;
  void BlockNumTranslate(u32 logical, u32 phys[4], u32 start) override;

  // The 24-bit Hamming code of 256 16-bit words (word m = bytes 2m and
  // 2m + 1 of a unit, low byte first).
  u32 make_ecc_256word(const u16* words);
  // Adjusts one socket's copy of a parameter page in place (the first
  // PARAM_PAGE_BYTES bytes).
  void ParamPageAdjust(u32 socket, u8* page);
  // Page byte of entry j.
  static u32 EntryOffset(u32 j) { return j < 9 ? 104 + 48 * j : 120 + 48 * j; }

  // Per-socket parameter page buffers (m_page_sz_bytes each) and the mark
  // table; null until Initialize.
  u8* m_page_buf_p[4] = {nullptr, nullptr, nullptr, nullptr};
  u16* m_bbmark_tbl_p = nullptr;

 private:
  // True when blk is one of the four parameter blocks.
  bool IsParamBlock(u32 blk);

  bbm::HostArraySet<u8> m_page_mem;
  bbm::HostArray<u16> m_bbmark_mem;
};
