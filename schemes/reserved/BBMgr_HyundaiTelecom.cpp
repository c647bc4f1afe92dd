#include "schemes/reserved/BBMgr_HyundaiTelecom.h"

#include <cstdio>
#include <cstring>

#include "ecc/hamming.h"
#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"
#include "schemes/reserved/RbaMap.h"

using reserved::RbaMap;

namespace {
const char* const kFile = reserved::kHyundaiFile;
const u16 kSignature = 0x817E;
const u32 kReservePer1024 = 20;
const u32 kHeaderBytes = 4;
const u32 kCodeAt = 6;  // spare byte of the code
}  // namespace

BadBlockMgr* BBMgrHYUNDAI::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgrHYUNDAI>(p);
}

BBMgrHYUNDAI::~BBMgrHYUNDAI() {
  m_MapPage_p.Free();
  dwBlockMap.Free();
  dbgprintf("BBMgrHYUNDAI: dtor");
}

void BBMgrHYUNDAI::Initialize() {
  // On any other size the table blocks would be user blocks; the page
  // layout is that of 2048 + 64 bytes.
  const bool sized = m_dev_blocks == 1024 || m_dev_blocks == 2048 || m_dev_blocks == 4096;
  if (!sized || m_mainarea_sz_bytes != 2048 || m_spare_sz_bytes != 64) {
    Raise(552, __LINE__, kFile,
          "HYUNDAI layout needs 1024, 2048 or 4096 blocks of 2048 + 64 bytes");
    return;
  }
  m_usRBASize = m_dev_blocks / 1024 * kReservePer1024;
  m_usRBAStart = m_dev_blocks - m_usRBASize - 2;
  m_usUBAStart = 0;
  m_usUserBlkEnd = m_usRBAStart;
  m_MapLogBlk_1 = m_dev_blocks - 2;
  m_MapLogBlk_2 = m_dev_blocks - 1;
  dbgprintf("%d , %d \n", (int)m_MapLogBlk_1, (int)m_MapLogBlk_2);
  if (!RbaMap::Prepare(*this, {m_usUBAStart, m_usRBAStart, m_usRBASize, true, false, 0xFF},
                       dwBlockMap, m_MapPage_p, kFile))
    return;

  for (u32 b : {m_MapLogBlk_1, m_MapLogBlk_2}) {
    m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, b, true);
    dbgprintf("%d devices set enabled for BBT program\n", (int)b);
  }
  m_flashapi_p->BlockFlagsApply();
  RbaMap::ProgramMapApply(*this, m_usRBAStart, m_usRBASize, false);
}

void BBMgrHYUNDAI::BlockNumTranslate(u32 logical, u32 phys[4]) {
  RbaMap::Translate(*this, dwBlockMap, logical, phys, kFile);
}

u32 BBMgrHYUNDAI::NumBlocksProgGet() { return m_dev_blocks; }

u32 BBMgrHYUNDAI::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgrHYUNDAI::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                               ImagePageInfo& impi) {
  RbaMap::TablePageData(*this, blk, page, mode, data, impi, m_MapLogBlk_1, m_MapLogBlk_2,
                        m_MapPage_p, nullptr);
}

int BBMgrHYUNDAI::BadBlocksReadNotify() {
  int result = BadBlockMgr::BadBlocksReadNotify();
  if (result == 0) {
    result = MapBlocks();
    BMPBufferGenerate();
  }
  return result;
}

int BBMgrHYUNDAI::MapBlocks() {
  int none_left = 0;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u32* map = dwBlockMap[s].get();
    if (map == nullptr) continue;
    reserved::HyundaiBadBlkInfo& info = m_stBadBlkInfo[s];
    info.dwSignature = kSignature;
    const reserved::RbaChoice c =
        RbaMap::Relocate(*this, s, m_dev_blocks - 3, m_usRBAStart, m_usRBAStart, map);
    info.dwBadBlkCnt = (u16)(c.given + c.passed);
    dbgprintf("dwBadBlkCnt : %4X \n", (unsigned)info.dwBadBlkCnt);
    dbgprintf("m_stBadBlkInfo[skt].dwBadBlkCnt : %4X (%4X)\n", (unsigned)info.dwBadBlkCnt,
              (unsigned)s);

    // The table blocks stay at their own numbers; a bad one fails the socket.
    const u32 dev_blk = m_dev_blocks - 2;
    dbgprintf("dwDeviceBlk : %d\n", (int)dev_blk);
    for (u32 t = 0; t < 2; ++t) {
      if (RbaMap::Listed(*this, s, dev_blk + t)) {
        char text[96];
        std::snprintf(text, sizeof text,
                      "Not enough blocks for bad block table area %d on DUT%d \n",
                      (int)(dev_blk + t), (int)SocketNumChange(s + 1));
        none_left |= RbaMap::SocketRefuse(*this, s, text);
      }
      map[m_MapLogBlk_1 + t] = dev_blk + t;
    }
  }
  RbaMap::MapTrace(*this, dwBlockMap);
  return none_left;
}

void BBMgrHYUNDAI::BMPBufferGenerate() {
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u8* page = m_MapPage_p[s].get();
    if (page == nullptr) continue;
    std::memset(page, 0xFF, m_pagebuf_sz_bytes);
    st_be16(page, m_stBadBlkInfo[s].dwSignature);
    st_le16(page + 2, m_stBadBlkInfo[s].dwBadBlkCnt);
    RbaMap::PairsWrite(page + kHeaderBytes, m_mainarea_sz_bytes - kHeaderBytes, *this, s,
                       m_MapLogBlk_1, RbaMap::PAIR_LE16, 0xFF);
    Calculate_ECC(page, page + m_mainarea_sz_bytes + kCodeAt);
    RbaMap::Dump("=========== Bad Block Information Page View ===================\n", page, 160);
    RbaMap::Dump("=========== Bad Block Information Spare View ===================\n",
                 page + m_mainarea_sz_bytes, m_spare_sz_bytes);
  }
}

void BBMgrHYUNDAI::Calculate_ECC(const u8* data, u8* out) { ecc::StdCode512(data, out, true); }
