// UbiSchemeBody: job map, block maps, template pages and page data of the
// UBI image schemes.
#include "schemes/partition/UbiSchemeBody.h"

#include <cstring>

#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"
#include "schemes/partition/QmpPartitionTable.h"

namespace {
const char kMalloc[] = "Malloc is not successful.";
}  // namespace

UbiSchemeBody::UbiSchemeBody(const UbiRules& rules, u32 dev_blocks, u32 img_blocks,
                             u32 pages_per_blk, u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz,
                             FlashProgAPI* flashapi_p, u8 dev_width, u32 die_avail_start,
                             u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                             u32 dev_avail_size, u32 bbmark_offset)
    : BBMgr_Qualcomm(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz, spare_sz,
                     flashapi_p, dev_width, die_avail_start, die_data_start, die_avail_end,
                     die_data_end, dev_avail_size, bbmark_offset),
      m_rules(rules) {}

UbiSchemeBody::~UbiSchemeBody() { dbgprintf("%s", m_rules.dtor_line); }

void UbiSchemeBody::SwapEndianBuff(u8* buf, u32 n) {
  for (u32 k = 0; k + 1 < n; k += 2) {
    const u8 t = buf[k];
    buf[k] = buf[k + 1];
    buf[k + 1] = t;
  }
}

void UbiSchemeBody::Initialize() {
  dbgprintf("%s::Initialize\n", m_rules.name);
  BadBlockMgr::Initialize();
  blankdatacheck = 0;
  currentblocknum = 0;
  if (m_rules.blank_rules)
    dbgprintf("blankdatacheck == %d, currentblocknum == %d\n", (int)blankdatacheck,
              (int)currentblocknum);
  if (m_rules.check && !m_rules.check(*this)) return;
  // Everything is read and checked before the first job-map change.
  if (!ubi::HeaderRead(*this, m_hdr, m_rules.file)) return;
  if (!ubi::FillRanges(*this, m_hdr, m_rules.overflow, m_rules.file)) return;
  JobMapSet();
  FlashProgAPI* api = m_flashapi_p;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    if (!m_dwBlockMap[s] &&
        !m_dwBlockMap[s].Alloc(api, m_img_blocks, kMalloc, __LINE__, m_rules.file, 0xFF))
      return;
    if (m_rules.boot_page && !m_boot_page_p[s] &&
        !m_boot_page_p[s].Alloc(api, m_page_sz_bytes, kMalloc, __LINE__, m_rules.file, 0xFF))
      return;
  }
  if (!TemplatesMake()) return;
  dbgprintf("%s", m_rules.loaded_line);
  if (m_rules.blank_rules && !m_blank_page_p)
    m_blank_page_p.Alloc(api, m_page_sz_bytes, kMalloc, __LINE__, m_rules.file, 0xFF);
}

void UbiSchemeBody::JobMapSet() {
  FlashProgAPI* api = m_flashapi_p;
  const u32 dev = m_dev_blocks;
  bbm::ProgramMapSet(api, dev, 0, m_hdr_blocks, false);
  api->BlockFlagsApply();
  for (u32 i = 0; i < m_hdr.listed; ++i) {
    if (!m_hdr.Ubi(i)) continue;
    const ubi::UbiPartitionEntry& e = m_hdr.m_ubi_entry[i];
    bbm::ProgramMapSet(api, dev, e.LStart + 1, e.LSize, true);
    api->BlockFlagsApply();
    const u32 st = m_hdr.m_Blank_info[i][0], end = m_hdr.m_Blank_info[i][1];
    if (m_hdr.m_pad_overflow && end == m_img_blocks && end - st < m_hdr.Fill(i)) {
      // The last template has no logical number of its own: block 0 carries it.
      bbm::ProgramMapSet(api, dev, 0, 1, true);
      api->BlockFlagsApply();
    }
    bbm::ProgramMapSet(api, dev, st, end - st, true);
    api->BlockFlagsApply();
  }
  const u32 total = m_hdr.m_tot_img_blks;
  if (total < m_img_blocks) {
    bbm::ProgramMapSet(api, dev, total, m_img_blocks - total, false);
    api->BlockFlagsApply();
  }
  if (m_rules.boot_page) {
    bbm::ProgramMapSet(api, dev, 0, 1, true);
    api->BlockFlagsApply();
  }
}

