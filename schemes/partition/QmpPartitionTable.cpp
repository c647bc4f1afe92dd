// QmpPartitionTable: reading, deselection, block map and mark table of the
// QMP family's sixteen-partition table.
//
// Walk of one partition {Start 10, End 19, Length 8}, socket list {12, 13}:
//
//   logical  10 11 12 13 14 15 16 17 | 18 19     (18, 19: no data)
//   physical 10 11 14 15 16 17 18 19 | 20 21
#include "schemes/partition/QmpPartitionTable.h"

#include <cstdio>
#include <cstring>

#include "frame/LM_Phapi.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace qmp {

namespace {
const char* const kMallocFailed = "Malloc is not successful.";
const char* const kOffsetName = "Bad Block Marker Offset";
}  // namespace

// The three tables receive pointers into store, so store must outlive them and stay where it is.
// Entry i carries the number first + i: with first = 1, entry 0 is named with 1.
void SettingNamesFill(SettingNameStore& store, const SettingFormats& formats, int first,
                      const char* start_sf[kPartitions], const char* end_sf[kPartitions],
                      const char* length_sf[kPartitions]) {
  const char* const fmts[3] = {formats.start, formats.end, formats.length};
  const char** tables[3] = {start_sf, end_sf, length_sf};
  for (int f = 0; f < 3; ++f) {
    for (u32 i = 0; i < kPartitions; ++i) {
      char* name = store.text[f][i];
      std::snprintf(name, SettingNameStore::kNameMax, fmts[f], first + (int)i);
      tables[f][i] = name;
    }
  }
}

void MapTranslate(BadBlockMgr& scheme, const bbm::HostArraySet<u32>& maps, u32 logical, u32 phys[4],
                  const char* file) {
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    // Tested before the map is indexed. On the error phys[] may already be filled for lower
    // sockets. An unmapped entry is no error here and is handed on as it stands.
    if (logical >= scheme.m_dev_blocks || !maps[s]) {
      scheme.m_flashapi_p->ErrorRaise(40, __LINE__, file, nullptr);
      return;
    }
    phys[s] = maps[s][logical];
  }
}

void QmpPartitionTable::Raise553(const char* text) const {
  if (m_scheme.m_flashapi_p != nullptr)
    m_scheme.m_flashapi_p->ErrorRaise(553, __LINE__, m_file, text);
  else
    ExcErrorMsg(553, __LINE__, m_file, text);
}

// Fills entry i and derives its Size, then leaves the finer limits to check, which may be null.
// False means that an error has been raised and the caller should read no further.
bool QmpPartitionTable::ReadEntry(u32 i, const char* start_name, const char* end_name,
                                  const char* length_name, EntryCheck check, bool optional) {
  const char* const names[3] = {start_name, end_name, length_name};
  u32* const values[3] = {&m_start[i], &m_end[i], &m_length[i]};
  for (int f = 0; f < 3; ++f) {
    if (!optional) {
      m_scheme.SFValueGetPrivate(names[f], values[f], __LINE__, m_file);
      continue;
    }
    *values[f] = kUnused;
    // Restored after a failed lookup, so an absent optional setting reads as unused whatever the
    // lookup wrote.
    if (!m_scheme.m_flashapi_p->SpecialFeatureGet(names[f], values[f])) *values[f] = kUnused;
  }
  // Start 10 and End 19 give 10. An End below Start wraps here, and an unused entry with both at
  // kUnused gets 1, so Size has a meaning only once the entry is known to be used and in order.
  m_size[i] = m_end[i] - m_start[i] + 1;
  if (m_end[i] != kUnused && m_end[i] >= m_scheme.m_dev_blocks) {
    Raise553("Partition End Address exceeds device size.");
    return false;
  }
  return check == nullptr || check(*this, i);
}

bool QmpPartitionTable::Read(const char* const start_sf[], const char* const end_sf[],
                             const char* const length_sf[], u32 count, EntryCheck check,
                             bool optional) {
  // The count is cut to the table's entries, since ReadEntry indexes the arrays without a test of
  // its own.
  if (count > m_entries) count = m_entries;
  for (u32 i = 0; i < count; ++i)
    if (!ReadEntry(i, start_sf[i], end_sf[i], length_sf[i], check, optional)) return false;
  return true;
}

