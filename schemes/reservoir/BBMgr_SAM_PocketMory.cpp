// BBMgr_SAMSUNG_Pocketmory: settings and banks, the program map, the block
// maps, the VFL context records and the generated pages.
//
// Example, one bank on 1024 blocks, areas (Start, End, Length) 1 = 2, 9, 4;
// 2 = 10, 13, 1; 3 = 14, 23, 6; 4 = 24, 399, 300; 5 = 400, 407, 1;
// 6 = 408, 447, 0; 7 = 448, 1023, 500. The program map leaves out 1, 6..9,
// 11..13, 20..23, 324..399, 401..407 and 948..1022. A socket with block 100
// bad maps logical 100 to 408 (the reserve block of table entry 0); its
// record holds count 1, entry 0 = 100 and bad-group byte 1 = F7.
#include "schemes/reservoir/BBMgr_SAM_PocketMory.h"

#include <cstring>
#include <new>

#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"

namespace {

const char* const kFile = kPocketMoryFile;
const char* const kAllocFailed = "Allocation of PocketMory buffers Failed.";
const char* const kGeometry = "Geometry not supported by the VFL context";

// A generated page's spare by main-area size: the sector codes from
// codes_at, 8 bytes each (code, 00); the code of W right after them, then
// its copy.
struct SPARE_LAYOUT {
  u32 main_bytes;
  u32 codes_at;
};
const SPARE_LAYOUT kSpareLayouts[] = {{2048, 16}, {4096, 24}};

const SPARE_LAYOUT* SpareLayoutOf(u32 main_bytes) {
  for (const SPARE_LAYOUT& l : kSpareLayouts)
    if (l.main_bytes == main_bytes) return &l;
  return nullptr;
}
u32 WCodeAt(const SPARE_LAYOUT& l) {
  return l.codes_at + 8 * (l.main_bytes / BBMgr_SAMSUNG_Pocketmory::SECTOR_BYTES);
}

}  // namespace

BBMgr_SAMSUNG_Pocketmory::BBMgr_SAMSUNG_Pocketmory(
    u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max, u32 mainarea_sz,
    u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width, u32 die_avail_start,
    u32 die_data_start, u32 die_avail_end, u32 die_data_end, u32 dev_avail_size,
    u32 bbmark_offset)
    : BadBlockMgr(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                  flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end,
                  die_data_end, dev_avail_size, bbmark_offset) {
  dbgprintf("BBMgr_SAMSUNG_Pocketmory: ctor\n");
}

BadBlockMgr* BBMgr_SAMSUNG_Pocketmory::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_SAMSUNG_Pocketmory>(p);
}

BBMgr_SAMSUNG_Pocketmory::~BBMgr_SAMSUNG_Pocketmory() {
  dbgprintf("BBMgr_SAMSUNG_Pocketmory: dtor\n");
  for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
    m_dwBlockMap[d] = nullptr;
    for (VflCxtRecord*& r : m_VFLCxt_p[d]) r = nullptr;
  }
  m_map_mem.Free();
  m_cxt_mem.Free();
  for (u8*& p : m_PageBuf) {
    delete[] p;
    p = nullptr;
  }
  delete[] m_ff_page_p;
  m_ff_page_p = nullptr;
}

// ---- settings, banks and the program map ----

