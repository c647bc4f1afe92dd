// BBMgrRBALGE25: the RBA map-page scheme on fixed block numbers for
// devices of more than 1984 blocks. No setting is read.
//
//   0 .. 1975        user blocks; a bad one is replaced from the reserve
//   1976 .. 1983     table area: the two copies of the table block, on the
//                    lowest good block from 1976 up (below 1983) and the
//                    highest good block from 1983 down; logical blocks 1976
//                    and 1977 stand for them
//   1984 .. end      the reserve, used from the top block down
//
// Page 0 of each copy is the socket's map page (RbaMap.h), big-endian:
// signature 81 92 A5 A7, the listed blocks below 1976 plus the reserved
// blocks passed over, the next candidate, then the pairs of the listed
// blocks below 1984. Every other page of the copies is a filler page of
// 0x00. Built pages carry, per 512-byte sector i, FF at spare 16i .. 16i + 8
// and the 4-bit BCH code over GF(2^14) of the sector and those nine bytes
// at 16i + 9 .. 16i + 15. User pages come from the image unchanged.
//
// The layout is read through the members, so BBMgrRBALGE22 runs the same
// steps on its own numbers.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"
#include "schemes/reserved/RbaMap.h"

namespace reserved {
inline constexpr char kRbaLge25File[] = "..\\BBMgr_RBA_LGE25.cpp";
}  // namespace reserved

class BBMgrRBALGE25 : public BadBlockMgr {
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
  ~BBMgrRBALGE25() override;

  // Replacements, block maps and table copies of the four sockets; a socket
  // without two distinct copies stops the job (553 ".").
  void MapBlocks();
  // The four map pages.
  void BMPBufferGenerate();
  // The BCH code of every 512-byte sector of page into spare.
  void SetSpareAreaValues(u8* page, u8* spare);
  static bool nand_calculate_ecc_BRCM_bch(const u8* data, u8* out, int m, int n, int k, int t,
                                          int len, int ecc_bytes);

  u32 m_usRBAStart = 0;     // first block of the reserve
  u32 m_usRBASize = 0;      // blocks of the reserve
  u32 m_usUBAStart = 0;     // first user block
  u32 m_usUserBlkEnd = 0;   // first block past the user area
  bbm::HostArraySet<u8> m_MapPage_p;  // per socket: the map page, main + spare
  reserved::RbaBadBlkInfo m_stBadBlkInfo[4] = {};
  bbm::HostArraySet<u32> dwBlockMap;  // per socket: logical to physical block
  u32 m_MapLogBlk_1 = 0;    // logical blocks of the two table copies
  u32 m_MapLogBlk_2 = 0;
  bbm::HostArray<u8> m_PBankpage;  // the filler page, shared by all sockets

 protected:
  // Initialize on a layout: user blocks below user_end, table copies
  // user_end and user_end + 1 placed within [user_end, rba_start), the
  // reserve from rba_start to the device end. Errors name file.
  void LayoutInitialize(u32 user_end, u32 rba_start, const char* file);
};
