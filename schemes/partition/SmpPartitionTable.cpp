// SmpPartitionTable: reading, job maps, block maps and mark table of the SMP
// schemes.
//
// Pair mode, range [20, 23] in partition [16, 31], socket list {21}:
//
//   logical  16 17 18 19 | 20 21 | 22 23 | 24 25 ..
//   physical 16 17 18 19 | 22 23 | 24 25 | 26 27 ..   (pair 20, 21 lost whole)
#include "schemes/partition/SmpPartitionTable.h"

#include <cstdio>
#include <cstring>

#include "platform/FlashProgAPI.h"

namespace smp {

namespace {

// The setting name of partition n's field ("Start", "End" or "Length").
struct FieldName {
  FieldName(u32 n, const char* field) {
    std::snprintf(text, sizeof text, "SMP Partition %u %s", (unsigned)n, field);
  }
  char text[40];
};

}  // namespace

bool SkipPartitions(const qmp::QmpPartitionTable& t, u32 s, u32 first, u32 stop, u32* map,
                    u32* bad_counts, const char* wording) {
  for (u32 i = first; i < stop; ++i) {
    if (!t.Used(i)) continue;
    bad_counts[i] = t.BadCount(s, i);
    if (!t.EnoughCheck(s, i, bad_counts[i], wording)) return false;
    t.Walk(s, i, map);
  }
  return true;
}

void SmpTable::Read(u32 per_block, u32 min_number) {
  FlashProgAPI* api = m_scheme.m_flashapi_p;
  m_scheme.SFValueGetPrivate(kNumberName, &m_dwPartitionNum, __LINE__, m_file);
  bbm::SettingRangeCheck(api, kNumberName, m_dwPartitionNum, min_number, m_capacity, __LINE__,
                         m_file);
  if (m_dwPartitionNum > m_capacity) {  // a host that returns: nothing is read
    m_dwPartitionNum = 0;
    return;
  }
  const qmp::QmpPartitionTable t = Qmp();
  for (u32 i = 0; i < m_dwPartitionNum; ++i) {
    u32 start = 0, end = 0, length = 0;
    m_scheme.SFValueGetPrivate(FieldName(i + 1, "Start").text, &start, __LINE__, m_file);
    m_scheme.SFValueGetPrivate(FieldName(i + 1, "End").text, &end, __LINE__, m_file);
    m_scheme.SFValueGetPrivate(FieldName(i + 1, "Length").text, &length, __LINE__, m_file);
    m_start[i] = start / per_block;
    m_end[i] = end / per_block;
    m_length[i] = length / per_block + (length % per_block != 0 ? 1 : 0);
    m_size[i] = m_end[i] - m_start[i] + 1;
    const char* text = nullptr;
    if (m_end[i] >= m_scheme.m_dev_blocks)
      text = "Partition End Address exceeds device size.";
    else if (m_start[i] > m_end[i])
      text = "Partition Start address exceeds end address.";
    else if (m_length[i] > m_size[i])
      text = "Partition length exceeds partition size.";
    else if (i > 0 && m_start[i] <= m_end[i - 1])
      text = "Partition overlap.";
    if (text != nullptr) {
      m_dwPartitionNum = i;  // a host that returns keeps the partitions checked so far
      t.Raise553(text);
      return;
    }
    m_tail[i] = m_size[i] - m_length[i];
  }
}

void SmpTable::TailsDeselect(u32 first) const {
  FlashProgAPI* api = m_scheme.m_flashapi_p;
  for (u32 n = m_dwPartitionNum; n > first; --n) {
    const u32 i = n - 1;
    for (u32 k = 0; k < m_tail[i]; ++k) api->BlockFlagSet(BLOCK_MAP_PROGRAM, m_end[i] - k, false);
  }
}

void SmpTable::GapsDeselect() const {
  FlashProgAPI* api = m_scheme.m_flashapi_p;
  const u32 dev = m_scheme.m_dev_blocks;
  u32 from = 0;  // first block after the previous partition
  for (u32 j = 0; j < m_dwPartitionNum; ++j) {
    bbm::ProgramMapSet(api, dev, from, m_start[j] - from, false);
    from = m_end[j] + 1;
  }
  bbm::ProgramMapSet(api, dev, from, dev - from, false);
}

bool SmpTable::MapSocket(u32 s, u32* map, const char* wording, bool whole_first,
                         const PairRange& pairs) const {
  if (map == nullptr) return true;
  std::memset(map, 0xFF, (size_t)m_scheme.m_dev_blocks * sizeof(u32));
  u32* bad = m_bad + s * m_capacity;
  for (u32 i = 0; i < m_capacity; ++i) bad[i] = 0;

  const qmp::QmpPartitionTable t = Qmp();
  const u32 number = m_dwPartitionNum;
  u32 first = 0;
  if (whole_first && number > 0) {
    // Partition 1's room check with Length taken as Size: any listed block
    // in it is one too many, since its tail stays in the job.
    const qmp::QmpPartitionTable whole(m_scheme, m_start, m_end, m_size, m_size, m_file,
                                       m_capacity);
    if (!SkipPartitions(whole, s, 0, 1, map, bad, wording)) return false;
    first = 1;
  }
  u32 paired = number;  // the partition that holds the pair range, if any
  for (u32 i = first; pairs.present && i < number; ++i)
    if (m_start[i] <= pairs.start && pairs.end <= m_end[i]) {
      paired = i;
      break;
    }
  if (paired == number) return SkipPartitions(t, s, first, number, map, bad, wording);

  if (!SkipPartitions(t, s, first, paired, map, bad, wording)) return false;
  bad[paired] = t.BadCount(s, paired);
  const bool short_of_room = bad[paired] > m_size[paired] - m_length[paired];
  if (!t.EnoughCheck(s, paired, bad[paired], wording)) return false;
  PairWalk(s, paired, map, pairs);
  if (!short_of_room && !PairLossCheck(s, paired, map, wording)) return false;
  return SkipPartitions(t, s, paired + 1, number, map, bad, wording);
}

void SmpTable::PairWalk(u32 s, u32 i, u32* map, const PairRange& pairs) const {
  const BadBlockMgr::BB_LIST_ENTRY* list = m_scheme.m_bad_list_p[s];
  const u32 listed = list != nullptr ? m_scheme.m_num_listed[s] : 0;
  const u32 start = m_start[i], end = m_end[i];
  // Every listed block below p has been passed over at each step, so "the
  // next listed block is p or p + 1" is list[k] <= p + 1.
  u32 k = 0;
  while (k < listed && list[k].blk < start) ++k;
  u32 p = start;
  for (u32 j = start; j <= end;) {
    if (j >= pairs.start && j < pairs.end) {
      while (k < listed && list[k].blk <= p + 1) {
        while (k < listed && list[k].blk <= p + 1) ++k;
        p += 2;
      }
      map[j] = p;
      map[j + 1] = p + 1;
      j += 2;
      p += 2;
    } else {
      while (k < listed && list[k].blk == p) {
        ++p;
        ++k;
      }
      map[j++] = p++;
    }
  }
}

bool SmpTable::PairLossCheck(u32 s, u32 i, const u32* map, const char* wording) const {
  // A lost pair costs two blocks where the room check counted one: a data
  // block past End would land on the next partition or past the device.
  for (u32 j = m_start[i]; j < m_start[i] + m_length[i]; ++j) {
    if (map[j] <= m_end[i]) continue;
    // A count past every partition's room makes the report and the failure.
    return Qmp().EnoughCheck(s, i, 0xFFFFFFFFu, wording);
  }
  return true;
}

void SmpTable::MarkTableBuild(bbm::HostArray<u16>& table) const {
  Qmp().MarkTableBuild(table, kMarkCodes);
}

}  // namespace smp
