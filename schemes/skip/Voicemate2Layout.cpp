#include "schemes/skip/Voicemate2Layout.h"

#include <cstring>

#include "ecc/bits.h"
#include "ecc/hamming.h"
#include "platform/FlashProgAPI.h"
#include "platform/endian.h"
#include "platform/rtos.h"

namespace vm2 {

namespace {

const char kName[] = "Voicemate2";
const char* const kPageAllocFailed = "Allocation of Voicemate2 page Failed.";
const char* const kImageCopyFailed = "ImageBufGet Failed";
const char* const kWorkSpaceSmall = "Work Space not large enough, check Database !!!";

const u32 kFirstManagementBlock = 65;
const u32 kFirstRunEntry = 2;      // address entry of the first management run
const u32 kEntriesAt = 10;         // byte of address entry 0
const u32 kCode0At = 124;          // code of bytes 0..127
const u32 kDynEntriesAt = 128;     // byte of dynamic-region entry 0
const u32 kCode1At = 252;          // code of bytes 128..255
const u32 kBadListAt = 256;        // byte of the bad-block list
const u32 kDynSlotsPerRegion = 30;  // image copies, then one set per socket
const u32 kDynCopies = 6;

}  // namespace

u32 CodeWithRegisters(const u8* data, u8 len, u8& c, u8& rl, u8& rh, u8& xor0) {
  const u32 code = ecc::Voicemate2Code(data, len);
  u8 x = 0;
  for (u32 i = 0; i < len; ++i) x ^= data[i];
  c = ecc::BitRev8((u8)(code >> 16));
  rh = ecc::BitRev8((u8)(code >> 8));
  rl = ecc::BitRev8((u8)code);
  xor0 = x;
  return code;
}

Voicemate2Scheme::Voicemate2Scheme(const Layout& layout, u32 dev_blocks, u32 img_blocks,
                                   u32 pages_per_blk, u32 blk_bad_max, u32 mainarea_sz,
                                   u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                                   u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
                                   u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset)
    : BBMgr_Skip(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                 flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end,
                 die_data_end, dev_avail_size, bbmark_offset),
      m_dyn_cnt(layout.dyn_fixed),
      m_main_bytes(m_page_size * m_dev_word_size),
      m_spare_bytes(m_spare_sz_words * m_dev_word_size),
      m_page_bytes(m_main_bytes + m_spare_bytes),
      m_layout(layout) {}

Voicemate2Scheme::~Voicemate2Scheme() { m_mgmt_page_p.Free(); }

u32 Voicemate2Scheme::Value(const Bound& b) const {
  const u32 end_dyn = m_dev_blocks - m_layout.tail_blocks;
  switch (b.base) {
    case Bound::FROM_D: return m_dev_blocks + (u32)b.offset;
    case Bound::FROM_R0: return end_dyn - kDynBlocks * m_dyn_cnt + (u32)b.offset;
    case Bound::FROM_RE: return end_dyn + (u32)b.offset;
    default: return (u32)b.offset;
  }
}

u32 Voicemate2Scheme::SlotsNeeded() const {
  u32 n = m_layout.dyn_slot + kDynSlotsPerRegion * m_dyn_cnt;
  for (u32 i = 0; i < m_layout.num_tables; ++i)
    if (m_layout.tables[i].slot + 10 > n) n = m_layout.tables[i].slot + 10;
  return n;
}

void Voicemate2Scheme::Initialize() {
  const char* file = m_layout.file;
  // The region bounds are counted back from the device end: a smaller device
  // would make them wrap and name blocks that do not exist.
  const u64 needed =
      (u64)m_layout.before_dynamic + (u64)kDynBlocks * m_dyn_cnt + m_layout.tail_blocks;
  if (m_dev_blocks < needed) {
    char text[80] = "";
    TextAppend(text, sizeof text, "Voicemate2 layout needs a device of at least %u blocks",
               (unsigned)needed);
    Raise(552, __LINE__, file, text);
    return;
  }
  // Every block address up to the device end (the last entries) must fit
  // the 32-bit words of the management page and the tables.
  if ((u64)m_dev_blocks * BlockAddress() > 0xFFFFFFFFull) {
    Raise(552, __LINE__, file, "Voicemate2 block addresses do not fit 32 bits");
    return;
  }
  // The longest list the base check lets through, from byte 256.
  if ((u64)kBadListAt + 4ull * ((u64)m_blk_bad_max + 1) > m_page_bytes) {
    Raise(552, __LINE__, file, "Voicemate2 management page too small for the bad-block list");
    return;
  }

  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_mgmt_page_p[s])
      m_mgmt_page_p[s].Alloc(m_flashapi_p, m_page_bytes, kPageAllocFailed, __LINE__, file);
    if (!m_mgmt_page_p[s]) return;  // a host whose error call returns
  }

  u8* work = nullptr;
  const u32 size = m_flashapi_p->WorkSpaceGet(&work);
  const u64 bs = BlockBytes();
  if (work == nullptr || (u64)size < (u64)SlotsNeeded() * bs) {
    Raise(545, __LINE__, file, kWorkSpaceSmall);
    return;
  }
  m_work_p = work;

  auto copy = [&](u32 block, u32 slot) {
    const u64 off = (u64)block * bs;
    u8* dst = Slot(slot);
    if (off > 0xFFFFFFFFull || m_flashapi_p->ImageBufGet((u32)off, &dst, (u32)bs) < bs) {
      Raise(553, __LINE__, file, kImageCopyFailed);
      return false;
    }
    return true;
  };
  for (u32 m = 0; m < m_dyn_cnt; ++m)
    for (u32 k = 0; k < kDynCopies; ++k)
      if (!copy(DynBlock(m, k), m_layout.dyn_slot + kDynSlotsPerRegion * m + k)) return;
  for (u32 i = 0; i < m_layout.num_tables; ++i) {
    const FixedTable& t = m_layout.tables[i];
    if (!copy(t.table_block, t.slot) || !copy(t.table_block + 1, t.slot + 1)) return;
  }

  // The first management block is always programmed.
  bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, kFirstManagementBlock, 1, true);
  m_flashapi_p->BlockFlagsApply();

  BadBlockMgr::Initialize();
}

