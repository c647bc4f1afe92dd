#include "schemes/reserved/MonahansTable.h"

#include <cstdio>
#include <cstring>

#include "ecc/Monahans_BCH.h"
#include "ecc/free_functions.h"
#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"

namespace reserved {

namespace {

// The only spare area the table page's layout is defined for.
const u32 kSpareBytes = 64;
const char* const kNoMemory = "No Enough memory allocated";

bool Listed(const BadBlockMgr::BB_LIST_ENTRY* list, u32 count, u64 blk) {
  for (u32 i = 0; i < count; ++i)
    if (list[i].blk == blk) return true;
  return false;
}

void RaiseIn(BadBlockMgr& m, u32 code, u16 line, const char* file, const char* text) {
  m.m_flashapi_p->ErrorRaise(code, line, file, text);
}

}  // namespace

// ---------------------------------------------------------------- Initialize

const MonahansTable::CountSetting MonahansTable::kMonCount = {
    "MON: Number of Reserved blocks", "Missed Special Feature 'MON: Number of Reserved blocks'",
    "the value of 'MON: Number of Reserved blocks' is over range!"};

bool MonahansTable::MonInitialize(BadBlockMgr& m, const MonSettings& st, MonahansBuffers b,
                                  const char* file) {
  FlashProgAPI* api = m.m_flashapi_p;
  if (!CountRead(m, kMonCount, st.reserved, file)) return false;
  u32 value = 0;
  st.table_ecc = api->SpecialFeatureGet(BadBlockMgr::m_spec_func_spare_area_type, &value) &&
                 value != 0;
  if (st.table_ecc) dbgprintf("Need to Update ECC field\n");
  if (st.ecc_byte_swap != nullptr) {
    value = 0;
    *st.ecc_byte_swap = api->SpecialFeatureGet("ECC Byte Swap Enable", &value) && value != 0;
  }
  if (st.table_ecc && st.codes_per_sector && !CodesFitCheck(m, file)) return false;
  value = 0;
  st.force_ff =
      api->SpecialFeatureGet("MON: Force filling FF to reserved bad block tables", &value) &&
      value == 1;
  value = 0;
  if (api->SpecialFeatureGet("MON: Next Block of Reserved Area", &value)) st.top = value;
  return Reserve(m, st.reserved, b, file);
}

bool MonahansTable::CountRead(BadBlockMgr& m, const CountSetting& setting, u32& n,
                              const char* file) {
  if (m.m_spare_sz_bytes != kSpareBytes) {
    RaiseIn(m, 553, __LINE__, file, "Only Large page devices supportted by this BBM now");
    return false;
  }
  if (!m.m_flashapi_p->SpecialFeatureGet(setting.name, &n)) {
    RaiseIn(m, 553, __LINE__, file, setting.missing);
    return false;
  }
  if (n > m.m_dev_blocks) {
    RaiseIn(m, 553, __LINE__, file, setting.over_range);
    return false;
  }
  if (RegionBytes(n) >= m.m_mainarea_sz_bytes) {
    RaiseIn(m, 553, __LINE__, file, "No Enough space for the BB table");
    return false;
  }
  dbgprintf("Number of Reserved blocks=#%d\n", (int)n);
  return true;
}

bool MonahansTable::CodesFitCheck(BadBlockMgr& m, const char* file) {
  // Past 2048 main bytes the codes of the later sectors would run past the
  // spare area and the page buffer.
  if (CodesFit(m.m_mainarea_sz_bytes, m.m_spare_sz_bytes)) return true;
  RaiseIn(m, 553, __LINE__, file, "Spare area too small for the BB table ECC");
  return false;
}

void MonahansTable::Deselect(BadBlockMgr& m, u32 n) {
  // The reserved blocks at the device end take no image data, wherever the
  // pool lies.
  bbm::ProgramMapSet(m.m_flashapi_p, m.m_dev_blocks, m.m_dev_blocks - n, n, false);
  m.m_flashapi_p->BlockFlagsApply();
}

bool MonahansTable::Reserve(BadBlockMgr& m, u32 n, MonahansBuffers b, const char* file) {
  Deselect(m, n);
  // With no reserved block each array still gets one entry, so that no host
  // has to answer a request for 0 bytes.
  const u32 entries = n > 0 ? n : 1;
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    if (b.repl[s].Alloc(m.m_flashapi_p, entries, kNoMemory, __LINE__, file) == nullptr)
      return false;
    if (b.pages[s].Alloc(m.m_flashapi_p, m.m_page_sz_bytes, kNoMemory, __LINE__, file, 0xFF) ==
        nullptr)
      return false;
  }
  return true;
}

// ---------------------------------------------------------------- power-up

