// BBMgrHYUNDAI: the RBA map-page scheme with a 16-bit map page, for
// devices of 1024, 2048 or 4096 blocks of 2048 + 64 bytes. No setting is
// read. With D device blocks and R = 20 blocks per 1024:
//
//   0 .. S - 1        user blocks; a bad one is replaced from the reserve
//   S .. D - 3        the reserve (S = D - R - 2), used from D - 3 down
//   D - 2, D - 1      the two table blocks, at their own numbers; a socket
//                     on which either is bad is failed
//
// Page 0 of each table block is the socket's map page:
//
//   0..1        81 7E
//   2..3        reserved blocks used up (replacements given and bad ones
//               passed over), little-endian
//   4 + 4j      pair j of the listed blocks below D - 2, ascending: bad
//               block, replacement (0 for a bad reserved block), both LE16
//   ..          FF to the end of the page, except spare bytes 6..8: the
//               complemented 3-byte Hamming code of main bytes 0..511
//
// Every other page comes from the image.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"

namespace reserved {
inline constexpr char kHyundaiFile[] = "..\\BBMgr_HyundaiTelecom.cpp";

// The 16-bit map-page header values of one socket.
struct HyundaiBadBlkInfo {
  u16 dwSignature;
  u16 dwBadBlkCnt;
};
}  // namespace reserved

class BBMgrHYUNDAI : public BadBlockMgr {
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
  ~BBMgrHYUNDAI() override;

  // Replacements, block maps and table blocks of the four sockets; 1 when
  // a bad table block left the host without a socket.
  int MapBlocks();
  // The four map pages.
  void BMPBufferGenerate();
  // Complemented 3-byte Hamming code of 512 bytes, low byte first.
  static void Calculate_ECC(const u8* data, u8* out);

  u32 m_usRBAStart = 0;     // first block of the reserve
  u32 m_usRBASize = 0;      // blocks of the reserve
  u32 m_usUBAStart = 0;     // first user block
  u32 m_usUserBlkEnd = 0;   // first block past the user area
  bbm::HostArraySet<u8> m_MapPage_p;  // per socket: the map page, main + spare
  reserved::HyundaiBadBlkInfo m_stBadBlkInfo[4] = {};
  bbm::HostArraySet<u32> dwBlockMap;  // per socket: logical to physical block
  u32 m_MapLogBlk_1 = 0;    // the two table blocks
  u32 m_MapLogBlk_2 = 0;
};
