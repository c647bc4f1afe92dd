#include "schemes/reserved/BBMgr_Datalight_v33_BCM5892.h"

#include <cstdio>
#include <cstring>

#include "ecc/hamming.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

using reserved::FfxBbmHeader;

namespace {
const char* const kFile = reserved::kDatalightV33Bcm5892File;
// The spare tag: at spare 1 on 2048-byte pages, at spare 0 on 512-byte ones.
const u8 kTag[5] = {0x0F, 0x42, 0x64, 0xD9, 0x12};
const u8 kTag512[5] = {0x42, 0x64, 0xD9, 0x12, 0x0F};
}  // namespace

BBMgrDatalight_v33_BCM5892::BBMgrDatalight_v33_BCM5892(
    u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max, u32 mainarea_sz,
    u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width, u32 die_avail_start,
    u32 die_data_start, u32 die_avail_end, u32 die_data_end, u32 dev_avail_size,
    u32 bbmark_offset)
    : BBMgrDatalight_v33(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz,
                         spare_sz, flashapi_p, dev_width, die_avail_start, die_data_start,
                         die_avail_end, die_data_end, dev_avail_size, bbmark_offset) {
  dbgprintf("BBMgrDatalight_v33_BCM5892 construct\n");
}

BadBlockMgr* BBMgrDatalight_v33_BCM5892::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgrDatalight_v33_BCM5892>(p);
}

BBMgrDatalight_v33_BCM5892::~BBMgrDatalight_v33_BCM5892() {
  dbgprintf("BBMgrDatalight_v33_BCM5892 Destruct()\n");
}

void BBMgrDatalight_v33_BCM5892::Initialize() {
  dbgprintf("BBMgrDatalight_v33_BCM5892 Initialize()\n");
  BBMgrDatalight_v33::Initialize();
  // Only these page sizes have a tag.
  if (m_mainarea_sz_bytes != 512 && m_mainarea_sz_bytes != 2048) {
    Raise(553, __LINE__, kFile, "Page size note supported yet!\n");
    return;
  }
  m_ECCStoreFrom_Byte = m_mainarea_sz_bytes == 512 ? 8 : 32;
  // The sector codes and the tag's two code bytes must fit the spare.
  const s64 limit = (s64)m_spare_sz_bytes - 3 * (s64)(m_mainarea_sz_bytes / 512);
  u32 v = 0;
  char line[96];
  if (m_flashapi_p->SpecialFeatureGet("ECC store from", &v)) {
    if ((s64)v <= limit - 2) {
      m_ECCStoreFrom_Byte = (u16)v;
    } else {
      std::snprintf(line, sizeof line,
                    "WARNNING! The value %d of [ECC store from] is invalid, max #%d allowed\n",
                    (int)v, (int)(limit - 2));
      LogPost(line);
    }
  }
  std::snprintf(line, sizeof line, "ECC result store from #%d byte of spare area, 0 based.\n",
                (int)m_ECCStoreFrom_Byte);
  LogPost(line);
}

void BBMgrDatalight_v33_BCM5892::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                             ImagePageInfo& impi) {
  BBMgrDatalight_v33::PageDataGet(blk, page, mode, data, impi);
  if (!FfxBbmHeader::HeaderPage(*this, Members(), HeaderBlock(), blk, page)) return;
  const u32 main = m_mainarea_sz_bytes, spare_bytes = m_spare_sz_bytes;
  const bool small = main == 512;
  const u32 tag_len = small ? 8 : 32;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u8* p = data[s];
    if (p == nullptr) continue;
    BBMgr_SwapEndian(p, 0, nullptr, 0);
    u8* spare = p + main;
    const u32 tag_at = small ? 0 : 1;
    for (u32 i = 0; i < 5 && tag_at + i < spare_bytes; ++i)
      spare[tag_at + i] = small ? kTag512[i] : kTag[i];
    FfxBbmHeader::SectorCodes(p, main, spare_bytes, m_ECCStoreFrom_Byte);
    // The tag's code: over the first tag_len spare bytes, then 0xFF.
    u8 block[512];
    std::memset(block, 0xFF, sizeof block);
    std::memcpy(block, spare, tag_len < spare_bytes ? tag_len : spare_bytes);
    const u32 c = ~ecc::SplitCode(block, sizeof block);
    const u8 t1 = (u8)(c >> 8), t2 = (u8)(c >> 16);
    const u64 at = (u64)m_ECCStoreFrom_Byte + 3 * (main / 512);
    if (at < spare_bytes) spare[at] = (u8)c;
    if (at + 1 < spare_bytes) spare[at + 1] = (u8)((t1 >> 4) + (u8)(t2 << 4));
    BBMgr_SwapEndian(p, 0, nullptr, 0);
  }
}

int BBMgrDatalight_v33_BCM5892::BadBlocksReadNotify() {
  return BBMgrDatalight_v33::BadBlocksReadNotify();
}