bool QmpPartitionTable::ReadFormatted(const SettingFormats& formats, int first, u32 count,
                                      EntryCheck check) {
  if (count > m_entries) count = m_entries;
  for (u32 i = 0; i < count; ++i) {
    // The names live on the stack for one entry only; SettingNamesFill serves callers that need
    // them to last.
    char names[3][SettingNameStore::kNameMax];
    std::snprintf(names[0], sizeof names[0], formats.start, first + (int)i);
    std::snprintf(names[1], sizeof names[1], formats.end, first + (int)i);
    std::snprintf(names[2], sizeof names[2], formats.length, first + (int)i);
    if (!ReadEntry(i, names[0], names[1], names[2], check)) return false;
  }
  return true;
}

// An EntryCheck for ReadEntry. It compares entry i with entry i - 1, so entries must be read in
// ascending order. A used entry after an unused one is refused, which keeps the used entries
// together at the front.
bool QmpPartitionTable::QmpLimitsCheck(const QmpPartitionTable& t, u32 i) {
  if (!t.Used(i)) return true;
  const char* text = nullptr;
  // End against Start comes first because Size has wrapped when they are reversed. The overlap
  // test uses the previous data end, not its End: after {Start 0, End 9, Length 8} a Start of 8
  // passes and 7 does not.
  if (t.End(i) < t.Start(i))
    text = "Partition Start address exceeds end address.";
  else if (t.Size(i) < t.Length(i))
    text = "Partition length exceeds partition size.";
  else if ((u64)t.Start(i) + t.Length(i) > t.Scheme().m_dev_blocks)
    text = "Partition length exceeds device size.";
  else if (i > 0 && (!t.Used(i - 1) || t.Start(i) < (u64)t.Start(i - 1) + t.Length(i - 1)))
    text = "Partition overlap.";
  if (text == nullptr) return true;
  t.Raise553(text);
  return false;
}

bool QmpPartitionTable::UsedPartitionCheck(const char* start_sf0) const {
  // Entry 0 answers for the whole table once QmpLimitsCheck has run, as no used entry can then
  // follow an unused one.
  if (Used(0)) return true;
  char text[kLogBufSize] = "";
  std::snprintf(text, sizeof text, "No used partition: %s is -1.", start_sf0);
  Raise553(text);
  return false;
}

// Clears the half-open run [bottom, top) from the top down. b stays one above the block it clears,
// so a bottom of 0 ends the loop without wrapping. An empty run does nothing, and the apply is
// left to the caller.
void QmpPartitionTable::DeselectRun(u64 bottom, u64 top) const {
  const u32 dev = m_scheme.m_dev_blocks;
  if (top > dev) top = dev;
  for (u64 b = top; b > bottom; --b)
    m_scheme.m_flashapi_p->BlockFlagSet(BLOCK_MAP_PROGRAM, (u32)(b - 1), false);
}

// Goes from the last entry to the first, clearing the gap in front of each used entry and the tail
// behind the last used one. On 64 blocks with {0, 9, 8} and {10, 19, 8}, entry 2 clears 63 down to
// 18 (count 46), entry 1 clears 9 and 8 (count 2) and entry 0 has no gap (count 0).
void QmpPartitionTable::Deselect(u32 unused[], bool traces) const {
  const u32 dev = m_scheme.m_dev_blocks;
  for (u32 n = m_entries; n > 0; --n) {
    const u32 i = n - 1;
    // Where the previous partition's data end (the device's first block for
    // entry 0); 64 bits, so that a broken table cannot wrap a run.
    const u64 prev_end = i == 0 ? 0 : (u64)m_start[i - 1] + m_length[i - 1];
    u32 count = 0;
    if (!Used(i)) {
      // Only the first unused entry after a used one owns the tail; later unused entries count 0.
      if (i > 0 && Used(i - 1)) {
        count = dev - (u32)prev_end;
        DeselectRun(prev_end, dev);
      }
    } else {
      // With the table full no unused entry follows to clear the tail, so the last entry does it.
      // That run is not added to its count, which is the gap in front of it.
      if (i == m_entries - 1) {
        const u64 data_end = (u64)m_start[i] + m_length[i];
        if (data_end != dev) DeselectRun(data_end, dev);
      }
      count = m_start[i] - (u32)prev_end;
      DeselectRun(prev_end, m_start[i]);
    }
    unused[i] = count;
    if (traces) {
      if (Used(i) && i != m_entries - 1) dbgprintf("PassCCCCC\n");
      if (Used(i) ? i == 0 : i > 0 && Used(i - 1))
        dbgprintf("m_dwPad[%d]=%x\n", (int)i, (unsigned)count);
    }
    m_scheme.m_flashapi_p->BlockFlagsApply();
  }
}

