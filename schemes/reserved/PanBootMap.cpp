#include "schemes/reserved/PanBootMap.h"

#include <cstdio>

#include "bbm/SchemeSupport.h"
#include "platform/FlashProgAPI.h"

namespace reserved {

namespace {

struct BootRow {
  u32 page_words;
  u32 pages;
  u32 boot_blocks;
  u32 reserve_blocks;
};

// Searched in this order.
const BootRow kFindNumBootBlocks[] = {
    {512, 32, 1024, 32},
    {2048, 64, 512, 32},
    {4096, 64, 256, 16},
};

void RaiseIn(BadBlockMgr& m, u32 code, u16 line, const char* file, const char* text) {
  m.m_flashapi_p->ErrorRaise(code, line, file, text);
}

// Socket s's replacement of its k-th listed block (a data block): the
// (k + 1)-th good block counted down from N - 1, the socket's bad blocks
// inside that range passed over. The list is ascending, so one walk from
// its top is enough.
void MapSocket(BadBlockMgr& m, PanArea a, u32 s, const char* file) {
  const u32 n = a.boot_blocks;
  const u32 data_end = n - a.reserve_blocks;
  u32* map = a.maps[s];
  for (u32 j = 0; j < n; ++j) map[j] = j;
  const BadBlockMgr::BB_LIST_ENTRY* list = m.m_bad_list_p[s];
  const u32 listed = list ? m.m_num_listed[s] : 0;
  for (u32 k = 0; k < listed; ++k) {
    const u32 j = list[k].blk;
    if (j >= data_end) continue;
    // Signed: k may reach past the whole area on a badly broken device.
    long long f = (long long)n - 1 - k;
    for (u32 i = listed; i-- > 0;) {
      const u32 b = list[i].blk;
      if ((long long)b >= f && b < n) --f;
    }
    if (f < (long long)data_end) {
      RaiseIn(m, 40, __LINE__, file, "Too many bad blocks in Device");
      return;
    }
    map[j] = (u32)f;
  }
}

}  // namespace

bool PanBootMap::Lookup(u32 page_words, u32 pages, u32* boot_blocks, u32* reserve_blocks) {
  for (const BootRow& row : kFindNumBootBlocks) {
    if (row.page_words == page_words && row.pages == pages) {
      *boot_blocks = row.boot_blocks;
      *reserve_blocks = row.reserve_blocks;
      return true;
    }
  }
  return false;
}

void PanBootMap::Setup(BadBlockMgr& m, PanArea a, const char* file) {
  if (!Lookup(m.m_page_size, m.m_pages_per_blk, &a.boot_blocks, &a.reserve_blocks)) {
    RaiseIn(m, 40, __LINE__, file, "Device with these parameters is not found in table");
    return;
  }
  for (int s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    a.maps[s] = new u32[a.boot_blocks];
    for (u32 j = 0; j < a.boot_blocks; ++j) a.maps[s][j] = j;
  }
}

void PanBootMap::Release(PanArea a) {
  for (int s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    delete[] a.maps[s];
    a.maps[s] = nullptr;
  }
}

void PanBootMap::Deselect(BadBlockMgr& m, PanArea a, const char* file) {
  // Replacements are counted down from N - 1: that block must exist.
  if (m.m_dev_blocks < a.boot_blocks) {
    RaiseIn(m, 552, __LINE__, file, "Boot storage area exceeds device size.");
    return;
  }
  const u32 first = a.boot_blocks - a.reserve_blocks;
  bbm::ProgramMapSet(m.m_flashapi_p, m.m_dev_blocks, first, m.m_dev_blocks - first, false);
  m.m_flashapi_p->BlockFlagsApply();
}

u32 PanBootMap::ProgCount(const BadBlockMgr& m, PanArea a) {
  const u32 data_end = a.boot_blocks - a.reserve_blocks;
  return m.m_img_blocks < data_end ? m.m_img_blocks : data_end;
}

void PanBootMap::Translate(BadBlockMgr& m, PanArea a, u32 logical, u32 phys[4],
                           const char* file) {
  if (logical >= a.boot_blocks || a.maps[0] == nullptr) {
    RaiseIn(m, 40, __LINE__, file, nullptr);
    return;
  }
  for (int s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) phys[s] = a.maps[s][logical];
}

int PanBootMap::ReadNotify(BadBlockMgr& m, PanArea a, const PanSocketCheck& check,
                           const char* file) {
  int result = m.BadBlockMgr::BadBlocksReadNotify();
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    u32 count = m.m_num_listed[s];
    if (check.boot_area_only && m.m_bad_list_p[s] != nullptr) {
      count = 0;
      for (u32 i = 0; i < m.m_num_listed[s]; ++i)
        if (m.m_bad_list_p[s][i].blk < a.boot_blocks) ++count;
    }
    if (count > check.allowed) {
      char text[96];
      const int shown = (int)BadBlockMgr::SocketNumChange(s + 1);
      if (check.boot_area_only)
        snprintf(text, sizeof text,
                 "Too many bad blocks in Boot Storage Area of SKT%d (%d bad blks)", shown,
                 (int)count);
      else
        snprintf(text, sizeof text, "Too many bad blocks in SKT%d (%d bad blks)", shown,
                 (int)count);
      m.m_flashapi_p->EventLogPost(text);
      if (m.m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) == 0)
        result = 1;
    }
    MapSocket(m, a, s, file);
  }
  return result;
}

}  // namespace reserved
