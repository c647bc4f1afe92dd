/*
 * Host memory taken here is held by an owner that remembers which host supplied it, so release
 * needs no argument. Settings and allocation errors go out through the host's ErrorRaise, and each
 * path still returns a defined result should that call return. The block helpers work on one
 * socket's bad-block list or logical map, with 0xFFFFFFFF meaning "no block" both as a result and
 * as a table entry. Composite schemes copy their own parameters with OwnParams and pass such a
 * record to InnerSchemeBuild.
 */
#include "bbm/SchemeSupport.h"

#include <cstdio>
#include <cstring>

#include "bbm/BadBlockMgr.h"
#include "platform/rtos.h"

namespace bbm {

void* HostBlock::Alloc(FlashProgAPI* api, u32 bytes, const char* refusal, u16 line,
                       const char* file, int fill) {
  // The old block goes back before m_api is replaced, since Free returns it through the host that
  // supplied it. Its contents are lost even when the new request is refused.
  Free();
  m_api = api;
  m_p = api->MemAlloc(bytes);
  if (m_p == nullptr) {
    api->ErrorRaise(553, line, file, refusal);
    return nullptr;
  }
  if (fill >= 0 && fill <= 0xFF) std::memset(m_p, fill, bytes);
  return m_p;
}

void* HostBlock::Take(FlashProgAPI* api, u32 bytes, int fill) {
  Free();
  m_api = api;
  m_p = api->MemAlloc(bytes);
  if (m_p != nullptr && fill >= 0 && fill <= 0xFF) std::memset(m_p, fill, bytes);
  return m_p;
}

void HostBlock::Free() noexcept {
  if (m_p == nullptr) return;
  void* p = m_p;
  // Cleared before MemFree, so an error thrown there leaves the owner empty and the block is not
  // given back twice.
  m_p = nullptr;
  try {
    m_api->MemFree(p);
  } catch (HostError&) {
    // A destructor must not throw; the host has recorded what it objected to.
  }
}

void SettingRangeCheck(FlashProgAPI* api, const char* name, u32 value, u32 lo, u32 hi, u16 line,
                       const char* file) {
  if (value >= lo && value <= hi) return;
  char text[160];
  std::snprintf(text, sizeof text, "Parameter out of range: %s", name);
  api->ErrorRaise(553, line, file, text);
}

u32 SettingGet(FlashProgAPI* api, const char* name, u32 def, u32 lo, u32 hi, u16 line,
               const char* file) {
  u32 v = def;
  // Restores def because a failed lookup may have written to v. The default is then range-checked
  // like a stored value.
  if (!api->SpecialFeatureGet(name, &v)) v = def;
  SettingRangeCheck(api, name, v, lo, hi, line, file);
  return v;
}

void ProgramMapSet(FlashProgAPI* api, u32 dev_blocks, u32 first, u32 count, bool on) {
  if (first >= dev_blocks) return;
  // In 64 bits, so that first + count cannot wrap below dev_blocks.
  const u64 end64 = (u64)first + count;
  // With 1024 device blocks, first 1000 and count 50, the end 1050 is cut to 1024 and blocks
  // 1000..1023 are set.
  const u32 end = end64 < dev_blocks ? (u32)end64 : dev_blocks;
  for (u32 b = first; b < end; ++b) api->BlockFlagSet(BLOCK_MAP_PROGRAM, b, on);
}

bool BusWordsToBytes(u8* dst, const u8* src, u32 n, u32 width) {
  if (width != 8 && width != 16) return false;
  for (u32 i = 0; i < n; ++i) {
    u16 v;
    std::memcpy(&v, src + 2 * (size_t)i, sizeof v);  // the value, whatever its alignment
    // The value 0x1234 becomes 12 34 at width 16 and 34 at width 8.
    if (width == 16) {
      dst[2 * (size_t)i] = (u8)(v >> 8);
      dst[2 * (size_t)i + 1] = (u8)v;
    } else {
      dst[i] = (u8)v;
    }
  }
  return true;
}

}  // namespace bbm

