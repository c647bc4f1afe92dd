#include "schemes/reserved/FfxBlockMapPage.h"

#include <cstdio>
#include <cstring>

#include "frame/LM_Phapi.h"
#include "platform/FlashProgAPI.h"
#include "platform/endian.h"

namespace reserved {

namespace {
const u8 kSignature[8] = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
}  // namespace

u32 FfxBlockMapPage::BlockSizeCode(u32 block_bytes) {
  for (u32 log2 = 15; log2 <= 21; ++log2)
    if (block_bytes == (1u << log2)) return log2;
  return block_bytes;
}

bool FfxBlockMapPage::LayoutCheck(BadBlockMgr& m, const FfxLayout& l, const char* file) {
  const u64 rba_end = (u64)l.rba_start + l.rba_blocks;
  const char* text = nullptr;
  if (m.m_img_blocks > m.m_dev_blocks)
    text = "Image blks exceed device blks";
  else if (l.uba_start >= m.m_dev_blocks)
    text = "UBA area exceeds device size.";
  else if (rba_end > m.m_dev_blocks)
    text = "RBA area exceeds device size.";
  else if (l.rba_start <= l.uba_start && l.uba_start <= rba_end)
    text = "UBA start block is in RBA area.";
  // The pair search needs three blocks, the table one entry per RBA block,
  // and the map blocks' logical numbers lie inside the image.
  else if (l.rba_blocks < 3)
    text = "Too few blocks for the reserved block area";
  else if (m.m_mainarea_sz_bytes < kHeaderBytes ||
           l.rba_blocks > TableEntries(m.m_mainarea_sz_bytes))
    text = "Reserved block area too large for the block map page";
  else if (m.m_img_blocks < (u64)l.rba_blocks + l.uba_start)
    text = "Image blks too few for the RBA area";
  if (text == nullptr) return true;
  m.m_flashapi_p->ErrorRaise(553, __LINE__, file, text);
  return false;
}

void FfxBlockMapPage::Write(u8* page, u32 page_bytes, u32 main_bytes, const FfxPageFields& f,
                            bool copy1, const u32* table, u32 entries, bool wide) {
  std::memset(page, 0xFF, page_bytes);
  if (main_bytes > page_bytes || main_bytes < kHeaderBytes) return;
  std::memcpy(page, kSignature, sizeof kSignature);
  st_le32(page + 8, f.outside);
  st_le16(page + 12, f.size_code);
  st_le16(page + 14, copy1 ? 0xFFFF : 0x0000);
  st_le32(page + 16, f.outside);
  st_le16(page + 20, f.size_code);
  st_le16(page + 22, main_bytes <= 512 ? 0x0200 : 0x0800);
  st_le16(page + 26, f.reserved);
  st_le16(page + 28, f.reserved);
  const u32 room = TableEntries(main_bytes);
  if (entries > room) entries = room;
  for (u32 k = 0; k < entries; ++k) st_le32(page + kHeaderBytes + 4 * k, table[k]);
  if (!wide) return;
  for (u32 i = 0; i + 1 < main_bytes; i += 2) {
    const u8 low = page[i];
    page[i] = page[i + 1];
    page[i + 1] = low;
  }
}

int FfxBlockMapPage::Refuse(BadBlockMgr& m, u32 s, const char* text) {
  m.m_flashapi_p->EventLogPost(text);
  return m.m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) == 0 ? 1 : 0;
}

int FfxBlockMapPage::RefuseNoPair(BadBlockMgr& m, u32 s) {
  char text[80];
  std::snprintf(text, sizeof text, "No free block pair for the block map on DUT%d \n", (int)(s + 1));
  return Refuse(m, s, text);
}

int FfxBlockMapPage::CountCheck(BadBlockMgr& m, u32 s, u32 c, u32 n, u32 rba_blocks,
                                bool& refused) {
  int none_left = 0;
  char text[80];
  refused = false;
  if (c > n || c + 2 > rba_blocks) {
    std::snprintf(text, sizeof text, "Reserved block array too small, need:%d blocks on DUT%d \n",
                  (int)c, (int)(s + 1));
    none_left |= Refuse(m, s, text);
    refused = true;
  }
  if (c + 2 > TableEntries(m.m_mainarea_sz_bytes)) {
    std::snprintf(text, sizeof text, "Map table is too small for %d blocks on DUT%d \n", (int)c,
                  (int)(s + 1));
    none_left |= Refuse(m, s, text);
    refused = true;
  }
  return none_left;
}

void FfxBlockMapPage::Translate(BadBlockMgr& m, const FfxLayout& l, const u32 bmp_phy[4],
                                u32 logical, u32 phys[4]) {
  if (logical == l.bmp_log || logical == l.bmp_log + 1) {
    for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) phys[s] = bmp_phy[s] + (logical - l.bmp_log);
    return;
  }
  u32 p = logical + l.uba_start;
  if (l.uba_start <= l.rba_start && l.rba_start <= p) p += l.rba_blocks;
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    phys[s] = p;
    const BadBlockMgr::BB_LIST_ENTRY* list = m.m_bad_list_p[s];
    if (list == nullptr) continue;
    for (u32 i = 0; i < m.m_num_listed[s]; ++i) {
      if (list[i].blk == p) {
        phys[s] = list[i].aux;
        break;
      }
    }
  }
}

void FfxBlockMapPage::PageData(BadBlockMgr& m, u32 bmp_log, u8* const pages[4][2], u8* ff_page,
                               u32 blk, u32 page, BadBlockMgr::DATA_MODE_E& mode, u8* data[4],
                               ImagePageInfo& impi, const char* file) {
  if (blk < bmp_log) {
    m.BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
    return;
  }
  if (page != 0) {
    mode = BadBlockMgr::DATA_MODE_SAME_FOR_ALL;
    for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) data[s] = ff_page;
    return;
  }
  const u32 copy = blk - bmp_log;
  if (copy >= 2) {
    ExcErrorMsg(32, __LINE__, file, "assert failed: bmp_copy<2 && bmp_copy>=0");
    return;
  }
  mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) data[s] = pages[s][copy];
}

}  // namespace reserved
