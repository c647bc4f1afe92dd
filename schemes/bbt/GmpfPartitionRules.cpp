// GmpfPartitionRules: reading and checking the entries, the job map, the
// mark table, the identity-filled skip maps and the listing.
#include "schemes/bbt/GmpfPartitionRules.h"

#include <cstdio>

#include "bbm/BadBlockMgr.h"
#include "frame/LM_Phapi.h"
#include "platform/FlashProgAPI.h"

namespace gmpf {

namespace {

const char* const kMarkValidSetting = "Special BB Mark Valid";
const char* const kMarkOffsetSetting = "Bad Block Marker Offset";
const char* const kMarkMasksSetting = "Bad Block Mark Masks";

}  // namespace

// Formats even when the scheme has no flash API; the text then stays in m_log and nothing is
// posted. The next call overwrites that one buffer, so an argument must not point into it.
void PartitionRules::PostV(const char* fmt, va_list ap) const {
  vsnprintf(m_log, qmp::kLogBufSize, fmt, ap);
  FlashProgAPI* api = m_table.Scheme().m_flashapi_p;
  if (api != nullptr) api->EventLogPost(m_log);
}

void PartitionRules::Post(const char* fmt, ...) const {
  va_list ap;
  va_start(ap, fmt);
  PostV(fmt, ap);
  va_end(ap);
}

// ---- the entries and the job map ----

bool PartitionRules::EntryLimitsCheck(const qmp::QmpPartitionTable& t, u32 i) {
  // The first test that matches decides, so one entry raises at most one text. End is inclusive:
  // behind a partition 0 .. 19, a Start of 19 is refused as an overlap and 20 passes.
  const char* text = nullptr;
  if (t.End(i) == qmp::kUnused)
    return true;
  else if (t.End(i) < t.Start(i))
    text = "Partition Start address exceeds end address.";
  else if (t.Size(i) < t.Length(i))
    text = "Partition length exceeds partition size.";
  else if (i > 0 && t.Start(i) <= t.End(i - 1))
    text = "Partition overlap.";  // -1 is the largest value: also a used entry behind an unused one
  if (text == nullptr) return true;
  t.Raise553(text);
  return false;
}

bool PartitionRules::PartitionsRead(const char* const start_sf[], const char* const end_sf[],
                                    const char* const length_sf[]) {
  // Read works on a local copy of the const m_table. The other methods read the entries through
  // m_table, so both must refer to the same scheme arrays.
  qmp::QmpPartitionTable t = m_table;
  if (!t.Read(start_sf, end_sf, length_sf, qmp::kPartitions, EntryLimitsCheck) ||
      !t.UsedPartitionCheck(start_sf[0]))
    return false;
  // Reached only when the entries were accepted; a refusal leaves the scheme's old maximum in
  // place. With entries 0 to 2 used the result is 3, and the loops over partitions stop there.
  m_max = 0;
  for (u32 i = 0; i < qmp::kPartitions; ++i)
    if (t.Used(i)) m_max = (s32)i + 1;
  return true;
}

void PartitionRules::JobMapSelect(int except) const {
  BadBlockMgr& scheme = m_table.Scheme();
  const u32 dev = scheme.m_dev_blocks;
  // Clearing the whole device must come first, because the loop only adds ranges. Start 0, End 19
  // and Length 18 put blocks 0 .. 17 back in; 18 and 19 stay out of the job although they belong
  // to the partition.
  bbm::ProgramMapSet(scheme.m_flashapi_p, dev, 0, dev, false);
  // An entry with End -1 passes the reading unchecked; its selection still
  // stops at the device's last block.
  for (s32 p = 0; p < m_max; ++p)
    if (p != except)
      bbm::ProgramMapSet(scheme.m_flashapi_p, dev, m_table.Start((u32)p), m_table.Length((u32)p),
                         true);
}

// ---- the mark table ----

bool PartitionRules::MarkSettingsRead(MarkSettings& m) const {
  FlashProgAPI* api = m_table.Scheme().m_flashapi_p;
  api->SpecialFeatureGet(kMarkValidSetting, &m.valid);
  api->SpecialFeatureGet(kMarkOffsetSetting, &m.offset);
  api->SpecialFeatureGet(kMarkMasksSetting, &m.masks);
  // The extra code must lie inside the table and leave the end code alone.
  if (m.valid == 0 || m.offset < kMarkCodes - 1) return true;
  // Offset 62 is the highest accepted. With the mark not valid, any offset passes, because
  // MarkTableBuild then never uses it as an index.
  m_table.Raise553("Invalid setting for \"Bad Block Marker Offset\"");
  return false;
}

// Indexes the table with m.offset unchecked, so MarkSettingsRead must have accepted m first. The
// width is tested after the end code is set: an unknown width raises but leaves an allocated,
// terminated table without any compare code.
void PartitionRules::MarkTableBuild(bbm::HostArray<u16>& table, const MarkSettings& m) const {
  const BadBlockMgr& scheme = m_table.Scheme();
  if (!table.Alloc(scheme.m_flashapi_p, kMarkCodes, "Malloc is not successful.", __LINE__,
                   m_table.File(), 0))
    return;
  u16* codes = table.get();
  codes[kMarkCodes - 1] = BBMARK_CODE_END;
  if (scheme.m_dev_word_size != 1 && scheme.m_dev_word_size != 2) {
    m_table.Raise553("device data width specified nither 16 nor 8!?");
    return;
  }
  if (scheme.m_dev_word_size == 1) {
    codes[scheme.m_page_size == 512 ? 5 : 0] = BBMARK_CODE_LOW_AND;
    if (m.valid != 0) codes[m.offset] = BBMARK_CODE_LOW_AND;
    return;
  }
  // Page sizes here count bus words, so 256 words on this bus are a 512-byte page, the same size
  // the 8-bit branch tests as 512.
  const bool small = scheme.m_page_size == 256;
  codes[0] = BBMARK_CODE_WORD_AND;
  if (small) codes[5] = BBMARK_CODE_WORD_AND;
  if (m.valid == 0) return;
  codes[m.offset] = BBMARK_CODE_WORD_AND;
  if (m.masks != 1 && m.masks != 2) return;
  // A 16-bit mark compared in one byte only.
  const u16 c = m.masks == 1 ? BBMARK_CODE_LOW_AND : BBMARK_CODE_HIGH_AND;
  // Must follow the WORD_AND assignments, since it replaces them. With masks 1, offset 3 and
  // 1024-word pages, codes 0 and 3 both end as LOW_AND; the choice is not limited to the extra
  // offset.
  codes[m.offset] = codes[0] = c;
  if (small) codes[5] = c;
}

// ---- maps ----

bool PartitionRules::MapSocket(u32 s, int except) const {
  u32* map = m_maps[s].get();
  // A socket without a map counts as no failure, and its bad counts keep their old values.
  if (map == nullptr) return true;
  const u32 dev = m_table.Scheme().m_dev_blocks;
  // The identity fill comes before the walks, so blocks outside the partitions, and those of the
  // excepted one, translate to themselves and nothing survives from an earlier scan.
  for (u32 b = 0; b < dev; ++b) map[b] = b;
  for (u32 p = 0; p < qmp::kPartitions; ++p) m_bad[s][p] = 0;
  // A failed check only clears this flag. The loop goes on, so the counts and maps of the
  // remaining partitions are still completed for the listing.
  bool left = true;
  for (s32 p = 0; p < m_max; ++p) {
    if (!m_table.Used((u32)p)) continue;
    const u32 count = m_table.BadCount(s, (u32)p);
    m_bad[s][p] = count;
    if (!m_table.EnoughCheck(s, (u32)p, count, qmp::kNotEnoughDut)) left = false;
    if (p != except) m_table.Walk(s, (u32)p, map);
  }
  return left;
}

void PartitionRules::Translate(u32 logical, u32 phys[4]) const {
  BadBlockMgr& scheme = m_table.Scheme();
  // The error path returns with phys untouched, so a caller must not use it after the raise.
  // Without a flash API the same error goes through ExcErrorMsg.
  if (logical > scheme.m_dev_blocks - 1) {
    if (scheme.m_flashapi_p != nullptr)
      scheme.m_flashapi_p->ErrorRaise(552, __LINE__, m_table.File(), "Wrong Block # Passed In");
    else
      ExcErrorMsg(552, __LINE__, m_table.File(), "Wrong Block # Passed In");
    return;
  }
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s)
    phys[s] = m_maps[s] ? m_maps[s][logical] : logical;
}