bool UbiSchemeBody::TemplatesMake() {
  FlashProgAPI* api = m_flashapi_p;
  const u32 p = m_page_sz_bytes;
  const u32 stride = m_rules.template_stride ? m_rules.template_stride : p;
  for (u32 i = 0; i < m_hdr.listed; ++i) {
    if (!m_hdr.Ubi(i)) {
      if (m_rules.blank_rules) dbgprintf("UBIFSNONE[%d]\n", (int)i);
      continue;
    }
    bbm::HostArray<u8>& t = m_template_page_p[i];
    if (t && m_rules.template_once) continue;
    // A buffer already held is filled again, never taken a second time.
    if (!t && !t.Alloc(api, p, kMalloc, __LINE__, m_rules.file)) return false;
    std::memset(t.get(), 0xFF, p);
    if (m_rules.build ? !m_rules.build(*this, i, t.get())
                      : !ubi::ImageRead(api, (i + 1) * stride, t.get(), p, m_rules.file))
      return false;
  }
  return true;
}

void UbiSchemeBody::BlockNumTranslate(u32 logical, u32 phys[4]) {
  if (logical >= m_img_blocks) {
    Raise(40, __LINE__, m_rules.file, nullptr);
    return;
  }
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) phys[s] = MapEntry(s, logical);
  const u32 total = m_hdr.m_tot_img_blks;
  bool traced = false;
  switch (m_rules.translate_trace) {
    case UbiTranslateTrace::kNone: break;
    case UbiTranslateTrace::kLastFills: traced = logical + 10 > total && logical < total; break;
    case UbiTranslateTrace::kLowBlocks: traced = logical >= 1 && logical <= 29; break;
  }
  if (traced)
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
      dbgprintf("skt = %d, blk = %d, actual blk = %d\n", (int)s, (int)logical, (int)phys[s]);
}

int UbiSchemeBody::BadBlocksReadNotify() {
  dbgprintf("%s::BadBlocksReadNotify\n", m_rules.name);
  int result = BadBlockMgr::BadBlocksReadNotify();
  if (result == 0)
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
      if (!MapBlocks(s)) result = 1;
  blankdatacheck = 0;
  currentblocknum = 0;
  return result;
}