u32 Voicemate2Scheme::NumBlocksProgGet() { return m_dev_blocks; }

u32 Voicemate2Scheme::NumBlocksReadGet() { return NumBlocksProgGet(); }

void Voicemate2Scheme::BlockNumTranslate(u32 logical, u32 phys[4]) {
  bool clamped[4];
  Place(logical, phys, clamped);
}

void Voicemate2Scheme::Place(u32 logical, u32 phys[4], bool clamped[4]) {
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) clamped[s] = false;
  const char* file = m_layout.file;
  // Skip from start with no device-end error, then at most last.
  auto skip = [&](u32 l, u32 start, u32 s_only, bool bounded, u32 last) {
    u32 tmp[4] = {0, 0, 0, 0};
    SkipWalk(l, tmp, start, 0, file);
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
      if (s_only < MAX_SOCKET_NUM && s != s_only) continue;
      phys[s] = tmp[s];
      if (bounded && phys[s] > last) {
        phys[s] = last;
        clamped[s] = true;
      }
    }
  };
  for (u32 i = 0; i < m_layout.num_regions; ++i) {
    const Region& r = m_layout.regions[i];
    const u32 first = Value(r.first), last = Value(r.last);
    if (logical < first || logical > last) continue;
    switch (r.kind) {
      case Region::SKIP_OPEN:
        skip(logical, first, MAX_SOCKET_NUM, false, 0);
        return;
      case Region::SKIP:
        skip(logical, first, MAX_SOCKET_NUM, true, last);
        return;
      case Region::PILE:
        // The last block of the pile owns the physical block.
        for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
          phys[s] = last;
          clamped[s] = logical != last;
        }
        return;
      case Region::MANAGEMENT: {
        u32 off = logical - first, run = 0;
        while (run + 1 < m_layout.num_runs && off >= m_layout.runs[run].size)
          off -= m_layout.runs[run++].size;
        for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = m_mgmt_blk[s][run] + off;
        return;
      }
      case Region::DYNAMIC: {
        const u32 m = (logical - first) / kDynBlocks, c = (logical - first) % kDynBlocks;
        const u32 rm = first + kDynBlocks * m;
        if (c >= 68) {
          skip(logical, rm + 68, MAX_SOCKET_NUM, true, rm + kDynBlocks - 1);
          return;
        }
        for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
          const u32 f1 = m_dyn_blk[s][m][0], f2 = m_dyn_blk[s][m][1];
          if (c < 2) {
            phys[s] = f1 + c;
          } else if (c < 4) {
            phys[s] = f2 + c - 2;
          } else {
            skip(f2 + 2 + (c - 4), f2 + 2, s, true, rm + 67);
          }
        }
        return;
      }
    }
  }
  // Past the device.
  Raise(40, __LINE__, file, nullptr);
}

long Voicemate2Scheme::SocketSlot(u32 blk, u32 s) const {
  for (u32 i = 0; i < m_layout.num_tables; ++i) {
    const FixedTable& t = m_layout.tables[i];
    if (blk == t.table_block) return (long)(t.slot + 2 + 2 * s);
    if (blk == t.table_block + 1) return (long)(t.slot + 3 + 2 * s);
  }
  const u32 r0 = DynStart(0);
  if (blk < r0 || blk - r0 >= kDynBlocks * m_dyn_cnt) return -1;
  const u32 m = (blk - r0) / kDynBlocks, c = (blk - r0) % kDynBlocks;
  long k = c < 4 ? (long)c : c == 68 ? 4 : c == 69 ? 5 : -1;
  if (k < 0) return -1;
  return (long)(m_layout.dyn_slot + kDynSlotsPerRegion * m + kDynCopies * (s + 1)) + k;
}