void BBMgr_SAMSUNG_Pocketmory::Initialize() {
  dbgprintf("BBMgr_SAMSUNG_Pocketmory: Initialize\n");
  BadBlockMgr::Initialize();
  if (!GeometryCheck()) return;

  static const char* const kWhat[4] = {"Start", "End", "Length", "Option"};
  for (u32 n = 1; n <= NUM_AREAS; ++n) {
    u32* const value[4] = {&m_dwAreaStart[n - 1], &m_dwAreaEnd[n - 1], &m_dwAreaLength[n - 1],
                           &m_dwAreaOption[n - 1]};
    for (u32 k = 0; k < 4; ++k) {
      char name[40] = "";
      TextAppend(name, sizeof name, "PocketMory %u %s", (unsigned)n, kWhat[k]);
      SFValueGetPrivate(name, value[k], __LINE__, kFile);
    }
    if (End(n) > m_dev_blocks && End(n) != 0xFFFFFFFFu) {
      Raise(553, __LINE__, kFile, "Partition End Address exceeds device size.");
      return;
    }
  }

  const u32 option = m_dwAreaOption[0];
  m_dwKeyDiv = (option & 0xF0000000u) != 0 ? 2 : 1;
  m_dwTotBankNum = ((option & 0x0F000000u) != 0 ? 2 : 1) * m_dwKeyDiv;
  m_dwCxtStep = (option & 0x000F0000u) != 0 ? 2 : 1;
  dbgprintf("m_dwTotBankNum = %d\n", (int)m_dwTotBankNum);
  for (u32 b = 0; b < MAX_BANKS; ++b) {
    const bool used = b < m_dwTotBankNum;
    m_dwBankStart[b] = used ? b * (End(7) + 1) : 0;
    m_dwBankPhyStart[b] = used ? b * (m_dev_blocks / m_dwTotBankNum) : 0;
  }

  if (!AreasCheck()) return;
  ProgramMapPads();
  BuffersTake();
}

bool BBMgr_SAMSUNG_Pocketmory::GeometryCheck() {
  // The context page holds the 2012-byte record in its main area; the spare
  // layouts need their codes' room; the bad-group map has a bit per 8 blocks
  // in 256 bytes.
  const u32 main_bytes = m_page_size * m_dev_word_size;
  const u32 spare_bytes = m_spare_sz_words * m_dev_word_size;
  const SPARE_LAYOUT* l = SpareLayoutOf(main_bytes);
  const u32 spare_needed = l != nullptr ? WCodeAt(*l) + 2 * 8 : 4;
  if (main_bytes < MIN_MAIN_BYTES || spare_bytes < spare_needed || m_dev_blocks > MAX_BLOCKS) {
    Raise(552, __LINE__, kFile, kGeometry);
    return false;
  }
  return true;
}

void BBMgr_SAMSUNG_Pocketmory::OutOfRange(u32 n, const char* what, u16 line) {
  char text[64] = "";
  TextAppend(text, sizeof text, "Parameter out of range: PocketMory %u %s", (unsigned)n, what);
  Raise(553, line, kFile, text);
}

bool BBMgr_SAMSUNG_Pocketmory::AreasCheck() {
  // The areas follow each other within a bank and the banks fit the
  // device, so that no pad wraps; the record has room for the reserve's
  // states and for the context flags. Sums in 64 bits.
  for (u32 n = 1; n < NUM_AREAS; ++n)
    if ((u64)Start(n) + Length(n) > Start(n + 1)) {
      OutOfRange(n, "Length", __LINE__);
      return false;
    }
  if ((u64)Start(7) + Length(7) > (u64)End(7) + 1) {
    OutOfRange(7, "Length", __LINE__);
    return false;
  }
  if (End(7) == 0xFFFFFFFFu || ((u64)End(7) + 1) * m_dwTotBankNum > m_dev_blocks) {
    OutOfRange(7, "End", __LINE__);
    return false;
  }
  if ((u64)End(2) + 1 < (u64)Start(2) + Length(2)) {
    OutOfRange(2, "End", __LINE__);
    return false;
  }
  if (End(6) < Start(6) || End(6) >= Start(7)) {
    OutOfRange(6, "End", __LINE__);
    return false;
  }
  if (Start(7) - Start(6) > MAX_RESERVE || Start(6) - Start(5) > MAX_CXT_BLOCKS) {
    OutOfRange(6, "Start", __LINE__);
    return false;
  }
  return true;
}

