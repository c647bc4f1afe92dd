#include "schemes/reserved/RbaMap.h"

#include <cstdio>
#include <cstring>

#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"

namespace reserved {

const char* const RbaMap::kAllocRefused = "Allocation of RBA buffers Failed.";

namespace {

void RaiseIn(BadBlockMgr& m, u32 code, u16 line, const char* file, const char* text) {
  m.m_flashapi_p->ErrorRaise(code, line, file, text);
}

int Shown(u32 s) { return (int)BadBlockMgr::SocketNumChange(s + 1); }

}  // namespace

// ---------------------------------------------------------------- Initialize

bool RbaMap::Prepare(BadBlockMgr& m, const RbaPrepare& p, bbm::HostArraySet<u32>& maps,
                     bbm::HostArraySet<u8>& pages, const char* file) {
  FlashProgAPI* api = m.m_flashapi_p;
  char text[96];
  if (p.size_in_line)
    std::snprintf(text, sizeof text, "Device Total Blocks=%d, Reserved Area Blocks = %d",
                  (int)m.m_dev_blocks, (int)p.rba_size);
  else
    std::snprintf(text, sizeof text, "Device Total Blocks=%d, Reserved Area Blocks",
                  (int)m.m_dev_blocks);
  api->EventLogPost(text);
  std::snprintf(text, sizeof text, "User Block Start=%d", (int)p.uba_start);
  api->EventLogPost(text);

  if (!LayoutCheck(m, p.uba_start, p.rba_start, p.rba_size, true, file)) return false;
  if (p.sector_codes && !SectorSpareCheck(m, file)) return false;

  // Every socket that keeps more bad blocks than the reserve (or its map
  // page) can take is failed by the base's check.
  if (m.m_blk_bad_max > p.rba_size) m.m_blk_bad_max = (u32)p.rba_size;
  if (p.sector_codes) {
    const u32 room = (m.m_mainarea_sz_bytes - kHeaderBytes) / kPairBytes;
    if (m.m_blk_bad_max > room) m.m_blk_bad_max = room;
  }
  m.BadBlockMgr::Initialize();

  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    if (maps[s].Alloc(api, m.m_dev_blocks, kAllocRefused, __LINE__, file, 0xFF) == nullptr)
      return false;
    if (pages[s].Alloc(api, m.m_pagebuf_sz_bytes, kAllocRefused, __LINE__, file, p.page_fill) ==
        nullptr)
      return false;
  }
  return true;
}

bool RbaMap::LayoutCheck(BadBlockMgr& m, u32 uba_start, u32 rba_start, s64 rba_size,
                         bool empty_refused, const char* file) {
  const s64 dev = m.m_dev_blocks;
  const s64 rba_end = (s64)rba_start + rba_size;
  const char* text = nullptr;
  if (m.m_img_blocks > m.m_dev_blocks)
    text = "Image blks exceed device blks";
  else if (uba_start >= dev)
    text = "UBA area exceeds device size.";
  else if (rba_end > dev || rba_size < 0 || (empty_refused && rba_size == 0))
    text = "RBA area exceeds device size.";
  else if (uba_start >= rba_start && rba_end >= uba_start)
    text = "UBA start block is in RBA area.";
  if (text == nullptr) return true;
  RaiseIn(m, 553, __LINE__, file, text);
  return false;
}

bool RbaMap::SectorSpareCheck(BadBlockMgr& m, const char* file) {
  const u32 main = m.m_mainarea_sz_bytes;
  // A partial sector would be read past the main area, and the codes of
  // the later sectors written past the page buffer.
  if (main != 0 && main % kSectorBytes == 0 &&
      (u64)(main / kSectorBytes) * kSectorSpare <= m.m_spare_sz_bytes)
    return true;
  RaiseIn(m, 553, __LINE__, file, "Spare area too small for the map page ECC");
  return false;
}

void RbaMap::ProgramMapApply(BadBlockMgr& m, u32 first, u32 count, bool on) {
  bbm::ProgramMapSet(m.m_flashapi_p, m.m_dev_blocks, first, count, on);
  m.m_flashapi_p->BlockFlagsApply();
}

// ---------------------------------------------------------------- power-up

bool RbaMap::Listed(const BadBlockMgr& m, u32 s, u64 blk) {
  const BadBlockMgr::BB_LIST_ENTRY* list = m.m_bad_list_p[s];
  if (list == nullptr) return false;
  for (u32 i = 0; i < m.m_num_listed[s]; ++i)
    if (list[i].blk == blk) return true;
  return false;
}