BlockList QmpPartitionTable::SocketList(u32 s) const {
  const BadBlockMgr::BB_LIST_ENTRY* list = m_scheme.m_bad_list_p[s];
  // A missing list becomes an empty one, so BadCount and Walk need no null test.
  return BlockList{list, nullptr, list != nullptr ? m_scheme.m_num_listed[s] : 0};
}

// Counts over Start to End, both included, and not just over the data: a bad spare block takes
// away room as well. Socket list {12, 13} gives 2 for {Start 10, End 19, Length 8}.
u32 QmpPartitionTable::BadCount(u32 s, u32 i, const BlockList* given) const {
  const BlockList list = given != nullptr ? *given : SocketList(s);
  u32 count = 0;
  for (u32 k = 0; k < list.count; ++k)
    if (list[k] >= m_start[i] && list[k] <= m_end[i]) ++count;
  return count;
}

// The room is Size - Length, which needs Length at or below Size or it wraps. For {10, 19, 8} it
// is 2: a count of 2 passes and 3 is reported. After a report the result is still true while the
// host has a socket left, so true does not mean that socket s fits.
bool QmpPartitionTable::EnoughCheck(u32 s, u32 i, u32 count, const char* wording) const {
  return count <= m_size[i] - m_length[i] || ShortReport(s, i, wording);
}

// wording must take two %d, the partition and then the socket number as shown to the user; the
// failure itself uses the mask 1 << s. False when SocketsFail returns 0.
bool QmpPartitionTable::ShortReport(u32 s, u32 i, const char* wording) const {
  char line[kLogBufSize] = "";
  std::snprintf(line, sizeof line, wording, (int)i, (int)BadBlockMgr::SocketNumChange(s + 1));
  FlashProgAPI* api = m_scheme.m_flashapi_p;
  api->EventLogPost(line);
  return api->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) != 0;
}

// Gives logical blocks Start to End the socket's good blocks from Start upward, stored at index j
// + offset. The list must be in ascending order, since k and p advance together.
void QmpPartitionTable::Walk(u32 s, u32 i, u32* map, u32 offset, bool clip, u32 trace_from,
                             const BlockList* given, WalkResult result) const {
  const u32 start = m_start[i], end = m_end[i];
  if (end >= m_scheme.m_dev_blocks) {
    ExcErrorMsg(32, __LINE__, m_file, "assert failed: endPart<m_dev_blocks");
    return;
  }
  if ((s32)start < 0) {
    ExcErrorMsg(32, __LINE__, m_file, "assert failed: logBlock>=0");
    return;
  }
  if ((s32)start > (s32)end) return;
  const BlockList list = given != nullptr ? *given : SocketList(s);
  const u32 listed = list.count;
  // Every partition walks the socket's list from its beginning; entries
  // below the partition are passed over, a run of bad blocks is stepped
  // over at once.
  u32 k = 0;
  while (k < listed && list[k] < start) ++k;
  u32 p = start;
  // Bounding j + offset in 64 bits keeps the map index inside the device even with a large offset.
  for (u32 j = start; j <= end && (u64)j + offset < m_scheme.m_dev_blocks; ++j) {
    while (k < listed && list[k] == p) {
      ++p;
      ++k;
    }
    const u32 phys = p++;
    // The map entry is left as it was, which is unmapped after MapSocket's fill. For {40, 49, 9}
    // with 42 and 44 bad, logical 47 takes 49 and logical 48 would take 50, past End. Without clip
    // the walk runs on past End, as 18 -> 20 in the example at the top.
    if (clip && phys > end) {
      if (phys >= trace_from) dbgprintf("m_dwBlockMap[3][%x]=%x\n", (unsigned)j, (unsigned)kUnmapped);
      continue;
    }
    map[j + offset] = result != nullptr ? result(m_scheme, phys) : phys;
  }
}