void BBMgr_SAMSUNG_Pocketmory::ProgramMapPads() {
  // Pad i lies before area i + 1 (i = 0..5) or after area 7's Length
  // (i = 6), ending at the block before base. After area 7 the last block
  // the image fills stays selected, and so does End 7.
  for (u32 i = NUM_AREAS; i-- > 0;) {
    for (u32 b = 0; b < m_dwTotBankNum; ++b) {
      u32 base, pad;
      if (i == 6) {
        const u32 filled = Start(7) + Length(7);
        base = End(7);
        pad = End(7) > filled ? End(7) - filled : 0;
      } else if (i == 0) {
        base = pad = Start(1);
      } else {
        base = Start(i + 1);
        pad = Start(i + 1) - (Start(i) + Length(i));
      }
      m_dwPad[i] = pad;
      dbgprintf("dwBankCnt = %d, dwStart = %d, m_dwPad[%d] = %d\n", (int)b, (int)m_dwBankStart[b],
                (int)i, (int)pad);
      bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, m_dwBankStart[b] + base - pad, pad, false);
      bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, m_dwBankStart[b] + Start(5), 1, true);
    }
    bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, 0, 1, true);
  }
  m_flashapi_p->BlockFlagsApply();
}

void BBMgr_SAMSUNG_Pocketmory::BuffersTake() {
  for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
    if (m_dwBlockMap[d] != nullptr) continue;
    m_dwBlockMap[d] = m_map_mem[d].Alloc(m_flashapi_p, m_dev_blocks, kAllocFailed, __LINE__, kFile, 0xFF);
    if (m_dwBlockMap[d] == nullptr) return;
  }
  for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
    if (m_VFLCxt_p[d][0] != nullptr) continue;
    VflCxtRecord* r =
        m_cxt_mem[d].Alloc(m_flashapi_p, m_dwTotBankNum, kAllocFailed, __LINE__, kFile, 0xFF);
    if (r == nullptr) return;
    for (u32 b = 0; b < m_dwTotBankNum; ++b) m_VFLCxt_p[d][b] = r + b;
  }
  for (u8*& p : m_PageBuf) {
    if (p == nullptr) p = PageTake();
    if (p == nullptr) return;
  }
  if (m_ff_page_p == nullptr) m_ff_page_p = PageTake();
}

u8* BBMgr_SAMSUNG_Pocketmory::PageTake() {
  u8* p = new (std::nothrow) u8[PageBytes()];
  if (p == nullptr) {
    Raise(553, __LINE__, kFile, kAllocFailed);
    return nullptr;
  }
  std::memset(p, 0xFF, PageBytes());
  return p;
}

// ---- the scan and the block maps ----

int BBMgr_SAMSUNG_Pocketmory::CheckInitialBad(u32 blk, u32 dut) {
  if (dut >= MAX_SOCKET_NUM) return 1;
  for (u32 i = 0; i < m_num_listed[dut]; ++i)
    if (m_bad_list_p[dut][i].blk == blk) return 0;
  return 1;
}

int BBMgr_SAMSUNG_Pocketmory::SocketRefuse(u32 d, const char* text) {
  LogPost(text);
  return m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << d), 0, 1) == 0 ? 1 : 0;
}

int BBMgr_SAMSUNG_Pocketmory::BadBlocksReadNotify() {
  int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
    for (u32 b = 0; b < m_dwTotBankNum; ++b) {
      const u32 blk = m_dwBankPhyStart[b];
      if (!Bad(blk, d)) continue;
      char text[80] = "";
      TextAppend(text, sizeof text, "System block is bad, %d bad block in socket %d \n", (int)blk,
                 (int)SocketNumChange(d + 1));
      if (SocketRefuse(d, text) != 0) result = 1;
    }
  if (result == 0) result = MapBlocks();
  return result;
}

void BBMgr_SAMSUNG_Pocketmory::MapSet(u32 d, u32 b, u32 blk, u32 phys) {
  const u64 l = (u64)m_dwBankStart[b] + blk;
  const u64 limit = b + 1 < m_dwTotBankNum ? m_dwBankStart[b + 1] : m_dev_blocks;
  if (l < limit) m_dwBlockMap[d][l] = phys;
}