void Voicemate2Scheme::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                   ImagePageInfo& impi) {
  if (blk >= m_dev_blocks || page >= m_pages_per_blk) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
    return;
  }
  if (m_work_p == nullptr) {
    Raise(32, __LINE__, m_layout.file, "not intialized");
    return;
  }
  u32 phys[4];
  bool sits_out[4];
  Place(blk, phys, sits_out);
  u8* own[4] = {nullptr, nullptr, nullptr, nullptr};
  bool per_socket = false, need_image = false;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (page == 0 && (blk == 0 || blk == kFirstManagementBlock)) {
      own[s] = m_mgmt_page_p[s].get();
    } else {
      const long slot = SocketSlot(blk, s);
      if (slot >= 0) own[s] = Slot((u32)slot) + (size_t)page * m_page_sz_bytes;
    }
    if (own[s] != nullptr || sits_out[s]) per_socket = true;
    if (own[s] == nullptr && !sits_out[s]) need_image = true;
  }
  if (!per_socket) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
    return;
  }
  u8* image = nullptr;
  if (need_image) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
    image = data[0];
  }
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    data[s] = sits_out[s] ? nullptr : own[s] != nullptr ? own[s] : image;
  mode = DATA_MODE_PER_SOCKET;
}

void Voicemate2Scheme::ResetPage(u32 s) {
  u8* page = m_mgmt_page_p[s].get();
  std::memset(page, 0xFF, m_page_bytes);
  std::memcpy(page, kName, sizeof kName - 1);
  for (u32 i = 0; i < m_layout.num_entries; ++i) {
    const Entry& e = m_layout.entries[i];
    if (!e.found) Store_Address_Into_Managment_Block(s, kEntriesAt + 4 * e.index, Value(e.block));
  }
}

void Voicemate2Scheme::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
    if (m_mgmt_page_p[s]) ResetPage(s);
  if (m_work_p == nullptr) return;
  const size_t bs = BlockBytes();
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    for (u32 m = 0; m < m_dyn_cnt; ++m) {
      const u32 base = m_layout.dyn_slot + kDynSlotsPerRegion * m;
      for (u32 k = 0; k < kDynCopies; ++k)
        std::memcpy(Slot(base + kDynCopies * (s + 1) + k), Slot(base + k), bs);
    }
    for (u32 i = 0; i < m_layout.num_tables; ++i) {
      const FixedTable& t = m_layout.tables[i];
      std::memcpy(Slot(t.slot + 2 + 2 * s), Slot(t.slot), bs);
      std::memcpy(Slot(t.slot + 3 + 2 * s), Slot(t.slot + 1), bs);
    }
  }
}

void Voicemate2Scheme::Store_Address_Into_Managment_Block(u32 socket, u32 index, u32 block) {
  st_be32(m_mgmt_page_p[socket].get() + index, block * BlockAddress());
}

void Voicemate2Scheme::Store_ECC_Into_Managment_Block(u32 socket, u32 which, u32 code) {
  st_be32(m_mgmt_page_p[socket].get() + (which == 0 ? kCode0At : kCode1At), code);
}

u32 Voicemate2Scheme::Search_Valid_Block(u32 socket, u32 block) {
  return Assign_Dynamic_Region(socket, block, 1);
}

u32 Voicemate2Scheme::Assign_Dynamic_Region(u32 socket, u32 block, u32 count) {
  u64 start = block;
  for (;;) {
    if (start + count > m_dev_blocks) {
      Raise(40, __LINE__, m_layout.file, nullptr);
      return 0;
    }
    // Move past the highest listed block of the candidate run.
    u64 highest = ~(u64)0;
    for (u32 i = 0; i < m_num_listed[socket]; ++i) {
      const u64 b = m_bad_list_p[socket][i].blk;
      if (b >= start && b < start + count && (highest == ~(u64)0 || b > highest)) highest = b;
    }
    if (highest == ~(u64)0) return (u32)start;
    start = highest + 1;
  }
}

