// BBMgr_SamMS: the reserve, the BBFI table and the image shifted by one
// page.
#include "schemes/reservoir/BBMgr_SamMS.h"

#include <cstdio>
#include <cstring>

#include "ecc/free_functions.h"
#include "ecc/hamming.h"
#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"

namespace {
const char* const kFile = kSamMsFile;
const char* const kAllocFailed = "Allocation of BBFI buffers Failed.";
const u32 kBbmarkOffset = 2;
const u32 kCodeAt = 8;
const u32 kCodeSector = 512;
}  // namespace

BadBlockMgr* BBMgr_SamMS::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_SamMS>(p, kBbmarkOffset);
}

BBMgr_SamMS::~BBMgr_SamMS() {
  dbgprintf("BBMgr_SamMS: dtor\n");
  m_first_page.Free();
  m_next_page.Free();
  m_spare_tmpl.Free();
  m_bbfi.Free();
}

void BBMgr_SamMS::ImageFetch(u64 offset, u8* buf) {
  u8* dst = buf;
  if (offset > 0xFFFFFFFFull ||
      m_flashapi_p->ImageBufGet((u32)offset, &dst, m_page_sz_bytes) < m_page_sz_bytes)
    Raise(553, __LINE__, kFile, "ImageBufGet failed");
}

void BBMgr_SamMS::Initialize() {
  // One 16-bit value per bus word: on an 8-bit page the values would run
  // into the spare that the template overwrites.
  if (m_dev_word_size != 2) {
    Raise(552, __LINE__, kFile, "BBFI table not defined for 8-bit devices");
    return;
  }
  // Only the table block carries image page 0 and the table.
  if ((u64)m_img_blocks + m_blk_bad_max < m_dev_blocks) {
    Raise(553, __LINE__, kFile, "Image blks too few for the BBFI table block");
    return;
  }
  const u32 spare_bytes = m_spare_sz_words * m_dev_word_size;
  auto take = [this](bbm::HostBlock& b, u32 bytes) {
    if (!b) b.Alloc(m_flashapi_p, bytes, kAllocFailed, __LINE__, kFile);
  };
  take(m_first_page, m_page_sz_bytes);
  take(m_next_page, m_page_sz_bytes);
  take(m_spare_tmpl, spare_bytes);
  u8* first = static_cast<u8*>(m_first_page.get());
  ImageFetch(0, first);
  memcpy(m_spare_tmpl.get(), first + m_mainarea_sz_bytes, spare_bytes);
  m_bbfi_bytes = (m_pages_per_blk - 1) * m_page_sz_bytes;
  if (!m_bbfi[0]) m_bbfi.Alloc(m_flashapi_p, m_bbfi_bytes, kAllocFailed, __LINE__, kFile);
  BadBlockMgr::Initialize();
}

u32 BBMgr_SamMS::NumBlocksProgGet() {
  const u32 room = m_dev_blocks - m_blk_bad_max;
  return m_img_blocks < room ? m_img_blocks : room;
}

u32 BBMgr_SamMS::NumBlocksReadGet() { return NumBlocksProgGet(); }

u8* BBMgr_SamMS::GetPointerToBlockInBBFI(u8* table, u32 j) {
  u64 pos = (u64)j + 1;
  if (j >= m_page_size - 1) pos += (u64)m_spare_sz_words * ((j + 1) / m_page_size);
  if (2 * pos + 2 > m_bbfi_bytes) {
    Raise(553, __LINE__, kFile, "Bad pBFFI");
    return nullptr;
  }
  return table + 2 * pos;
}

u16 BBMgr_SamMS::Value(u32 d, u32 j) { return ld_le16(GetPointerToBlockInBBFI(m_bbfi[d].get(), j)); }

bool BBMgr_SamMS::IsListed(u32 d, u32 blk) const {
  for (u32 i = 0; i < m_num_listed[d]; ++i)
    if (m_bad_list_p[d][i].blk == blk) return true;
  return false;
}