void BBMgr_SAMSUNG_Pocketmory::DataAreaMap(u32 d, u32 start, u32 length) {
  // The record's table holds each bad block x of the area as x itself; the
  // reserve block of entry i is Start 6 + i. An entry whose block would lie
  // in area 7 (more bad blocks than the reserve, a socket the VFS check has
  // failed) is not used: the bad block keeps its own number.
  const u32 reserve = Start(7) - Start(6);
  for (u32 r = start; r <= start + length; r += 2)
    for (u32 b = 0; b < m_dwTotBankNum; ++b) {
      const VflCxtRecord& rec = *m_VFLCxt_p[d][b];
      for (u32 blk = r; blk <= r + 1; ++blk) {
        u32 p = m_dwBankPhyStart[b] + blk;
        if (Bad(p, d))
          for (u32 i = 0; i < reserve; ++i)
            if (rec.table[i] == (u16)blk) {
              p = m_dwBankPhyStart[b] + Start(6) + i;
              break;
            }
        MapSet(d, b, blk, p);
      }
    }
}

int BBMgr_SAMSUNG_Pocketmory::MapBlocks() {
  for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
    if (m_dwBlockMap[d] == nullptr || m_VFLCxt_p[d][0] == nullptr) {
      Raise(32, __LINE__, kFile, "not intialized");
      return 0;
    }
  MakeVFLCxtLs();

  int result = 0;
  const u32 bank_blocks = m_dev_blocks / m_dwTotBankNum;
  for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
    const u32 shown = SocketNumChange(d + 1);
    for (u32 b = 0; b < m_dwTotBankNum; ++b)
      for (u32 k = 0; k < bank_blocks; ++k) MapSet(d, b, k, m_dwBankPhyStart[b] + k);

    // The TOC must keep Length 2 good blocks, the VFS reserve a block for
    // every bad data-area block; the maps are built all the same.
    u32 toc_bad = 0, data_bad = 0;
    for (u32 i = 0; i < m_num_listed[d]; ++i) {
      const u32 x = m_bad_list_p[d][i].blk;
      if (x >= Start(2) && x <= End(2)) ++toc_bad;
      if ((x >= Start(4) && x <= End(4)) || (x >= Start(7) && x <= End(7))) ++data_bad;
    }
    char text[80] = "";
    if ((u64)End(2) + 1 - ((u64)Start(2) + Length(2)) < toc_bad) {
      TextAppend(text, sizeof text, "Not enough blocks in TOC on DUT%d \n", (int)shown);
      result |= SocketRefuse(d, text);
    }
    for (u32 b = 0; b < m_dwTotBankNum; ++b)
      if (End(6) - Start(6) < data_bad) {
        text[0] = '\0';
        TextAppend(text, sizeof text, "Not enough blocks in VFS reserved area on DUT%d \n",
                   (int)shown);
        result |= SocketRefuse(d, text);
      }

    // The TOC head: the first good TOC block of the bank.
    for (u32 b = 0; b < m_dwTotBankNum; ++b) {
      u32 r = Start(2);
      if (End(2) > Start(2)) {
        r = End(2);
        for (u32 x = Start(2); x < End(2); ++x)
          if (!Bad(m_dwBankPhyStart[b] + x, d)) {
            r = x;
            break;
          }
      }
      MapSet(d, b, Start(2), m_dwBankPhyStart[b] + r);
    }

    // Pairs of good blocks from Start 3, bank 0.
    u32 next = 0;
    for (u32 r = Start(3); r <= Start(3) + Length(3); r += 2)
      if (!Bad(r, d) && !Bad(r + 1, d)) {
        MapSet(d, 0, Start(3) + next, r);
        MapSet(d, 0, Start(3) + next + 1, r + 1);
        next += 2;
      }

    DataAreaMap(d, Start(4), Length(4));

    // The context block: the first one whose flag says usable.
    for (u32 b = 0; b < m_dwTotBankNum; ++b) {
      VflCxtRecord& rec = *m_VFLCxt_p[d][b];
      for (u32 i = 0; i < 4; ++i)
        if (rec.cxt_flags[i] == 0) {
          rec.prev_cxt = (i + 3) % 4;
          MapSet(d, b, Start(5), m_dwBankPhyStart[b] + Start(5) + i);
          break;
        }
    }

    DataAreaMap(d, Start(7), Length(7));
  }
  return result;
}