int MonahansTable::Pass(BadBlockMgr& m, const MonahansPool& pool, MonahansBuffers b,
                        const PassOptions& opt, const char* file) {
  int none_left = 0;
  const u32 prog = m.NumBlocksProgGet();
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    const BadBlockMgr::BB_LIST_ENTRY* list = m.m_bad_list_p[s];
    const u32 count = m.m_num_listed[s];
    u32* repl = b.repl[s].get();
    u8* table = TablePageOf(m, b, s, file);
    if (table == nullptr) return none_left;
    if (repl == nullptr) {
      RaiseIn(m, 32, __LINE__, file, "not intialized");
      return none_left;
    }
    if (opt.count_trace != nullptr) dbgprintf(opt.count_trace, (int)count);
    const int shown = (int)BadBlockMgr::SocketNumChange(s + 1);
    char text[128];

    // More bad blocks than the pool holds, or a pool too small to give each
    // of them a block.
    if (count > pool.reserved || !Replacements(list, count, pool, repl)) {
      none_left |= RefuseTooMany(m, s, pool.reserved);
      continue;
    }

    // A pool among the image blocks: a replacement that also receives its
    // own image block would hold two blocks' data.
    bool clash = false;
    for (u32 j = 0; j < count && !clash; ++j) {
      const u32 blk = list[j].blk, r = repl[j];
      if (blk < prog && r < prog && m.m_flashapi_p->BlockFlagGet(BLOCK_MAP_PROGRAM, r)) {
        std::snprintf(text, sizeof text,
                      "Replacement block %d of block %d is an image block on DUT%d \n", (int)r,
                      (int)blk, shown);
        clash = true;
      }
    }
    if (clash) {
      none_left |= Refuse(m, s, text);
      continue;
    }

    if (!Write(table, m.m_page_sz_bytes, list, repl, count, pool, m.m_dev_word_size)) {
      if (opt.width_raises) {
        RaiseIn(m, 553, __LINE__, file, "Not Supportted A\n");
        return none_left;
      }
      dbgprintf("Not Supportted A\n");
    }
    b.mapped |= (u8)(1u << s);
  }
  return none_left;
}

int MonahansTable::ReadNotify(BadBlockMgr& m, const MonahansPool& pool, MonahansBuffers b,
                              const PassOptions& opt, const char* file) {
  b.mapped = 0;
  const int result = m.BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  return Pass(m, pool, b, opt, file);
}

int MonahansTable::RefuseTooMany(BadBlockMgr& m, u32 s, u32 n) {
  char text[128];
  std::snprintf(text, sizeof text, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                (int)m.m_num_listed[s], (int)BadBlockMgr::SocketNumChange(s + 1), (int)n);
  return Refuse(m, s, text);
}

int MonahansTable::Refuse(BadBlockMgr& m, u32 s, const char* text) {
  m.m_flashapi_p->EventLogPost(text);
  return m.m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) == 0 ? 1 : 0;
}

bool MonahansTable::Replacements(const BadBlockMgr::BB_LIST_ENTRY* list, u32 count,
                                 const MonahansPool& pool, u32* repl) {
  // The k-th unlisted candidate is the k-th one a walk from the pool's end
  // meets. Downward the walk ends at block 0, upward at the last 32-bit
  // block number; it never wraps.
  const u64 kLastBlock = 0xFFFFFFFFull;
  for (u32 j = 0; j < count; ++j) {
    u32 rank = 0;
    for (u32 i = 0; i < count; ++i)
      if (list[i].blk <= list[j].blk) ++rank;
    u32 seen = 0;
    u64 cand = 0;
    if (pool.downward) {
      for (u64 next = pool.top; seen < rank && next > 0;) {
        cand = --next;
        if (!Listed(list, count, cand)) ++seen;
      }
    } else {
      for (u64 next = pool.start; seen < rank && next <= kLastBlock; ++next) {
        cand = next;
        if (!Listed(list, count, cand)) ++seen;
      }
    }
    if (seen < rank) return false;
    repl[j] = (u32)cand;
  }
  return true;
}

bool MonahansTable::Write(u8* page, u32 page_bytes, const BadBlockMgr::BB_LIST_ENTRY* list,
                          const u32* repl, u32 count, const MonahansPool& pool, u32 word_size) {
  std::memset(page, 0xFF, page_bytes);
  if (word_size != 1 && word_size != 2) return false;
  if (count > pool.reserved || RegionBytes(pool.reserved) > page_bytes) return false;
  // One 16-bit store serves both buses: little-endian as the target reads
  // it, big-endian when every pair is exchanged for a 16-bit bus.
  void (*const put)(u8*, u16) = word_size == 2 ? st_be16 : st_le16;
  put(page, 0x524E);  // 'N' 'R'
  put(page + 2, (u16)count);
  // Bad blocks at or above top - n lie in the pool: no replacement shown.
  const s64 pool_start = (s64)pool.top - (s64)pool.reserved;
  for (u32 j = 0; j < count; ++j) {
    u8* e = page + 4 + 4 * j;
    put(e, (u16)list[j].blk);
    put(e + 2, (s64)list[j].blk >= pool_start ? (u16)0xFFFF : (u16)repl[j]);
  }
  return true;
}