u32 RbaMap::CountBelow(const BadBlockMgr& m, u32 s, u32 limit) {
  u32 k = 0;
  for (u32 i = 0; i < m.m_num_listed[s]; ++i)
    if (m.m_bad_list_p[s][i].blk < limit) ++k;
  return k;
}

RbaChoice RbaMap::Choose(BadBlockMgr& m, u32 s, u32 top, u32 floor, u32 limit) {
  BadBlockMgr::BB_LIST_ENTRY* list = m.m_bad_list_p[s];
  const u32 n = list != nullptr ? m.m_num_listed[s] : 0;
  RbaChoice c = {0, 0, top};
  for (u32 j = 0; j < n; ++j) list[j].aux = 0;
  // Signed, so that a floor of 0 cannot wrap the candidate to the top.
  s64 cand = top;
  u32 j = 0;
  while (cand >= floor && j < n) {
    if (list[j].blk >= limit) {
      ++j;
      continue;
    }
    while (cand >= floor && Listed(m, s, (u64)cand)) {
      --cand;
      ++c.passed;
    }
    // The lowered limit keeps a good candidate for every remaining socket;
    // the bound only keeps the walk inside the reserve.
    if (cand < floor) break;
    list[j].aux = (u32)cand;
    dbgprintf("Skt#%d: fill a Replace Block of Invalid Block:: InvalidBlock#%d, "
              "RelocatedBlock#%d\n",
              (int)s, (int)list[j].blk, (int)cand);
    ++c.given;
    ++j;
    --cand;
  }
  c.next = (u32)cand;
  return c;
}

void RbaMap::MapFill(const BadBlockMgr& m, u32 s, u32* map) {
  for (u32 l = 0; l < m.m_dev_blocks; ++l) map[l] = l;
  for (u32 i = 0; i < m.m_num_listed[s]; ++i) {
    const BadBlockMgr::BB_LIST_ENTRY& e = m.m_bad_list_p[s][i];
    if (e.aux == 0 || e.blk >= m.m_dev_blocks) continue;
    map[e.blk] = e.aux;
    dbgprintf("Skt#%d: Reserved alloc Blk#%d to Blk#%d\n", (int)s, (int)e.blk, (int)e.aux);
  }
}

RbaChoice RbaMap::Relocate(BadBlockMgr& m, u32 s, u32 top, u32 floor, u32 limit, u32* map) {
  const RbaChoice c = Choose(m, s, top, floor, limit);
  MapFill(m, s, map);
  return c;
}

int RbaMap::TopDownMap(BadBlockMgr& m, u32 s, RbaBadBlkInfo& info, u32* map, u32 signature,
                       u32 count_limit, u32 rba_start) {
  dbgprintf("BadBlockNum[%d] = %d\n", (int)s, (int)m.m_num_listed[s]);
  info.dwSignature = signature;
  const int none_left = Block0Check(m, s);
  info.dwBadBlkCnt = CountBelow(m, s, count_limit);
  const RbaChoice c = Relocate(m, s, m.m_dev_blocks - 1, rba_start, rba_start, map);
  info.dwBadBlkCnt += c.passed;
  info.dwReDirectBlkIdx = c.next;
  dbgprintf("m_stBadBlkInfo[skt].dwBadBlkCnt : %4X (%4X)\n", (unsigned)info.dwBadBlkCnt,
            (unsigned)s);
  dbgprintf("m_stBadBlkInfo[skt].dwReDirectBlkIdx : %4X (%4X)\n",
            (unsigned)info.dwReDirectBlkIdx, (unsigned)s);
  return none_left;
}

int RbaMap::Block0Check(BadBlockMgr& m, u32 s) {
  if (!Listed(m, s, 0)) return 0;
  char text[64];
  std::snprintf(text, sizeof text, "0 block is bad block on DUT%d \n", Shown(s));
  return SocketRefuse(m, s, text);
}

bool RbaMap::CopiesFind(const BadBlockMgr& m, u32 s, u32 first, u32 top, u32& copy1,
                        u32& copy2) {
  u32 b = first;
  while (b < top && Listed(m, s, b)) ++b;
  if (b >= top) return false;
  copy1 = b;
  b = top;
  while (b > copy1 && Listed(m, s, b)) --b;
  if (b == copy1) return false;
  copy2 = b;
  return true;
}

int RbaMap::SocketRefuse(BadBlockMgr& m, u32 s, const char* text) {
  m.m_flashapi_p->EventLogPost(text);
  return m.m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) == 0 ? 1 : 0;
}