void BBMgr_SAMSUNG_Pocketmory::BlockNumTranslate(u32 logical, u32 phys[4]) {
  if (logical >= m_dev_blocks) {
    Raise(40, __LINE__, kFile, nullptr);
    return;
  }
  for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
    if (m_dwBlockMap[d] == nullptr) {
      Raise(32, __LINE__, kFile, "not intialized");
      return;
    }
    if (m_dwBlockMap[d][logical] >= m_dev_blocks) {
      Raise(40, __LINE__, kFile, nullptr);
      return;
    }
  }
  for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) phys[d] = m_dwBlockMap[d][logical];
}

// ---- the VFL context records ----

void BBMgr_SAMSUNG_Pocketmory::MakeVFLCxtLs() {
  const u32 f = m_dwCxtStep;
  for (u32 d = 0; d < MAX_SOCKET_NUM; ++d)
    for (u32 b = 0; b < m_dwTotBankNum; ++b) {
      VflCxtRecord& r = *m_VFLCxt_p[d][b];
      const u32 phys0 = m_dwBankPhyStart[b];
      r.bank = b;
      for (u32 k = 0; k < VflCxtRecord::NUM_START_ENTRIES; ++k)
        r.starts[k] = k < VflCxtRecord::NUM_FIRST_STARTS ? (u16)(Start(7) / f + k) : 0xFFFF;
      r.zero_134 = r.zero_146 = r.zero_148 = 0;
      r.ones_136 = 0xFFFFFFFFu;
      r.prev_cxt = 3;
      std::memset(r.bad_group_map, 0xFF, sizeof r.bad_group_map);
      for (u16& e : r.table) e = 0;

      u32 count = 0;
      // The reserve's states: 0xFFFF bad, 0 good.
      for (u32 x = Start(6); x < Start(7); ++x) {
        const bool bad = Bad(phys0 + x, d);
        count += bad ? 1 : 0;
        r.table[x - Start(6)] = bad ? 0xFFFF : 0;
      }
      // The bad blocks of both data areas from entry 0 on, each with its
      // group's bit cleared (most significant bit first).
      u32 k = 0;
      auto data_bad = [&](u32 x) {
        ++count;
        if (k < VflCxtRecord::NUM_TABLE) r.table[k] = (u16)x;
        ++k;
        r.bad_group_map[x >> 6] &= (u8) ~(1u << (7 - ((x >> 3) & 7)));
      };
      for (u32 x = Start(4); x < Start(5); ++x)
        if (Bad(phys0 + x, d)) data_bad(x);
      // One flag byte per pair of context blocks; with f = 1 the odd block
      // of the pair decides.
      for (u32 x = Start(5); x < Start(6); x += f) {
        const bool bad = Bad(phys0 + x, d);
        count += bad ? 1 : 0;
        r.cxt_flags[(x - Start(5)) >> 1] = bad ? 1 : 0;
      }
      for (u32 x = Start(7); x < m_dev_blocks; ++x)
        if (Bad(phys0 + x, d)) data_bad(x);

      r.bad_count = (u16)count;
      r.eff_count = (u16)(f == 1 ? count : (count + 1) / 2);
    }
}

void BBMgr_SAMSUNG_Pocketmory::RecordWrite(const VflCxtRecord& r, u8* out) {
  st_le32(out + offsetof(VflCxtRecord, bank), r.bank);
  for (u32 k = 0; k < VflCxtRecord::NUM_START_ENTRIES; ++k)
    st_le16(out + offsetof(VflCxtRecord, starts) + 2 * k, r.starts[k]);
  st_le16(out + offsetof(VflCxtRecord, zero_134), r.zero_134);
  st_le32(out + offsetof(VflCxtRecord, ones_136), r.ones_136);
  st_le32(out + offsetof(VflCxtRecord, prev_cxt), r.prev_cxt);
  st_le16(out + offsetof(VflCxtRecord, bad_count), r.bad_count);
  st_le16(out + offsetof(VflCxtRecord, zero_146), r.zero_146);
  st_le16(out + offsetof(VflCxtRecord, zero_148), r.zero_148);
  st_le16(out + offsetof(VflCxtRecord, eff_count), r.eff_count);
  for (u32 i = 0; i < VflCxtRecord::NUM_TABLE; ++i)
    st_le16(out + offsetof(VflCxtRecord, table) + 2 * i, r.table[i]);
  std::memcpy(out + offsetof(VflCxtRecord, bad_group_map), r.bad_group_map,
              sizeof r.bad_group_map);
  std::memcpy(out + offsetof(VflCxtRecord, cxt_flags), r.cxt_flags, sizeof r.cxt_flags);
}

