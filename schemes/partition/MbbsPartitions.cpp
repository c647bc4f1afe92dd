// MbbsPartitions: reading, limits, job map, flags, skip branch and holes of
// the MBBS partition table.
#include "schemes/partition/MbbsPartitions.h"

#include <cstdio>
#include <cstring>

#include "platform/FlashProgAPI.h"
#include "schemes/partition/SmpPartitionTable.h"

namespace mbbs {

namespace {

// The order is the order of v[0], v[1] and v[2] in Read, so Start is looked up first and Size
// last.
const char* const kFields[3] = {"Start", "Length", "Size"};

struct Name {
  char text[48];
};
// The text is returned by value: a caller may pass PartitionName(...).text straight into a call,
// because the temporary lives until that full expression ends, but must not keep the pointer.
Name PartitionName(u32 i, const char* field) {
  Name n;
  std::snprintf(n.text, sizeof n.text, "ALG_MBBS: Partition %u %s", (unsigned)i, field);
  return n;
}
Name BbsName(u32 j) {
  Name n;
  std::snprintf(n.text, sizeof n.text, "ALG_MBBS: BBS %u partition", (unsigned)j);
  return n;
}

}  // namespace

void MbbsPartitions::Read() const {
  FlashProgAPI* api = m_scheme.m_flashapi_p;
  const qmp::QmpPartitionTable t = Qmp();
  for (u32 i = 0; i < kPartitions; ++i) {
    u32 v[3] = {0, 0, 0};
    bool present = true;
    // Stops at the first absent setting, so Length is not asked for without a Start, nor Size
    // without a Length.
    for (u32 f = 0; f < 3 && present; ++f)
      present = api->SpecialFeatureGet(PartitionName(i, kFields[f]).text, &v[f]);
    if (!present) {
      // All four arrays get the mark, which lets Present decide from Start alone.
      m_start[i] = m_length[i] = m_size[i] = m_end[i] = kAbsent;
      continue;
    }
    m_start[i] = v[0];
    m_length[i] = v[1];
    m_size[i] = v[2];
    const char* text = nullptr;
    // The first text that applies wins. The sums are 64-bit so that a large Start cannot wrap
    // below the limit. Touching partitions pass: Start 0, Size 10 allows a next Start of 10, while
    // 9 is an overlap. An absent predecessor is refused too, so present partitions run from 0
    // without a gap.
    if (m_length[i] > m_size[i])
      text = "Partition size too small for data.";
    else if (i > 0 && (!Present(i - 1) || (u64)m_start[i - 1] + m_size[i - 1] > m_start[i]))
      text = "Partition overlap.";
    else if ((u64)m_start[i] + m_size[i] > m_scheme.m_dev_blocks)
      text = "Partition End Address exceeds device size.";
    if (text != nullptr) {
      t.Raise553(text);
      return;
    }
    m_end[i] = m_start[i] + m_size[i] - 1;
  }
}

void MbbsPartitions::BbsRead(u32 bbs[2]) const {
  for (u32 j = 0; j < 2; ++j) {
    bbs[j] = j;
    // The default is stored again after a failed lookup, so bbs[j] does not depend on what the
    // lookup left there.
    if (!m_scheme.m_flashapi_p->SpecialFeatureGet(BbsName(j).text, &bbs[j])) bbs[j] = j;
  }
}

void MbbsPartitions::LimitsCheck(const u32 bbs[2]) const {
  FlashProgAPI* api = m_scheme.m_flashapi_p;
  bbm::SettingRangeCheck(api, BbsName(0).text, bbs[0], 0, kPartitions - 1, __LINE__, m_file);
  // The lower limit is entry 0 itself; equal entries pass and mean that there are no pair
  // partitions.
  bbm::SettingRangeCheck(api, BbsName(1).text, bbs[1], bbs[0], kPartitions - 1, __LINE__, m_file);
  for (u32 i = 0; i <= bbs[1] && i < kPartitions; ++i) {
    if (Present(i)) continue;
    // The first of its settings that is absent raises "Missing parameter".
    for (u32 f = 0; f < 3; ++f) {
      // A scratch value: the settings are looked up again for the error alone, and the table stays
      // as Read left it.
      u32 v = 0;
      m_scheme.SFValueGetPrivate(PartitionName(i, kFields[f]).text, &v, __LINE__, m_file);
    }
  }
  // A pair partition of odd Size would reach its last pair past End.
  for (u32 i = bbs[0] + 1; i <= bbs[1] && i < kPartitions; ++i) {
    // With Start 10 and Size 5 the pairs would be 10/11, 12/13 and 14/15, but End is 14.
    if ((m_size[i] & 1u) == 0) continue;
    char text[qmp::kLogBufSize] = "";
    std::snprintf(text, sizeof text, "Parameter out of range: %s", PartitionName(i, "Size").text);
    Qmp().Raise553(text);
    return;
  }
}

void MbbsPartitions::FlagsAlloc(bbm::HostArraySet<u8>& flags) const {
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s)
    if (!flags[s] && flags[s].Alloc(m_scheme.m_flashapi_p, m_scheme.m_dev_blocks,
                                    "Malloc is not successful.", __LINE__, m_file, 0) == nullptr)
      return;
}

void MbbsPartitions::FlagsFill(u32 s, u8* flags) const {
  // Cleared first, so that a block flagged from an earlier list does not stay flagged; a socket
  // without a list ends with all flags 0.
  std::memset(flags, 0, m_scheme.m_dev_blocks);
  const BadBlockMgr::BB_LIST_ENTRY* list = m_scheme.m_bad_list_p[s];
  if (list == nullptr) return;
  for (u32 k = 0; k < m_scheme.m_num_listed[s]; ++k)
    if (list[k].blk < m_scheme.m_dev_blocks) flags[list[k].blk] = 1;
}

bool MbbsPartitions::PartitionFail(u32 s, u32 i) const {
  // A count past every partition's room makes the report and the failure.
  return Qmp().EnoughCheck(s, i, 0xFFFFFFFFu, qmp::kNotEnoughSkt);
}

// The walk wants a place for its bad-block counts; they are dropped here, and the result alone
// tells whether to go on.
bool MbbsPartitions::SkipBranch(u32 s, u32 first, u32* map) const {
  u32 counts[kPartitions] = {};
  return smp::SkipPartitions(Qmp(), s, first, kPartitions, map, counts, qmp::kNotEnoughSkt);
}

// Sockets without a map, or with a block for blk, keep their buffer, and mode changes only when a
// hole is found. If just socket 2 has blk unmapped, data[2] becomes null and the other three stay
// as the caller set them.
void MbbsPartitions::HolesClear(BadBlockMgr& m, const bbm::HostArraySet<u32>& maps, u32 blk,
                                BadBlockMgr::DATA_MODE_E& mode, u8* data[4]) {
  if (blk >= m.m_dev_blocks) return;
  for (u32 s = 0; s < BadBlockMgr::MAX_SOCKET_NUM; ++s) {
    if (!maps[s] || maps[s][blk] != qmp::kUnmapped) continue;
    mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    data[s] = nullptr;
  }
}

}  // namespace mbbs
