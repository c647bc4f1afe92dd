// BBMgr_SamMS: the Windows CE style remapping table ("Samsung Windows CE
// style"), for 16-bit devices. The top m_blk_bad_max + 1 blocks are a
// reserve: the highest good block holds the BBFI table, one 16-bit value per
// device block, and bad blocks are replaced by good blocks taken downward
// from just below it. The image is written one page late: logical block b,
// page p gets image page b * pages + p + 1, and image page 0 goes to page 0
// of the table block (the logical block m_dev_blocks - m_blk_bad_max - 1).
//
// BbfiTable, in table pages 1.. of the table block (each a whole device
// page): value 0 the count, then the value of block j (its replacement, or
// FF FF) at value position j + 1, skipping each page's spare area; every
// table page holding a value carries the image page 0's spare with the
// 512-byte code of its main area at 8..10. Values are low byte first.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"

inline constexpr char kSamMsFile[] = "..\\BBMgr_SamMS.cpp";

class BBMgr_SamMS : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  ~BBMgr_SamMS() override;

  // Where block j's value lies in a table buffer (two bytes, low first).
  u8* GetPointerToBlockInBBFI(u8* table, u32 j);
  // The code the table pages carry: `make_ecc_512` of 512 bytes.
  void make_ecc_512(u8* data);

  // The table's logical block.
  u32 TableLogicalBlock() const { return m_dev_blocks - m_blk_bad_max - 1; }

  bbm::HostBlock m_first_page;
  bbm::HostBlock m_next_page;
  bbm::HostBlock m_spare_tmpl;
  bbm::HostArraySet<u8> m_bbfi;
  u32 m_bbfi_bytes = 0;
  u32 m_bbfi_blk[4] = {};
  u32 m_bbfi_count[4] = {};
  u32 m_next_repl_blk[4] = {};

 private:
  // Fetches image bytes into buf; a short copy raises 553.
  void ImageFetch(u64 offset, u8* buf);
  bool IsListed(u32 d, u32 blk) const;
  // Socket d's table; false when the socket needs too many blocks.
  bool TableBuild(u32 d);
  u16 Value(u32 d, u32 j);
};