// Rebuilds socket s's whole map. False stops at the partition that failed, with later ones
// unmapped and their counts 0. A socket without a map counts as done.
bool QmpPartitionTable::MapSocket(u32 s, u32* map, u32 bad_counts[], const char* wording,
                                  CountCheck count_check, bool clip, u32 no_fail_from,
                                  const BlockList* list, WalkResult result) const {
  if (map == nullptr) return true;
  // Bytes of 0xFF make each entry unmapped, so blocks outside the partitions do not keep a block
  // from an earlier build.
  std::memset(map, 0xFF, (size_t)m_scheme.m_dev_blocks * sizeof(u32));
  for (u32 i = 0; i < m_entries; ++i) bad_counts[i] = 0;
  for (u32 i = 0; i < m_entries; ++i) {
    if (!Used(i)) continue;
    bad_counts[i] = BadCount(s, i, list);
    if (count_check != nullptr && !count_check(*this, s, i, bad_counts[i])) return false;
    // A partition starting at no_fail_from or above skips the room check and is walked even when
    // short; clip then decides whether its overrun is stored.
    const bool may_fail = m_start[i] < no_fail_from;
    if (may_fail && !EnoughCheck(s, i, bad_counts[i], wording)) return false;
    Walk(s, i, map, 0, clip, no_fail_from, list, result);
  }
  return true;
}

// Takes blocks out and puts none back, so a block deselected earlier stays out. With offset 4,
// {10, 19, 8} keeps blocks 14 to 21. One apply at the end covers the whole pass.
void QmpPartitionTable::KeepDataRanges(u32 offset) const {
  FlashProgAPI* api = m_scheme.m_flashapi_p;
  for (u32 b = 0; b < m_scheme.m_dev_blocks; ++b) {
    bool keep = false;
    for (u32 i = 0; i < m_entries && !keep && b >= offset; ++i) {
      if (!Used(i)) continue;
      const u64 first = (u64)m_start[i] + offset;
      keep = b >= first && b < first + m_length[i];
    }
    if (!keep) api->BlockFlagSet(BLOCK_MAP_PROGRAM, b, false);
  }
  api->BlockFlagsApply();
}

void QmpPartitionTable::MapsAlloc(bbm::HostArraySet<u32>& maps) const {
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    // Held maps are reused, so a repeated call allocates only what is missing; the first refusal
    // ends the loop.
    if (maps[s]) continue;
    if (maps[s].Alloc(m_scheme.m_flashapi_p, m_scheme.m_dev_blocks, kMallocFailed, __LINE__, m_file,
                      0xFF) == nullptr)
      return;
  }
}

bool QmpPartitionTable::PageSizeCheck() const {
  // The product is in bytes: 1024 words of 2 bytes pass as 2048.
  const u32 bytes = m_scheme.m_page_size * m_scheme.m_dev_word_size;
  if (bytes == 512 || bytes == 2048 || bytes == 4096 || bytes == 8192) return true;
  Raise553("Page Size is not supported");
  return false;
}

bool QmpPartitionTable::MarkTableBuild(bbm::HostArray<u16>& table) const {
  return MarkTableBuild(table, m_scheme.m_spare_sz_words * m_scheme.m_dev_word_size);
}

// Allocates a table of skip codes closed by the end code; the builders then overwrite single
// skips. entries must be at least 1, as the last one is written without a test.
u16* QmpPartitionTable::MarkTableTake(bbm::HostArray<u16>& table, u32 entries,
                                       const char* refused) const {
  u16* t = table.Alloc(m_scheme.m_flashapi_p, entries, refused, __LINE__, m_file);
  if (t == nullptr) return nullptr;
  for (u32 k = 0; k + 1 < entries; ++k) t[k] = BBMARK_CODE_SKIP;
  t[entries - 1] = BBMARK_CODE_END;
  return t;
}

