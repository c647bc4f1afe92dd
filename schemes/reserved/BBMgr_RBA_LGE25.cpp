#include "schemes/reserved/BBMgr_RBA_LGE25.h"

#include <cstring>

#include "ecc/bch.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

using reserved::RbaMap;

namespace {
const char* const kFile = reserved::kRbaLge25File;
const u32 kSignature = 0x8192A5A7;
}  // namespace

BadBlockMgr* BBMgrRBALGE25::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgrRBALGE25>(p);
}

BBMgrRBALGE25::~BBMgrRBALGE25() {
  m_MapPage_p.Free();
  dwBlockMap.Free();
  m_PBankpage.Free();
  dbgprintf("BBMgrRBALGE25: dtor");
}

void BBMgrRBALGE25::Initialize() { LayoutInitialize(1976, 1984, kFile); }

void BBMgrRBALGE25::LayoutInitialize(u32 user_end, u32 rba_start, const char* file) {
  m_usUBAStart = 0;
  m_MapLogBlk_1 = m_usUserBlkEnd = user_end;
  m_MapLogBlk_2 = user_end + 1;
  m_usRBAStart = rba_start;
  const s64 size = (s64)m_dev_blocks - rba_start;
  m_usRBASize = size > 0 ? (u32)size : 0;
  if (!RbaMap::Prepare(*this, {m_usUBAStart, m_usRBAStart, size, true, true, 0x00}, dwBlockMap,
                       m_MapPage_p, file))
    return;
  u8* filler = m_PBankpage.Alloc(m_flashapi_p, m_pagebuf_sz_bytes, RbaMap::kAllocRefused,
                                 __LINE__, file, 0x00);
  if (filler == nullptr) return;
  std::memset(filler + m_mainarea_sz_bytes, 0xFF, m_pagebuf_sz_bytes - m_mainarea_sz_bytes);
  SetSpareAreaValues(filler, filler + m_mainarea_sz_bytes);

  // The table area and the reserve take no image data; then only the two
  // table copies come back.
  RbaMap::ProgramMapApply(*this, m_usUserBlkEnd, m_dev_blocks - m_usUserBlkEnd, false);
  m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, m_MapLogBlk_1, true);
  dbgprintf("%d devices set enabled for BBT program\n", (int)m_MapLogBlk_1);
  m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, m_MapLogBlk_2, true);
  dbgprintf("%d devices set enabled for BBT duplicate program\n", (int)m_MapLogBlk_2);
  m_flashapi_p->BlockFlagsApply();
}

void BBMgrRBALGE25::BlockNumTranslate(u32 logical, u32 phys[4]) {
  RbaMap::Translate(*this, dwBlockMap, logical, phys, kFile);
}

u32 BBMgrRBALGE25::NumBlocksProgGet() { return m_usUserBlkEnd + 2; }

u32 BBMgrRBALGE25::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgrRBALGE25::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                ImagePageInfo& impi) {
  RbaMap::TablePageData(*this, blk, page, mode, data, impi, m_MapLogBlk_1, m_MapLogBlk_2,
                        m_MapPage_p, m_PBankpage.get());
}

int BBMgrRBALGE25::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result == 0) {
    MapBlocks();
    BMPBufferGenerate();
  }
  return result;
}

void BBMgrRBALGE25::MapBlocks() {
  dbgprintf("MapBlocks()\n");
  dbgprintf("m_usRBAStart#%d\n", (int)m_usRBAStart);
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u32* map = dwBlockMap[s].get();
    if (map == nullptr) continue;
    // A second report of a bad block 0, after the base's.
    RbaMap::TopDownMap(*this, s, m_stBadBlkInfo[s], map, kSignature, m_MapLogBlk_1,
                       m_usRBAStart);
    u32 copy1 = 0, copy2 = 0;
    if (!RbaMap::CopiesFind(*this, s, m_MapLogBlk_1, m_usRBAStart - 1, copy1, copy2)) {
      Raise(553, __LINE__, kFile, ".");
      return;
    }
    map[m_MapLogBlk_1] = copy1;
    dbgprintf("%d ==> %d\n", (int)m_MapLogBlk_1, (int)copy1);
    map[m_MapLogBlk_2] = copy2;
    dbgprintf("%d ==> %d\n", (int)m_MapLogBlk_2, (int)copy2);
  }
  dbgprintf("fill a dwBlockMap End\n");
}

void BBMgrRBALGE25::BMPBufferGenerate() {
  dbgprintf("BBMgrRBA4LGE::BMPBufferGenerate()\n");
  dbgprintf("BBMgrRBA4LGE::Make BadBlock Table Data\n");
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u8* page = m_MapPage_p[s].get();
    if (page == nullptr) continue;
    RbaMap::WordPage(*this, page, m_stBadBlkInfo[s], s, m_usRBAStart, true);
    SetSpareAreaValues(page, page + m_mainarea_sz_bytes);
  }
}

void BBMgrRBALGE25::SetSpareAreaValues(u8* page, u8* spare) {
  RbaMap::SectorCodes(page, m_mainarea_sz_bytes, spare, [](const u8* message, u8* parity) {
    nand_calculate_ecc_BRCM_bch(message, parity, 14, 4224, 4168, 4, RbaMap::kMessageBytes,
                                RbaMap::kParityBytes);
  });
}

bool BBMgrRBALGE25::nand_calculate_ecc_BRCM_bch(const u8* data, u8* out, int /*m*/, int n, int k,
                                                int /*t*/, int len, int ecc_bytes) {
  return ecc::BchSerialCodeD(data, out, n, k, len, ecc_bytes);
}
