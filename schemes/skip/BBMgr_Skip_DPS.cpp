// BBMgr_Skip_DPS: the placement of the last four blocks and the per-socket
// parameter pages.
#include "schemes/skip/BBMgr_Skip_DPS.h"

#include <cstring>

#include "ecc/hamming.h"
#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"

namespace {

const char* const kFile = skipfamily::kSkipDpsFile;
const char* const kAllocFailed = "Allocation of DPS Failed.";


}  // namespace

BadBlockMgr* BBMgr_Skip_DPS::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Skip_DPS>(p);
}

BBMgr_Skip_DPS::~BBMgr_Skip_DPS() {
  dbgprintf("BBMgr_Skip_DPS: dtor\n");
  for (u8*& p : m_page_buf_p) p = nullptr;
  m_bbmark_tbl_p = nullptr;
  m_page_mem.Free();
  m_bbmark_mem.Free();
}

void BBMgr_Skip_DPS::Initialize() {
  BadBlockMgr::Initialize();

  // The mark table: spare bytes 0 and 53 are ANDed, the rest skipped. A
  // refused allocation raises: the scheme never answers "has a table" with
  // a null one.
  if (m_bbmark_tbl_p == nullptr) {
    m_bbmark_tbl_p = m_bbmark_mem.Alloc(m_flashapi_p, MARK_TABLE_ENTRIES, kAllocFailed, __LINE__,
                                        kFile, 0);
    if (m_bbmark_tbl_p == nullptr) return;
    for (u32 i = 0; i < MARK_TABLE_ENTRIES; ++i) m_bbmark_tbl_p[i] = skipfamily::BBMARK_CODE_SKIP;
    if (m_dev_word_size != 1) {
      Raise(553, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
      return;
    }
    m_bbmark_tbl_p[0] = skipfamily::BBMARK_CODE_LOW_AND;
    m_bbmark_tbl_p[53] = skipfamily::BBMARK_CODE_LOW_AND;
    m_bbmark_tbl_p[54] = skipfamily::BBMARK_CODE_END;
  }

  // The parameter page's fields and codes reach byte 2104: a shorter page
  // would be adjusted past its buffer.
  if (m_page_sz_bytes < PARAM_PAGE_BYTES) {
    Raise(552, __LINE__, kFile, "DPS parameter page needs pages of 2112 bytes or more");
    return;
  }

  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (m_page_buf_p[s] != nullptr) continue;
    m_page_buf_p[s] = m_page_mem[s].Alloc(m_flashapi_p, m_page_sz_bytes, kAllocFailed, __LINE__,
                                          kFile);
    if (m_page_buf_p[s] == nullptr) return;
  }
}

u32 BBMgr_Skip_DPS::NumBlocksProgGet() { return SkipCount(); }

u32 BBMgr_Skip_DPS::NumBlocksReadGet() {
  // The four parameter blocks are not read back; an image of fewer than
  // four blocks reads nothing rather than a wrapped count.
  const u32 p = NumBlocksProgGet();
  return p < 4 ? 0 : p - 4;
}

void BBMgr_Skip_DPS::BlockNumTranslate(u32 logical, u32 phys[4], u32 start) {
  const u32 prog = NumBlocksProgGet();
  // Unsigned on purpose: with fewer than four blocks every block is a plain
  // skip block.
  if (logical < prog - 4) {
    SkipWalk(logical, phys, start, 0xF, kFile);
    return;
  }
  if (logical >= prog) {
    Raise(40, __LINE__, kFile, nullptr);
    return;
  }
  // The n-th good block counted from the end of the device (n = 4 for the
  // first parameter block, 1 for the last), from the ascending list.
  const u32 n = prog - logical;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (n > m_dev_blocks) {
      Raise(40, __LINE__, kFile, nullptr);
      return;
    }
    u32 p = m_dev_blocks - n;
    for (u32 i = m_num_listed[s]; i > 0; --i) {
      const u32 b = m_bad_list_p[s][i - 1].blk;
      if (b < p) break;
      if (p == 0) {
        Raise(40, __LINE__, kFile, nullptr);
        return;
      }
      --p;
    }
    phys[s] = p;
  }
}

bool BBMgr_Skip_DPS::IsParamBlock(u32 blk) {
  const u32 prog = NumBlocksProgGet();
  return prog >= 4 && blk >= prog - 4 && blk < prog;
}

void BBMgr_Skip_DPS::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                 ImagePageInfo& impi) {
  mode = DATA_MODE_SAME_FOR_ALL;
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  if (data[0] == nullptr || page != 0 || !IsParamBlock(blk)) return;
  for (u8* p : m_page_buf_p) {
    if (p == nullptr) {
      Raise(32, __LINE__, kFile, "not intialized");
      return;
    }
  }
  const u8* image = data[0];
  mode = DATA_MODE_PER_SOCKET;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    memcpy(m_page_buf_p[s], image, m_page_sz_bytes);
    ParamPageAdjust(s, m_page_buf_p[s]);
    data[s] = m_page_buf_p[s];
  }
}

void BBMgr_Skip_DPS::PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& impi) {
  DATA_MODE_E mode;
  u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  dst = data[0];
}

u32 BBMgr_Skip_DPS::make_ecc_256word(const u16* words) { return ecc::DpsWordCode(words); }

void BBMgr_Skip_DPS::ParamPageAdjust(u32 socket, u8* page) {
  const BB_LIST_ENTRY* list = m_bad_list_p[socket];
  const u32 listed = m_num_listed[socket];

  // The block word: the skip translation of its value from block 0.
  u32 v = ld_le32(page + BLOCK_FIELD);
  for (u32 i = 0; i < listed && list[i].blk <= v; ++i) ++v;
  st_le32(page + BLOCK_FIELD, v);

  st_le32(page + COUNT_FIELD, listed);

  // Only the leading ascending run of entries (at most 14) moves up past
  // the bad blocks at or below each of them.
  u32 e[ENTRIES];
  for (u32 j = 0; j < ENTRIES; ++j) e[j] = ld_le32(page + EntryOffset(j));
  u32 run = 14;
  for (u32 j = 1; j < 15; ++j) {
    if (e[j] <= e[j - 1]) {
      run = j;
      break;
    }
  }
  for (u32 i = 0; i < listed; ++i)
    for (u32 m = 0; m < run; ++m)
      if (list[i].blk <= e[m]) ++e[m];

  // Entry 15 moves down past the bad blocks at or above it, from the end.
  for (u32 i = listed; i > 0; --i)
    if (list[i - 1].blk >= e[15]) --e[15];

  for (u32 m = 0; m < run; ++m) st_le32(page + EntryOffset(m), e[m]);
  st_le32(page + EntryOffset(15), e[15]);

  // Each unit's code over its 512 data bytes, taken as 256 words.
  u16 words[UNIT_DATA_BYTES / 2];
  for (u32 k = 0; k < UNITS; ++k) {
    u8* unit = page + UNIT_BYTES * k;
    for (u32 m = 0; m < UNIT_DATA_BYTES / 2; ++m)
      words[m] = (u16)(unit[2 * m] | (u16)unit[2 * m + 1] << 8);
    const u32 c = make_ecc_256word(words);
    unit[CODE_OFFSET] = (u8)c;
    unit[CODE_OFFSET + 1] = (u8)(c >> 8);
    unit[CODE_OFFSET + 2] = (u8)(c >> 16);
  }
}
