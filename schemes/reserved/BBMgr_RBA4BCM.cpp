#include "schemes/reserved/BBMgr_RBA4BCM.h"

#include <cstdio>

#include "ecc/bch.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

using reserved::RbaMap;

namespace {
const char* const kFile = reserved::kRba4BcmFile;
const u32 kSignature = 0x8192A5A7;
const u32 kReservePer1024 = 32;
}  // namespace

BadBlockMgr* BBMgrRBA4BCM::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgrRBA4BCM>(p);
}

BBMgrRBA4BCM::~BBMgrRBA4BCM() {
  m_MapPage_p.Free();
  dwBlockMap.Free();
  dbgprintf("BBMgrRBA4BCM: dtor");
}

void BBMgrRBA4BCM::Initialize() {
  m_usRBASize = m_dev_blocks / 1024 * kReservePer1024;
  m_usRBAStart = m_dev_blocks - m_usRBASize;
  m_usUBAStart = 0;
  m_usUserBlkEnd = m_usRBAStart;
  if (!RbaMap::Prepare(*this, {m_usUBAStart, m_usRBAStart, m_usRBASize, false, true, 0x00},
                       dwBlockMap, m_MapPage_p, kFile))
    return;
  // The reserve is not empty, so the device has at least 1024 blocks and
  // the table area lies inside it.
  m_MapLogBlk_1 = m_usRBAStart - (m_mainarea_sz_bytes <= 2048 ? 32 : 16);
  m_MapLogBlk_2 = m_usRBAStart - 1;

  m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, m_MapLogBlk_1, true);
  m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, m_MapLogBlk_2, true);
  dbgprintf("%d & %d devices set enabled for BBT program", (int)m_MapLogBlk_1,
            (int)m_MapLogBlk_2);
  m_flashapi_p->BlockFlagsApply();
  RbaMap::ProgramMapApply(*this, m_usRBAStart, m_usRBASize, false);
}

void BBMgrRBA4BCM::BlockNumTranslate(u32 logical, u32 phys[4]) {
  RbaMap::Translate(*this, dwBlockMap, logical, phys, kFile);
}

u32 BBMgrRBA4BCM::NumBlocksProgGet() { return m_usUserBlkEnd + 2; }

u32 BBMgrRBA4BCM::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgrRBA4BCM::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                               ImagePageInfo& impi) {
  if (!RbaMap::TablePageData(*this, blk, page, mode, data, impi, m_MapLogBlk_1, m_MapLogBlk_2,
                             m_MapPage_p, nullptr))
    return;
  if (blk <= m_MapLogBlk_1 || blk >= m_MapLogBlk_2) return;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!SitsOut(s, blk)) continue;
    if (page == 0) dbgprintf("Skt#%d: block %d sits out\n", (int)s, (int)blk);
    mode = DATA_MODE_PER_SOCKET;
    data[s] = nullptr;
  }
}

bool BBMgrRBA4BCM::SitsOut(u32 s, u32 blk) const {
  const u32* map = dwBlockMap[s].get();
  if (map == nullptr) return false;
  const u32 phys = map[blk];
  return RbaMap::Listed(*this, s, phys) || phys == map[m_MapLogBlk_1] ||
         phys == map[m_MapLogBlk_2];
}

int BBMgrRBA4BCM::BadBlocksReadNotify() {
  int result = BadBlockMgr::BadBlocksReadNotify();
  if (result == 0) {
    result = MapBlocks();
    BMPBufferGenerate();
  }
  return result;
}

int BBMgrRBA4BCM::MapBlocks() {
  int none_left = 0;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u32* map = dwBlockMap[s].get();
    if (map == nullptr) continue;
    reserved::RbaBadBlkInfo& info = m_stBadBlkInfo[s];
    info.dwSignature = kSignature;
    const reserved::RbaChoice c =
        RbaMap::Relocate(*this, s, m_dev_blocks - 1, m_usRBAStart, m_MapLogBlk_1 + 1, map);
    info.dwBadBlkCnt = c.given + c.passed;
    info.dwReDirectBlkIdx = c.next;

    // Copy 1 from the area's bottom up; copy 2 from its top down, above
    // copy 1. With no good block left for copy 2 the socket is failed once.
    u32 copy1 = m_MapLogBlk_2;
    for (u32 b = m_MapLogBlk_1; b <= m_MapLogBlk_2; ++b) {
      if (!RbaMap::Listed(*this, s, b)) {
        copy1 = b;
        break;
      }
    }
    map[m_MapLogBlk_1] = copy1;
    u32 copy2 = m_MapLogBlk_2;
    while (copy2 > copy1 && RbaMap::Listed(*this, s, copy2)) --copy2;
    if (copy2 <= copy1) {
      char text[96];
      std::snprintf(text, sizeof text, "Not enough blocks for bad block table area %d on DUT%d \n",
                    (int)copy2, (int)SocketNumChange(s + 1));
      none_left |= RbaMap::SocketRefuse(*this, s, text);
    }
    map[m_MapLogBlk_2] = copy2;
  }
  RbaMap::MapTrace(*this, dwBlockMap);
  return none_left;
}

void BBMgrRBA4BCM::BMPBufferGenerate() {
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u8* page = m_MapPage_p[s].get();
    if (page == nullptr) continue;
    RbaMap::WordPage(*this, page, m_stBadBlkInfo[s], s, m_MapLogBlk_1, true);
    RbaMap::SectorCodes(page, m_mainarea_sz_bytes, page + m_mainarea_sz_bytes,
                        [](const u8* message, u8* parity) {
                          CalculateECC(message, parity, 4224, 4172, 4, RbaMap::kMessageBytes,
                                       RbaMap::kParityBytes);
                        });
    RbaMap::Dump("=========== Bad Block Information Page View ===================\n", page, 160);
  }
}

bool BBMgrRBA4BCM::CalculateECC(const u8* data, u8* out, int n, int k, int t, int len,
                                int ecc_bytes) {
  return ecc::Rba4bcmCode(data, out, n, k, t, len, ecc_bytes);
}
