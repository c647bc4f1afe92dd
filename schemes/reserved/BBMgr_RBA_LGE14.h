// BBMgrRBALGE14: the RBA map-page scheme for devices of more than 960
// blocks with its single table block at block 0. No setting is read.
//
//   0            the table block: page 0 the socket's map page, every other
//                page the filler page
//   1 .. 959     user blocks; a bad one is replaced from the reserve
//   960 .. end   the reserve, used from the top block down
//
// The map page is little-endian: signature A6 A5 92 81, the listed blocks
// below 960 plus the reserved blocks passed over, the next candidate, then
// the pairs of the listed blocks below 960 (RbaMap.h). The page is cut into
// units of 528 bytes, each 512 data bytes and 16 spare bytes; the table
// runs through the units' data parts one after the other, the rest of them
// 00. Each unit's spare bytes 0..5 are FF and 6..15 its Reed-Solomon parity
// over GF(2^10). The filler page is the same units with all data 00.
//
// Block 0 always translates to itself; a bad block 0 fails its socket.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"
#include "schemes/reserved/RbaMap.h"

namespace reserved {
inline constexpr char kRbaLge14File[] = "..\\BBMgr_RBA_LGE14.cpp";
}  // namespace reserved

class BBMgrRBALGE14 : public BadBlockMgr {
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
  ~BBMgrRBALGE14() override;

  // Replacements and block maps of the four sockets; 1 when a bad block 0
  // left the host without a socket.
  int MapBlocks();
  // The four map pages.
  void BMPBufferGenerate();
  // Spare bytes 6..15 of a unit from its 512 data bytes and spare 0..5.
  static void Calculate_ECC(const u8* data, u8* spare);

  u32 m_usRBAStart = 0;     // first block of the reserve
  u32 m_usRBASize = 0;      // blocks of the reserve
  u32 m_usUBAStart = 0;     // first user block
  u32 m_usUserBlkEnd = 0;   // last user block
  bbm::HostArraySet<u8> m_MapPage_p;  // per socket: the map page, main + spare
  reserved::RbaBadBlkInfo m_stBadBlkInfo[4] = {};
  bbm::HostArraySet<u32> dwBlockMap;  // per socket: logical to physical block
  u32 m_MapLogBlk_1 = 0;    // the table block
  bbm::HostArray<u8> m_PBankpage;  // the filler page, kept across Initialize

 private:
  // Every unit's spare: FF, then its parity.
  void UnitCodes(u8* page);
};
