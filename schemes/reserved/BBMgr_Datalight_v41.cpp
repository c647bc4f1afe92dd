#include "schemes/reserved/BBMgr_Datalight_v41.h"

#include <cstdio>

#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace {
const u32 kSector = 512;
const u32 kCodeBytes = 3;
}  // namespace

BBMgrDatalight_v41::BBMgrDatalight_v41(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
                                       u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz,
                                       FlashProgAPI* flashapi_p, u8 dev_width,
                                       u32 die_avail_start, u32 die_data_start,
                                       u32 die_avail_end, u32 die_data_end, u32 dev_avail_size,
                                       u32 bbmark_offset)
    : BBMgrDatalight_v3(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz,
                        spare_sz, flashapi_p, dev_width, die_avail_start, die_data_start,
                        die_avail_end, die_data_end, dev_avail_size, bbmark_offset) {
  dbgprintf("BBMgrDatalight_v41 construct\n");
  m_HwECC = 0;
  m_HeaderECC = 1;
}

BadBlockMgr* BBMgrDatalight_v41::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgrDatalight_v41>(p);
}

BBMgrDatalight_v41::~BBMgrDatalight_v41() { dbgprintf("BBMgrDatalight_v41 Destruct()\n"); }

void BBMgrDatalight_v41::Initialize() {
  dbgprintf("BBMgrDatalight_v41 Initialize()\n");
  BBMgrDatalight_v3::Initialize();
  m_ECC1StoreFrom = 12;
  m_ECC2StoreFrom = 8;
  const u32 spare = m_spare_sz_bytes;
  u32 v = 0;
  // A copy that would end past the spare area is dropped silently.
  if (m_flashapi_p->SpecialFeatureGet("ECC1 store from", &v) && spare >= kCodeBytes &&
      v <= spare - kCodeBytes)
    m_ECC1StoreFrom = (u16)v;
  if (m_flashapi_p->SpecialFeatureGet("ECC2 store from", &v) && spare >= kCodeBytes &&
      v <= spare - kCodeBytes)
    m_ECC2StoreFrom = (u16)v;
  m_BlockStatusPos = (u16)(m_ECC2StoreFrom - 1);
  if (m_flashapi_p->SpecialFeatureGet("Hardware ECC", &v) && v == 1) {
    m_HwECC = 1;
    m_BlockStatusPos = 3;
  }
  if (m_flashapi_p->SpecialFeatureGet("Block Status Position", &v)) m_BlockStatusPos = (u16)v;

  char line[96];
  if (m_HwECC == 1)
    std::snprintf(line, sizeof line, "HW ECC will be used for the header.");
  else
    std::snprintf(line, sizeof line,
                  "Two copies of ECC result stored from #%d and #%d of spare area, 0 based.",
                  (int)m_ECC1StoreFrom, (int)m_ECC2StoreFrom);
  LogPost(line);
  if (m_BlockStatusPos < spare) {
    std::snprintf(line, sizeof line,
                  "Block Status is stored at #%dth byte of spare area, 0 based. will be updated",
                  (int)m_BlockStatusPos);
    LogPost(line);
  }
  if (m_flashapi_p->SpecialFeatureGet("FlashFX: Header ECC", &v) && v == 0) m_HeaderECC = 0;
}

void BBMgrDatalight_v41::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                     ImagePageInfo& impi) {
  BBMgrDatalight_v3::PageDataGet(blk, page, mode, data, impi);
  if (blk < m_BmpLogBlk || page != 0 || m_HeaderECC != 1) return;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if (data[s] != nullptr) HeaderSpare(data[s]);
}

void BBMgrDatalight_v41::HeaderSpare(u8* page) {
  const u32 main = m_mainarea_sz_bytes, spare = m_spare_sz_bytes;
  if (m_BlockStatusPos < spare) page[main + m_BlockStatusPos] = 0x0F;
  if (m_HwECC != 0) return;
  // The codes go in target order, between two pair exchanges of the buffer.
  BBMgr_SwapEndian(page, 0, nullptr, 0);
  const u32 distance = m_ECC1StoreFrom > m_ECC2StoreFrom ? m_ECC1StoreFrom - m_ECC2StoreFrom
                                                         : m_ECC2StoreFrom - m_ECC1StoreFrom;
  for (u32 k = 0; kCodeBytes * k + kCodeBytes <= distance && kSector * (k + 1) <= main; ++k) {
    const u32 c = DclEccGenerate(page + (size_t)kSector * k, kSector);
    const u8 code[kCodeBytes] = {(u8)(c >> 14), (u8)(c >> 6), (u8)(c * 4 + 3)};
    for (u32 from : {(u32)m_ECC1StoreFrom, (u32)m_ECC2StoreFrom}) {
      const u32 at = from + kCodeBytes * k;
      if (at + kCodeBytes > spare) continue;
      for (u32 i = 0; i < kCodeBytes; ++i) page[main + at + i] = code[i];
    }
  }
  BBMgr_SwapEndian(page, 0, nullptr, 0);
}

int BBMgrDatalight_v41::BadBlocksReadNotify() { return BBMgrDatalight_v3::BadBlocksReadNotify(); }