int PartitionRules::TablePageQuery(u32 dev_blocks, int idx, int& blk, int& page) {
  if (idx < 0 || idx >= kTablePages) return 0;
  // On a device of 1024 blocks, idx 0 gives block 1020 and idx 3 gives 1023. A refused idx leaves
  // blk and page as they were.
  blk = (int)(dev_blocks - kTablePages + (u32)idx);
  page = 0;
  return 1;
}

// ---- the listing ----

void PartitionRules::PartitionLine(u32 s, u32 p) const {
  // The header depends on p alone, so it appears for each listed socket even if partition 0 is
  // unused.
  if (p == 0) Post("Skt P StartB EndB Size BB");
  if (!m_table.Used(p)) return;
  // Sockets are shown as 4 - s: index 3 prints as 1 and index 0 as 4.
  Post("%3X %1X %4d %4d %4d %4d", (unsigned)(4 - s), (unsigned)p, (int)m_table.Start(p),
       (int)m_table.End(p), (int)m_table.Length(p), (int)m_bad[s][p]);
}

void PartitionRules::MappedLines(u32 s, bool always) const {
  const BadBlockMgr& scheme = m_table.Scheme();
  for (u32 k = 0; k < scheme.m_num_listed[s]; ++k) {
    const u32 b = scheme.m_bad_list_p[s][k].blk;
    // A listed block at or past the device's end has no map entry; it is shown as mapped to itself
    // instead of being read from beyond the map.
    const u32 to = b < scheme.m_dev_blocks && m_maps[s] ? m_maps[s][b] : b;
    if (to == b && !always)
      Post("SKT:%d, Blocks mapped %d --> Not used", (int)(4 - s), (int)b);
    else
      Post("SKT:%d, Blocks mapped %d --> %d", (int)(4 - s), (int)b, (int)to);
  }
}