void BBMgr_SamMS::BlockNumTranslate(u32 logical, u32 phys[4]) {
  // The table is read only for blocks it has a value for.
  if (logical >= NumBlocksProgGet()) {
    Raise(40, __LINE__, kFile, nullptr);
    return;
  }
  for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
    if (logical == TableLogicalBlock()) {
      phys[d] = m_bbfi_blk[d];
      continue;
    }
    const u16 v = Value(d, logical);
    phys[d] = v == 0xFFFF ? logical : v;
  }
}

bool BBMgr_SamMS::TableBuild(u32 d) {
  u8* table = m_bbfi[d].get();
  memset(table, 0xFF, m_bbfi_bytes);
  m_bbfi_blk[d] = m_bbfi_count[d] = m_next_repl_blk[d] = 0;
  const u32 top = m_dev_blocks - 1;
  const u32 max = m_blk_bad_max;
  u32 t = top, count = 0;
  // The block past the reserve is taken without looking at it.
  while (IsListed(d, t) && (u64)t + max + 1 > top) {
    ++count;
    --t;
  }
  m_bbfi_blk[d] = t;
  if (count < max) {
    u16 k = (u16)(t - 1);
    for (u32 j = 0; j < m_dev_blocks; ++j) {
      u16 v = 0xFFFF;
      if (IsListed(d, j)) {
        ++count;
        while (IsListed(d, k) && count <= max) {
          --k;
          ++count;
        }
        v = k--;
      }
      st_le16(GetPointerToBlockInBBFI(table, j), v);
    }
    m_next_repl_blk[d] = k;
    m_bbfi_count[d] = count;
    st_le16(table, (u16)count);
    // Every table page up to the last value carries the template and the
    // code of its main area.
    const u8* last_value = GetPointerToBlockInBBFI(table, m_dev_blocks - 1);
    const u32 last = (u32)((last_value - table) / m_page_sz_bytes);
    for (u32 p = 0; p <= last; ++p) {
      u8* page = table + p * m_page_sz_bytes;
      u8* spare = page + m_mainarea_sz_bytes;
      memcpy(spare, m_spare_tmpl.get(), m_page_sz_bytes - m_mainarea_sz_bytes);
      make_ecc_512(page);
      memcpy(spare + kCodeAt, ecc_gen, 3);
    }
  }
  m_bbfi_count[d] = count;
  return count < max;
}

int BBMgr_SamMS::BadBlocksReadNotify() {
  int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
    if (TableBuild(d)) continue;
    char line[80];
    snprintf(line, sizeof line, "Number of bad blocks exceeds maximum on dut%d",
             (int)SocketNumChange(d + 1));
    LogPost(line);
    if (m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << d), 0, 1) == 0) result = 1;
  }
  return result;
}

void BBMgr_SamMS::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                              ImagePageInfo& impi) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) {
    Raise(40, __LINE__, kFile, nullptr);
    return;
  }
  mode = DATA_MODE_SAME_FOR_ALL;
  if (blk == TableLogicalBlock()) {
    mode = DATA_MODE_PER_SOCKET;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
      if (page == 0) {
        data[d] = static_cast<u8*>(m_first_page.get());
        continue;
      }
      const u64 at = (u64)(page - 1) * m_page_sz_bytes;
      if (at + m_page_sz_bytes > m_bbfi_bytes) {
        Raise(553, __LINE__, kFile, "Bad pBFFI");
        return;
      }
      data[d] = m_bbfi[d].get() + at;
    }
    return;
  }
  if (page + 1 < m_pages_per_blk) {
    BadBlockMgr::PageDataGet(blk, page + 1, mode, data, impi);
    return;
  }
  // The last page is the next block's first: outside the window's range it
  // is fetched from the image.
  if (blk == impi.first_sector + impi.num_sectors - 1) {
    u8* next = static_cast<u8*>(m_next_page.get());
    ImageFetch((u64)(blk + 1) * m_pages_per_blk * m_page_sz_bytes, next);
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) data[d] = next;
    return;
  }
  BadBlockMgr::PageDataGet(blk + 1, 0, mode, data, impi);
}

void BBMgr_SamMS::make_ecc_512(u8* data) { ecc::WordCode(data, ecc_gen, kCodeSector); }