void RbaMap::MapTrace(const BadBlockMgr& m, const bbm::HostArraySet<u32>& maps) {
  dbgprintf("============Bad Block ReAlocate Debug Log============\n");
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    const u32* map = maps[s].get();
    if (map == nullptr) continue;
    dbgprintf("SOCKET = %d\n", (int)s);
    for (u32 l = 0; l < m.m_dev_blocks; ++l)
      if (map[l] != l) dbgprintf("Log Block#%d\t Phy Block#%d\n", (int)l, (int)map[l]);
  }
}

// ---------------------------------------------------------------- the map page

u32 RbaMap::PairsWrite(u8* dst, u32 room, const BadBlockMgr& m, u32 s, u32 limit, PairForm form,
                       u8 fill) {
  const u32 pair = form == PAIR_LE16 ? 4 : kPairBytes;
  const u32 n = m.m_num_listed[s];
  const u32 span = (u64)n * pair <= room ? n * pair : room - room % pair;
  u32 at = 0;
  for (u32 i = 0; i < n && at < span; ++i) {
    const BadBlockMgr::BB_LIST_ENTRY& e = m.m_bad_list_p[s][i];
    if (e.blk >= limit) continue;
    switch (form) {
      case PAIR_BE32:
        st_be32(dst + at, e.blk);
        st_be32(dst + at + 4, e.aux);
        break;
      case PAIR_LE32:
        st_le32(dst + at, e.blk);
        st_le32(dst + at + 4, e.aux);
        break;
      case PAIR_LE16:
        st_le16(dst + at, (u16)e.blk);
        st_le16(dst + at + 2, (u16)e.aux);
        break;
    }
    at += pair;
  }
  std::memset(dst + at, fill, span - at);
  return span;
}

void RbaMap::WordPage(const BadBlockMgr& m, u8* page, const RbaBadBlkInfo& info, u32 s,
                      u32 limit, bool big_endian) {
  const u32 main = m.m_mainarea_sz_bytes;
  std::memset(page, 0x00, main);
  void (*store)(u8*, u32) = big_endian ? st_be32 : st_le32;
  store(page, info.dwSignature);
  store(page + 4, info.dwBadBlkCnt);
  store(page + 8, info.dwReDirectBlkIdx);
  PairsWrite(page + kHeaderBytes, main - kHeaderBytes, m, s, limit,
             big_endian ? PAIR_BE32 : PAIR_LE32, 0x00);
  std::memset(page + main, 0xFF, m.m_pagebuf_sz_bytes - main);
}

void RbaMap::SectorCodes(const u8* main, u32 main_bytes, u8* spare, SectorCode code) {
  u8 message[kMessageBytes];
  for (u32 i = 0; i < main_bytes / kSectorBytes; ++i) {
    std::memcpy(message, main + (size_t)kSectorBytes * i, kSectorBytes);
    std::memcpy(message + kSectorBytes, spare + (size_t)kSectorSpare * i, kCodedSpare);
    code(message, spare + (size_t)kSectorSpare * i + kCodedSpare);
  }
}

void RbaMap::Dump(const char* title, const u8* p, u32 n) {
  dbgprintf("%s", title);
  for (u32 at = 0; at < n; at += 16) {
    char line[96];
    std::snprintf(line, sizeof line, "0x%8Xh : ", (unsigned)at);
    for (u32 i = at; i < at + 16 && i < n; ++i) {
      const size_t used = std::strlen(line);
      std::snprintf(line + used, sizeof line - used, "%3X", (unsigned)p[i]);
    }
    dbgprintf("%s\n", line);
  }
}

// ---------------------------------------------------------------- requests

void RbaMap::Translate(BadBlockMgr& m, const bbm::HostArraySet<u32>& maps, u32 logical,
                       u32 phys[4], const char* file) {
  if (logical >= m.m_dev_blocks) {
    RaiseIn(m, 40, __LINE__, file, nullptr);
    return;
  }
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    const u32* map = maps[s].get();
    phys[s] = map != nullptr ? map[logical] : logical;
  }
}

bool RbaMap::TablePageData(BadBlockMgr& m, u32 blk, u32 page, BadBlockMgr::DATA_MODE_E& mode,
                           u8* data[4], ImagePageInfo& impi, u32 first, u32 second,
                           const bbm::HostArraySet<u8>& pages, u8* filler) {
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) data[s] = nullptr;
  mode = BadBlockMgr::DATA_MODE_SAME_FOR_ALL;
  m.BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  if (data[0] == nullptr) return false;
  if (blk != first && blk != second) return true;
  if (page == 0) {
    dbgprintf("Map Block = %d\n", (int)blk);
    mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) data[s] = pages[s].get();
  } else if (filler != nullptr) {
    mode = BadBlockMgr::DATA_MODE_SAME_FOR_ALL;
    for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) data[s] = filler;
  }
  return true;
}

}  // namespace reserved