void PartitionRules::Listing(bool always) const {
  const u16 active = theLM_Phapi.ActiveDUTMaskGet();
  // Counting s down makes the printed socket numbers rise. The test decrements after comparing, so
  // the unsigned s ends the loop without being used as an index below 0.
  for (u32 s = BadBlockMgr::MAX_SOCKET_NUM; s-- > 0;) {
    if (!(active & (1u << s))) continue;
    for (s32 p = 0; p < m_max; ++p) PartitionLine(s, (u32)p);
  }
  for (u32 s = BadBlockMgr::MAX_SOCKET_NUM; s-- > 0;) MappedLines(s, always);
}

// ---- the table read-back ----

int PartitionRules::BadBlockInfoGet(const TableScan& scan, u8* info) const {
  if (info == nullptr || scan.found_page == -1 || !scan.info) return 0;
  BadBlockMgr& scheme = m_table.Scheme();
  const u16 active = theLM_Phapi.ActiveDUTMaskGet();
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    // A found_block of 0 means no table, so block 0 can't stand for a table's place.
    if (!(active & (1u << s)) || scan.found_block[s] != 0) continue;
    Post("Fresh and Reprogram devices are mixed %x", (unsigned)scan.found_page);
    // The mask names one socket, so sockets whose table was found are not failed. An answer of 0
    // is only recorded in the scheme's flag; the info is still copied and 1 returned.
    if (scheme.m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0x4242, 1) == 0)
      scan.no_socket_left = true;
  }
  const u8* bad = scan.info.get();
  for (u32 b = 0; b < scheme.m_dev_blocks; ++b) info[b] = bad[b];
  return 1;
}

}  // namespace gmpf