// ---- the generated pages ----

void BBMgr_SAMSUNG_Pocketmory::enc_mult(u8 fb, u8* out0, u8* out1, u8* out2, u8* out3, u8* out4,
                                        u8* out5, u8* out6) {
  u8 m[CODE_BYTES];
  ecc::PocketMoryMult(fb, m);
  u8* const out[CODE_BYTES] = {out0, out1, out2, out3, out4, out5, out6};
  for (u32 j = 0; j < CODE_BYTES; ++j) *out[j] = m[j];
}

void BBMgr_SAMSUNG_Pocketmory::MakeSpareData(u8* main, u8* spare, u8 type) {
  spare[0] = 0xFF;
  spare[1] = 0x00;
  spare[2] = 0xFF;
  spare[3] = 0xFF;
  const SPARE_LAYOUT* l = SpareLayoutOf(m_page_size * m_dev_word_size);
  if (l == nullptr) return;
  const u32 w_at = WCodeAt(*l);
  std::memset(spare + 4, 0xFF, l->codes_at - 4);
  spare[8] = type == 0 ? 0xFF : 0x00;
  for (u32 k = 0; k < l->main_bytes / SECTOR_BYTES; ++k) {
    u8* code = spare + l->codes_at + 8 * k;
    enc_reg(SECTOR_BYTES, main + SECTOR_BYTES * k, code);
    code[CODE_BYTES] = 0x00;
  }
  // W: the spare from byte 4 up to its own code, then 0xFF.
  u8 w[SECTOR_BYTES];
  std::memset(w, 0xFF, sizeof w);
  std::memcpy(w, spare + 4, w_at - 4);
  enc_reg(SECTOR_BYTES, w, spare + w_at);
  spare[w_at + CODE_BYTES] = 0x00;
  std::memcpy(spare + w_at + 8, spare + w_at, 8);
}

void BBMgr_SAMSUNG_Pocketmory::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                           ImagePageInfo& impi) {
  mode = DATA_MODE_SAME_FOR_ALL;
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  if (data[0] == nullptr) return;
  if (m_ff_page_p == nullptr) {  // the last buffer Initialize takes
    Raise(32, __LINE__, kFile, "not intialized");
    return;
  }
  const u32 main_bytes = m_page_size * m_dev_word_size;
  for (u32 b = 0; b < m_dwTotBankNum; ++b) {
    const bool flag_page = blk == m_dwBankStart[b] && page == FLAG_PAGE;
    const bool cxt_page = blk == m_dwBankStart[b] + Start(5) && page == 0;
    if (!flag_page && !cxt_page) continue;
    mode = DATA_MODE_PER_SOCKET;
    for (u32 d = 0; d < MAX_SOCKET_NUM; ++d) {
      const VflCxtRecord& rec = *m_VFLCxt_p[d][b];
      u8* buf = m_PageBuf[d];
      std::memset(buf, 0xFF, PageBytes());
      if (flag_page) {
        std::memcpy(buf, rec.cxt_flags, sizeof rec.cxt_flags);
      } else {
        std::memset(buf, 0x00, main_bytes);
        RecordWrite(rec, buf);
      }
      MakeSpareData(buf, buf + main_bytes, flag_page ? 0 : 1);
      data[d] = buf;
    }
    return;
  }
  // An image page that looks erased is not programmed.
  if (std::memcmp(data[0], m_ff_page_p, PageBytes()) == 0) data[0] = nullptr;
}
