// BBMgrRBA4BCM: the RBA map-page scheme whose reserve grows with the device:
// R = 32 blocks per 1024, at the top. No setting is read. With M main bytes
// per page:
//
//   0 .. T1 - 1      user blocks; a bad one (T1 included) is replaced from
//                    the reserve
//   T1 .. S - 1      the table area (T1 = S - 32, or S - 16 when M > 2048):
//                    copy 1 on the lowest good block from T1 up, copy 2 on
//                    the highest good block from S - 1 down; logical T1 and
//                    S - 1 stand for them. The blocks between are image
//                    blocks at their own numbers.
//   S .. end         the reserve (S = device blocks - R), from the top down
//
// Page 0 of each copy is the socket's map page (RbaMap.h), big-endian:
// signature 81 92 A5 A7, the reserved blocks used up (replacements given
// and bad ones passed over), the next candidate, then the pairs of the
// listed blocks below T1. Per 512-byte sector i its spare bytes 16i ..
// 16i + 8 are FF and 16i + 9 .. 16i + 15 the 4-bit BCH code over GF(2^13)
// of the sector and those nine bytes. Every other page comes from the image.
//
// An image block between the two copies that would land on a bad block or
// on one of the socket's copies is left out on that socket, so that no
// physical block receives two blocks' data. A socket with no good block
// above copy 1 is failed.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"
#include "schemes/reserved/RbaMap.h"

namespace reserved {
inline constexpr char kRba4BcmFile[] = "..\\BBMgr_RBA4BCM.cpp";
}  // namespace reserved

class BBMgrRBA4BCM : public BadBlockMgr {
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
  ~BBMgrRBA4BCM() override;

  // Replacements, block maps and table copies of the four sockets; 1 when a
  // refused table area left the host without a socket.
  int MapBlocks();
  // The four map pages.
  void BMPBufferGenerate();
  static bool CalculateECC(const u8* data, u8* out, int n, int k, int t, int len, int ecc_bytes);

  u32 m_usRBAStart = 0;     // first block of the reserve
  u32 m_usRBASize = 0;      // blocks of the reserve
  u32 m_usUBAStart = 0;     // first user block
  u32 m_usUserBlkEnd = 0;   // first block past the user and table areas
  bbm::HostArraySet<u8> m_MapPage_p;  // per socket: the map page, main + spare
  reserved::RbaBadBlkInfo m_stBadBlkInfo[4] = {};
  bbm::HostArraySet<u32> dwBlockMap;  // per socket: logical to physical block
  u32 m_MapLogBlk_1 = 0;    // logical blocks of the two table copies
  u32 m_MapLogBlk_2 = 0;

 private:
  // Whether socket s leaves out logical block blk between the copies.
  bool SitsOut(u32 s, u32 blk) const;
};
