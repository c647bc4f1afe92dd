// BBMgrFS: a file system that keeps a reserved block area (RBA) in the last
// m_blk_bad_max blocks and reads a bad-block map from page 0 of block 0.
// User blocks are programmed in place; a block that is bad on a socket goes
// to a good RBA block (bad blocks in ascending order take the good RBA
// blocks from the RBA start upward). Page 0 of block 0 carries the image's
// first 8 bytes, then the socket's {bad block, replacement} pairs of 16 bits
// each, then 0xFF to the end of the spare area.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"

namespace reserved {
inline constexpr char kFsFile[] = "..\\BBMgr_FS.cpp";
}  // namespace reserved

class BBMgrFS : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void BlockNumTranslate(u32 blk, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  void PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  ~BBMgrFS() override;

  // The replacements and the four maps; 1 when a socket report left none.
  int BMPBufferGenerate();

  u32 m_usRBAStartNo = 0;
  u32 m_usRBABlkAmount = 0;
  u32 m_FSPageBytes = 0;
  bbm::HostArray<u8> m_FSMap_p[4];       // per socket: the map (host memory)
  bbm::HostArray<u8> m_FSMapPage0_p[4];  // per socket: page 0 of block 0
};
