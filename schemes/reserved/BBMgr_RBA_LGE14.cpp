#include "schemes/reserved/BBMgr_RBA_LGE14.h"

#include <cstring>

#include "ecc/rs.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

using reserved::RbaMap;

namespace {
const char* const kFile = reserved::kRbaLge14File;
const u32 kSignature = 0x8192A5A6;
}  // namespace

BadBlockMgr* BBMgrRBALGE14::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgrRBALGE14>(p);
}

BBMgrRBALGE14::~BBMgrRBALGE14() {
  m_MapPage_p.Free();
  dwBlockMap.Free();
  m_PBankpage.Free();
  dbgprintf("BBMgrRBALGE14: dtor");
}

void BBMgrRBALGE14::Initialize() {
  m_usUBAStart = 1;
  m_MapLogBlk_1 = 0;
  m_usUserBlkEnd = 959;
  m_usRBAStart = 960;
  const s64 size = (s64)m_dev_blocks - m_usRBAStart;
  m_usRBASize = size > 0 ? (u32)size : 0;
  if (!RbaMap::Prepare(*this, {m_usUBAStart, m_usRBAStart, size, true, true, 0x00}, dwBlockMap,
                       m_MapPage_p, kFile))
    return;
  if (!m_PBankpage && m_PBankpage.Alloc(m_flashapi_p, m_pagebuf_sz_bytes,
                                        "No enough space for malloc m_PBankpage.", __LINE__,
                                        kFile) == nullptr)
    return;
  std::memset(m_PBankpage.get(), 0x00, m_pagebuf_sz_bytes);
  UnitCodes(m_PBankpage.get());

  m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, m_MapLogBlk_1, true);
  dbgprintf("%d devices set enabled for BBT program", (int)m_MapLogBlk_1);
  m_flashapi_p->BlockFlagsApply();
  RbaMap::ProgramMapApply(*this, m_usRBAStart, m_usRBASize, false);
}

void BBMgrRBALGE14::BlockNumTranslate(u32 logical, u32 phys[4]) {
  if (logical == 0) {
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = 0;
    return;
  }
  RbaMap::Translate(*this, dwBlockMap, logical, phys, kFile);
}

u32 BBMgrRBALGE14::NumBlocksProgGet() { return m_usUserBlkEnd + 1; }

u32 BBMgrRBALGE14::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgrRBALGE14::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                ImagePageInfo& impi) {
  RbaMap::TablePageData(*this, blk, page, mode, data, impi, m_MapLogBlk_1, m_MapLogBlk_1,
                        m_MapPage_p, m_PBankpage.get());
}

int BBMgrRBALGE14::BadBlocksReadNotify() {
  // A bad block 0 is reported once, by MapBlocks.
  int result = BadBlocksCheck(false);
  if (result == 0) {
    result = MapBlocks();
    BMPBufferGenerate();
  }
  return result;
}

int BBMgrRBALGE14::MapBlocks() {
  dbgprintf("MapBlocks()\n");
  int none_left = 0;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u32* map = dwBlockMap[s].get();
    if (map == nullptr) continue;
    none_left |= RbaMap::TopDownMap(*this, s, m_stBadBlkInfo[s], map, kSignature, m_usRBAStart,
                                    m_usRBAStart);
    map[0] = 0;
  }
  return none_left;
}

void BBMgrRBALGE14::BMPBufferGenerate() {
  dbgprintf("BBMgrRBA4LGE::BMPBufferGenerate()\n");
  const u32 units = m_mainarea_sz_bytes / RbaMap::kSectorBytes;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u8* page = m_MapPage_p[s].get();
    if (page == nullptr) continue;
    // The table is built in one piece at the page start, then each 512-byte
    // part moves to its unit, the last first: no part is overwritten before
    // it has moved, as every unit lies at or above its part.
    RbaMap::WordPage(*this, page, m_stBadBlkInfo[s], s, m_usRBAStart, false);
    for (u32 u = units; u-- > 1;)
      std::memmove(page + (size_t)RbaMap::kUnitBytes * u, page + (size_t)RbaMap::kSectorBytes * u,
                   RbaMap::kSectorBytes);
    UnitCodes(page);
  }
}

void BBMgrRBALGE14::UnitCodes(u8* page) {
  const u32 units = m_mainarea_sz_bytes / RbaMap::kSectorBytes;
  for (u32 u = 0; u < units; ++u) {
    u8* unit = page + (size_t)RbaMap::kUnitBytes * u;
    std::memset(unit + RbaMap::kSectorBytes, 0xFF, RbaMap::kSectorSpare);
    Calculate_ECC(unit, unit + RbaMap::kSectorBytes);
  }
}

void BBMgrRBALGE14::Calculate_ECC(const u8* data, u8* spare) { ecc::Rbalge14Code(data, spare); }