void MonahansTable::Translate(BadBlockMgr& m, u32 logical, u32 phys[4], MonahansBuffers b,
                              const char* file) {
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    phys[s] = logical;
    if (b.mapped & (1u << s)) {
      // A mapped socket lists no more blocks than its array holds.
      const u32* repl = b.repl[s].get();
      for (u32 j = 0; j < m.m_num_listed[s]; ++j) {
        if (m.m_bad_list_p[s][j].blk == logical) {
          phys[s] = repl[j];
          break;
        }
      }
    }
    if (phys[s] >= m.m_dev_blocks) {
      RaiseIn(m, 40, __LINE__, file, nullptr);
      return;
    }
  }
}

// ---------------------------------------------------------------- page data

bool MonahansTable::ImagePage(BadBlockMgr& m, u32 blk, u32 page, BadBlockMgr::DATA_MODE_E& mode,
                              u8* data[4], ImagePageInfo& impi, const char* file) {
  if (blk >= m.NumBlocksProgGet() || page >= m.m_pages_per_blk) {
    RaiseIn(m, 40, __LINE__, file, nullptr);
    return false;
  }
  m.BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  return data[0] != nullptr;
}

u8* MonahansTable::TablePageOf(BadBlockMgr& m, MonahansBuffers b, u32 s, const char* file) {
  u8* table = b.pages[s].get();
  if (table == nullptr) RaiseIn(m, 32, __LINE__, file, "not intialized");
  return table;
}

void MonahansTable::Compose(u8* page, const u8* image, u32 reserved, u32 page_bytes) {
  const u64 from = RegionBytes(reserved);
  if (from >= page_bytes) return;
  std::memcpy(page + from, image + from, (size_t)(page_bytes - from));
}

void MonahansTable::StoreCode(u8* dst, const u8* code, bool pair_exchanged) {
  for (u32 i = 0; i < kCodeBytes; ++i) dst[i] = code[pair_exchanged ? i ^ 1u : i];
}

// ---------------------------------------------------------------- spare codes

void MonahansTable::MonahansCodes(u8* page, u32 main_bytes, u32 spare_bytes, u32 spare_offset,
                                  u32 bus_width) {
  const bool wide = bus_width == 16;
  for (u32 s = 0; s < main_bytes / kSectorBytes; ++s) {
    const u64 at = spare_offset + (u64)kCodeBytes * s;
    if (at + kCodeBytes > spare_bytes) return;
    u8 code[kCodeBytes];
    ECC_Monahans_6BYTE(page + kSectorBytes * s, code, wide ? 2 : 1);
    StoreCode(page + main_bytes + at, code, wide);
  }
}

void MonahansTable::AtmelCodes(u8* page, u32 main_bytes, u32 spare_bytes, bool pair_exchanged) {
  for (u32 s = 0; s < main_bytes / kSectorBytes; ++s) {
    const u64 at = kCodeOffset + (u64)kCodeBytes * s;
    if (at + kCodeBytes > spare_bytes) return;
    u8 code[kCodeBytes];
    ECC_Monahans_2_3BByte(page + kSectorBytes * s, code);
    StoreCode(page + main_bytes + at, code, pair_exchanged);
  }
}

void MonahansTable::FfFields(u8* page, u32 main_bytes, u32 spare_bytes) {
  for (u32 s = 0; s < main_bytes / kSectorBytes; ++s) {
    const u64 at = 16 * (u64)s + 8;
    if (at + 8 > spare_bytes) return;
    std::memset(page + main_bytes + at, 0xFF, 8);
  }
}

void MonahansTable::BootRomCode(u8* page, const u8* input, u32 main_bytes, u32 page_bytes,
                                bool wide) {
  if (page_bytes < kBootRomInput || (u64)main_bytes + kBootRomOffset + kBootRomBytes > page_bytes)
    return;
  u8 e[kBootRomBytes];
  CalBootRomEcc(input, e);
  u8* dst = page + main_bytes + kBootRomOffset;
  // 8-bit: spare 32 + i = e[29 - i]; 16-bit: spare 32 + 2m = e[28 - 2m] and
  // 33 + 2m = e[29 - 2m].
  for (u32 i = 0; i < kBootRomBytes; ++i)
    dst[i] = e[wide ? kBootRomBytes - 2 - (i & ~1u) + (i & 1u) : kBootRomBytes - 1 - i];
}

}  // namespace reserved