bool QmpPartitionTable::MarkTableFixed(bbm::HostArray<u16>& table, const FixedMarks& by8,
                                       const FixedMarks& by16) const {
  // True means built by this call; a table already held is kept and answers false, just as an
  // error does.
  if (table) return false;
  const u32 word = m_scheme.m_dev_word_size;
  if (word != 1 && word != 2) {
    Raise553("device data width specified niether 16 nor 8!?");
    return false;
  }
  const FixedMarks& f = word == 1 ? by8 : by16;
  u16* t = MarkTableTake(table, f.entries);
  if (t == nullptr) return false;
  for (u32 k = 0; k < f.count; ++k)
    if (f.at[k] + 1 < f.entries)
      t[f.at[k]] = word == 1 ? BBMARK_CODE_LOW_AND : BBMARK_CODE_WORD_AND;
  return true;
}

bool QmpPartitionTable::MarkTableV21(bbm::HostArray<u16>& table, bool word_half) const {
  if (table) return false;
  const u32 word = m_scheme.m_dev_word_size;
  const u32 p0 = m_scheme.m_page_size == 512 && word == 1 ? 5 : 0;
  u32 p = p0;
  if (!m_scheme.m_flashapi_p->SpecialFeatureGet("BB Mark position", &p)) p = p0;
  // With word_half the setting is a byte position and the table is indexed by words: position 10
  // becomes entry 5.
  const u32 at = word == 2 && word_half ? p / 2 : p;
  // Entry 63 of the 64 holds the end code, so 62 is the highest place for a mark.
  if ((word == 1 || word == 2) && at > 62) {
    Raise553("Parameter out of range: BB Mark position");
    return false;
  }
  u16* t = MarkTableTake(table, 64);
  if (t == nullptr) return false;
  if (word != 1 && word != 2) {
    Raise553("device data width specified niether 16 nor 8!?");
    return false;
  }
  // The default position is marked as well as the chosen one; without the setting both are the
  // same entry.
  t[p0] = t[at] = word == 1 ? BBMARK_CODE_LOW_AND : BBMARK_CODE_WORD_AND;
  return true;
}

bool QmpPartitionTable::MarkTableBuild(bbm::HostArray<u16>& table, u32 entries,
                                       const char* refused) const {
  if (table) return false;
  if (entries < 2) {
    // No room for a mark entry before the end code.
    Raise553("Page Size is not supported");
    return false;
  }
  FlashProgAPI* api = m_scheme.m_flashapi_p;
  u16* t = MarkTableTake(table, entries, refused);
  if (t == nullptr) return false;

  u32 valid = 0, offset = 0, masks = 0;
  // Each absent setting counts as 0, which leaves the default mark positions and the default code
  // for the word size.
  if (!api->SpecialFeatureGet("Special BB Mark Valid", &valid)) valid = 0;
  if (!api->SpecialFeatureGet(kOffsetName, &offset)) offset = 0;
  if (!api->SpecialFeatureGet("Bad Block Mark Masks", &masks)) masks = 0;

  u16 code;
  if (m_scheme.m_dev_word_size == 1) {
    code = BBMARK_CODE_LOW_AND;
  } else if (m_scheme.m_dev_word_size == 2) {
    code = BBMARK_CODE_WORD_AND;
    // The mask setting matters only on 16-bit devices and only with a nonzero valid; values other
    // than 1 and 2 keep the whole-word code.
    if (valid != 0 && masks == 1) code = BBMARK_CODE_LOW_AND;
    if (valid != 0 && masks == 2) code = BBMARK_CODE_HIGH_AND;
  } else {
    Raise553("device data width specified niether 16 nor 8!?");
    return false;
  }
  // Entries 0 and 5 are below the end code on every page this family
  // accepts; the guard keeps a tiny spare area from losing its end code.
  t[0] = code;
  if (m_scheme.m_page_size * m_scheme.m_dev_word_size == 512 && 5 + 1 < entries) t[5] = code;
  if (valid != 0) {
    // entries is at least 2 here, so the subtraction cannot wrap. With 64 entries offset 62 is the
    // last accepted, as 63 holds the end code. The marks set above stay beside this one.
    if (offset > entries - 2) {
      Raise553("Invalid setting for \"Bad Block Marker Offset\"");
      return false;
    }
    t[offset] = code;
  }
  return true;
}

}  // namespace qmp