namespace bbm {

namespace {
bool Listed(const BadBlockMgr& scheme, u32 s, u32 b) {
  const BadBlockMgr::BB_LIST_ENTRY* list = scheme.m_bad_list_p[s];
  if (list == nullptr) return false;
  for (u32 i = 0; i < scheme.m_num_listed[s]; ++i)
    if (list[i].blk == b) return true;
  return false;
}
}  // namespace

u32 TopGoodBlock(const BadBlockMgr& scheme, u32 s, u32 k) {
  if (k == 0) return 0xFFFFFFFFu;
  // b stays one above the block examined, so the unsigned count can reach block 0 and stop. With
  // 1024 blocks and 1022 listed, k = 1 gives 1023 and k = 2 gives 1021.
  for (u32 b = scheme.m_dev_blocks; b > 0; --b) {
    if (Listed(scheme, s, b - 1)) continue;
    if (--k == 0) return b - 1;
  }
  return 0xFFFFFFFFu;
}

bool TableOverlapCheck(BadBlockMgr& scheme, u32 s, const u32* tables, u32 n, const u32* map,
                       u32 first, u32 count, bool* reported) {
  if (reported != nullptr) *reported = false;
  for (u64 l = first; l < (u64)first + count && l < scheme.m_dev_blocks; ++l) {
    for (u32 t = 0; t < n; ++t) {
      // An unused table slot holds 0xFFFFFFFF and must not match an unmapped logical block
      // carrying the same value.
      if (map[l] != tables[t] || tables[t] == 0xFFFFFFFFu) continue;
      char line[100];
      std::snprintf(line, sizeof line, "Image data and BB-table share block %d on SKT %d \n",
                    (int)tables[t], (int)BadBlockMgr::SocketNumChange(s + 1));
      FlashProgAPI* api = scheme.m_flashapi_p;
      api->EventLogPost(line);
      if (reported != nullptr) *reported = true;
      return api->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) != 0;
    }
  }
  return true;
}

bool BlankPageSkip(BadBlockMgr& scheme, const u8* blank, u32 blk, u32 page, u8* data[4]) {
  if (data[0] == nullptr || blank == nullptr) return false;
  const HostOpRecord* op = scheme.m_flashapi_p->CurrentOpGet();
  if (op == nullptr || op->op != AlgorithmTypes::PROGRAM) return false;
  // Only data[0] is compared; its result decides for all four sockets.
  if (std::memcmp(data[0], blank, scheme.m_page_sz_bytes) != 0) return false;
  for (int s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) data[s] = nullptr;
  dbgprintf("Page Skip on Blk = %d, Page = %d\n", (int)blk, (int)page);
  return true;
}

}  // namespace bbm

namespace bbm {

BadBlockMgr* InnerSchemeBuild(BadBlockMgr::BB_SCHEME_PARAMS* params, u32 id, const char* file,
                              u16 line) {
  FlashProgAPI* api = params->flashapi_p;
  BadBlockMgr::BB_QUERY_FP query = nullptr;
  if (!BadBlockMgr::GetBBSchemeCallBack((int)id, &query) || query == nullptr) {
    char text[64] = "";
    std::snprintf(text, sizeof text, "%s ID=0x%2X", "Unsupported ", (unsigned)id);
    api->ErrorRaise(553, line, file, text);
    return nullptr;
  }
  const char* name = nullptr;
  if (!BadBlockMgr::BBSchemeGetName(query, &name)) {
    api->ErrorRaise(553, line, file, "Error, BBM not contructed");
    return nullptr;
  }
  char text[128] = "";
  std::snprintf(text, sizeof text, "Bad blocking scheme = %s", name);
  // Posted before construction, so the log names the scheme even when construction is refused.
  api->EventLogPost(text);
  BadBlockMgr* scheme = nullptr;
  if (!BadBlockMgr::BBSchemeContruct(query, params, &scheme)) {
    api->ErrorRaise(553, line, file, "Error, BBM not contructed");
    return nullptr;
  }
  return scheme;
}

// The initializers are positional and must follow the field order of BB_SCHEME_PARAMS; swapped
// values of one type would compile unnoticed. The host pointer is copied, so inner schemes share
// the composite's host.
BadBlockMgr::BB_SCHEME_PARAMS OwnParams(const BadBlockMgr& m) {
  BadBlockMgr::BB_SCHEME_PARAMS p = {
      m.m_dev_blocks,      m.m_img_blocks,      m.m_pages_per_blk,  m.m_blk_bad_max,
      m.m_mainarea_sz_words, m.m_spare_sz_words, m.m_flashapi_p,     (u8)m.m_dev_width,
      m.m_die_avail_start, m.m_die_data_start,  m.m_die_avail_end,  m.m_die_data_end,
      m.m_dev_avail_size};
  return p;
}

}  // namespace bbm