void Voicemate2Scheme::FillPage(u32 s) {
  u8* page = m_mgmt_page_p[s].get();
  for (u32 i = 0; i < m_layout.num_entries; ++i) {
    const Entry& e = m_layout.entries[i];
    if (e.found)
      Store_Address_Into_Managment_Block(s, kEntriesAt + 4 * e.index,
                                         Search_Valid_Block(s, Value(e.block)));
  }
  u32 x = kFirstManagementBlock, entry = kFirstRunEntry;
  for (u32 i = 0; i < m_layout.num_runs; ++i) {
    const Run& r = m_layout.runs[i];
    const u32 p = r.size == 1 ? Search_Valid_Block(s, x) : Assign_Dynamic_Region(s, x, r.size);
    m_mgmt_blk[s][i] = p;
    Store_Address_Into_Managment_Block(s, kEntriesAt + 4 * entry++, p);
    for (u32 c = 0; c < r.tail_copies; ++c)
      Store_Address_Into_Managment_Block(s, kEntriesAt + 4 * entry++, p + r.size);
    x = p + r.size;
  }
  std::memset(page + kCode0At, 0xFF, 4);
  Store_ECC_Into_Managment_Block(s, 0, tools_calculate_ecc(page, 128));

  for (u32 m = 0; m < m_dyn_cnt; ++m) {
    const u32 rm = DynStart(m);
    const u32 f1 = Assign_Dynamic_Region(s, rm, 2);
    const u32 f2 = Assign_Dynamic_Region(s, f1 + 2, 2);
    m_dyn_blk[s][m][0] = f1;
    m_dyn_blk[s][m][1] = f2;
    const u32 g1 = Search_Valid_Block(s, rm + 68);
    const u32 g2 = Search_Valid_Block(s, g1 + 1);
    const u32 blocks[6] = {f1, f2, rm + 68, g1, g2, rm + kDynBlocks};
    for (u32 k = 0; k < 6; ++k)
      Store_Address_Into_Managment_Block(s, kDynEntriesAt + 4 * (6 * m + k), blocks[k]);
  }
  std::memset(page + kCode1At, 0xFF, 4);
  Store_ECC_Into_Managment_Block(s, 1, tools_calculate_ecc(page + 128, 128));

  // Initialize made room for every list the base check lets through.
  for (u32 j = 0; j < m_num_listed[s] && kBadListAt + 4 * j + 4 <= m_page_bytes; ++j)
    Store_Address_Into_Managment_Block(s, kBadListAt + 4 * j, m_bad_list_p[s][j].blk);
}

template <class TableSlot, class CodeSlot, class Target>
void Voicemate2Scheme::Patch(TableSlot table, CodeSlot code, Target target) {
  const u32 a = BlockAddress(), bs = BlockBytes();
  // Read from socket 0's copy, each word before any copy is written there.
  const u8* src = table(0);
  for (u32 o = 0; o + 4 <= bs; o += 4) {
    const u32 w = ld_be32(src + o);
    if (w == 0xFFFFFFFFu) continue;
    const u32 b = w / a;
    // An address past the device names no block of it: kept as it is.
    if (b >= m_dev_blocks) continue;
    u32 to[4];
    target(b, to);
    for (u32 t = 0; t < MAX_SOCKET_NUM; ++t) {
      if (to[t] == b) continue;
      const u32 moved = w + a * (to[t] - b);
      u8 bytes[4];
      st_be32(bytes, moved);
      st_be32(table(t) + o, moved);
      st_be32(code(t) + o, tools_calculate_ecc(bytes, 4));
    }
  }
}

int Voicemate2Scheme::BadBlocksReadNotify() {
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_mgmt_page_p[s] || m_work_p == nullptr) {
      Raise(32, __LINE__, m_layout.file, "not intialized");
      return 0;
    }
  }
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) FillPage(s);

  // The address tables of the dynamic regions: table k with its codes in k2.
  static const u32 kTables[3][2] = {{0, 2}, {1, 3}, {4, 5}};
  for (u32 m = 0; m < m_dyn_cnt; ++m) {
    const u32 base = m_layout.dyn_slot + kDynSlotsPerRegion * m;
    for (const auto& tk : kTables) {
      Patch([&](u32 t) { return Slot(base + kDynCopies * (t + 1) + tk[0]); },
            [&](u32 t) { return Slot(base + kDynCopies * (t + 1) + tk[1]); },
            [&](u32 b, u32 to[4]) { BlockNumTranslate(b, to); });
    }
  }
  // The management address tables: every address into the target block.
  for (u32 i = 0; i < m_layout.num_tables; ++i) {
    const FixedTable& ft = m_layout.tables[i];
    Patch([&](u32 t) { return Slot(ft.slot + 2 + 2 * t); },
          [&](u32 t) { return Slot(ft.slot + 3 + 2 * t); },
          [&](u32, u32 to[4]) {
            for (u32 t = 0; t < MAX_SOCKET_NUM; ++t)
              to[t] = m_mgmt_blk[t][ft.target_run] + ft.target_offset;
          });
  }
  return 0;
}

}  // namespace vm2