bool UbiSchemeBody::MapBlocks(u32 s) {
  if (s == 0) dbgprintf("%s::MapBlocks \n", m_rules.name);
  u32* map = m_dwBlockMap[s].get();
  if (map == nullptr) return true;  // Initialize has not run
  for (u32 b = 0; b < m_img_blocks; ++b) map[b] = ubi::kUnmapped;
  const BB_LIST_ENTRY* list = m_bad_list_p[s];
  const u32 n = list ? m_num_listed[s] : 0;
  bool alive = true;
  u32 fill_first = m_hdr.m_tot_real_img_blks;
  for (u32 i = 0; i < m_hdr.listed; ++i) {
    const ubi::UbiPartitionEntry& e = m_hdr.m_ubi_entry[i];
    const u32 phys_end = e.PStart + e.PSize;
    u32 bad = 0;
    for (u32 k = 0; k < n; ++k) bad += list[k].blk >= e.PStart && list[k].blk < phys_end;
    if (bad > e.PSize - e.LSize &&
        !qmp::QmpPartitionTable(*this, nullptr, nullptr, nullptr, nullptr, m_rules.file)
             .ShortReport(s, i, qmp::kNotEnoughSkt))
      alive = false;
    if ((u64)e.LStart + e.LSize + 1 >= m_dev_blocks) {
      Raise(32, __LINE__, m_rules.file, "assert failed: endPart<m_dev_blocks");
      return false;
    }
    dbgprintf("part: %d, logBlock = %d, logEnd = %d, PhyBlock = %d, phyEnd = %d\n", (int)i,
              (int)(e.LStart + 1), (int)(e.LStart + e.LSize), (int)e.PStart, (int)(phys_end - 1));
    // The g-th good block of the partition takes data block g, then fill
    // block g - LSize; a block that finds no good block inside the range
    // stays unmapped, so nothing lands in a neighbour's blocks.
    const bool ubi = m_hdr.Ubi(i);
    u32 k = 0, g = 0;
    for (u32 phys = e.PStart; phys < phys_end; ++phys) {
      while (k < n && list[k].blk < phys) ++k;
      if (k < n && list[k].blk == phys) continue;
      if (g < e.LSize) {
        map[e.LStart + 1 + g] = phys;
      } else if (ubi) {
        const u64 logical = (u64)fill_first + (g - e.LSize);
        if (logical < m_img_blocks) map[logical] = phys;
      }
      ++g;
    }
    if (ubi) {
      dbgprintf("ubi: %d, dwSt = %d, dwNextSt = %d\n", (int)i, (int)fill_first,
                (int)(fill_first + m_hdr.Fill(i)));
      fill_first += m_hdr.Fill(i);
    }
  }
  if (m_hdr.m_pad_overflow) map[0] = n == 0 ? m_dev_blocks - 1 : ubi::kUnmapped;
  if (m_rules.boot_page) {
    map[0] = 0;
    u8* page = m_boot_page_p[s].get();
    if (page) {
      std::memset(page, 0xFF, m_page_sz_bytes);
      m_rules.boot_page(*this, s, page);
    }
  }
  return alive;
}

bool UbiSchemeBody::Blank(const u8* page) const {
  return page && m_blank_page_p && std::memcmp(page, m_blank_page_p.get(), m_page_sz_bytes) == 0;
}

void UbiSchemeBody::TemplatePerSocket(u32 i, u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4]) {
  mode = DATA_MODE_PER_SOCKET;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    data[s] = i < ubi::kEntries ? m_template_page_p[i].get() : nullptr;
    if (MapEntry(s, blk) == ubi::kUnmapped) {
      data[s] = nullptr;
      dbgprintf("Skip to program on skt %d: block_num == %d && page_num == %d\n", (int)s, (int)blk,
                (int)page);
    }
  }
}

void UbiSchemeBody::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                ImagePageInfo& impi) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, impi);
  auto none = [&] {
    mode = DATA_MODE_SAME_FOR_ALL;
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = nullptr;
  };
  if (blk == 0 && m_rules.boot_page) {
    if (page != 0) return none();
    mode = DATA_MODE_PER_SOCKET;
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
      data[s] = m_boot_page_p[s].get();
      dbgprintf("zero block : block_num == %d && page_num == %d on Skt = %d\n", (int)blk,
                (int)page, (int)s);
    }
    return;
  }
  if (blk == 0 && m_hdr.m_pad_overflow) {
    if (page != 0) return none();
    return TemplatePerSocket(m_hdr.FillOwner(m_img_blocks - 1), 0, page, mode, data);
  }
  if (blk >= m_hdr.m_tot_real_img_blks && blk < m_hdr.m_tot_img_blks) {
    const u32 i = m_hdr.FillOwner(blk);
    if (page != 0 || i == ubi::kEntries || (m_rules.blank_rules && !Blank(data[0])))
      return none();
    return TemplatePerSocket(i, blk, page, mode, data);
  }
  if (!m_rules.blank_rules || blk == 0 || blk >= m_hdr.m_tot_real_img_blks) return;
  const u32 i = m_hdr.DataOwner(blk);
  if (i == ubi::kEntries) return;
  if (currentblocknum != blk) {
    blankdatacheck = 0;
    currentblocknum = 0;
  }
  if (page == 0 && Blank(data[0])) {
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) data[s] = m_template_page_p[i].get();
    blankdatacheck = 1;
    currentblocknum = blk;
  } else if (blankdatacheck == 1 && currentblocknum == blk && page != 0) {
    none();
  }
}
