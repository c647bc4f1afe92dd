// MbbsPartitions: the partition table of the multi bad-block scheme (MBBS)
// layouts, sixteen partitions in blocks:
//
//   "ALG_MBBS: Partition %d Start" / "... Length" / "... Size", %d = 0 .. 15
//   (a partition is present only with all three; End = Start + Size - 1)
//   "ALG_MBBS: BBS 0 partition" = a, "ALG_MBBS: BBS 1 partition" = b
//
//   partitions 0 .. a      bad blocks are holes, every block in place
//   partitions a+1 .. b    blocks in place in pairs; a pair with a bad
//                          block is a hole as a whole
//   partitions b+1 .. 15   skip-mapped inside the partition
//
// Image block b belongs at device block b. A hole is left out of the
// programming (and verifying) of its socket only: PageDataGet answers a
// null buffer there. The blocks without data leave the program map.
//
// A view over the scheme's own arrays with what the MBBS schemes share: the
// reading and its limits, the job map, the flag arrays, the skip branch and
// the holes.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"
#include "platform/types.h"
#include "schemes/partition/QmpPartitionTable.h"

namespace mbbs {

inline constexpr u32 kPartitions = 16;
inline constexpr u32 kAbsent = 0xFFFFFFFFu;  // Start, Length, Size and End of an absent partition

class MbbsPartitions {
 public:
  MbbsPartitions(BadBlockMgr& scheme, u32* start, u32* length, u32* size, u32* end,
                 const char* file)
      : m_scheme(scheme), m_start(start), m_length(length), m_size(size), m_end(end),
        m_file(file) {}

  bool Present(u32 i) const { return i < kPartitions && m_start[i] != kAbsent; }

  // Reads the sixteen partitions (Length only after a Start, Size only after
  // a Length; a partition without all three is absent). Per present
  // partition, in order: Length above Size, 553 "Partition size too small
  // for data."; the previous partition absent or reaching past Start, 553
  // "Partition overlap."; Start + Size past the device, 553 "Partition End
  // Address exceeds device size.".
  void Read() const;
  // bbs[j] = j, then "ALG_MBBS: BBS %d partition" over it, j = 0, 1.
  void BbsRead(u32 bbs[2]) const;
  // Before any job-map change: each entry at most 15 and entry 1 not below
  // entry 0 (553 "Parameter out of range: ALG_MBBS: BBS %d partition");
  // partitions 0 .. bbs[1] present (553 "Missing parameter: " naming the
  // first setting of it that is absent); the pair partitions of even Size
  // (553 "Parameter out of range: ALG_MBBS: Partition %d Size").
  void LimitsCheck(const u32 bbs[2]) const;

  // The blocks without data out of the program map, the QMP family's
  // top-down series (one apply after each entry); unused[i] the counts.
  void Deselect(u32 unused[kPartitions]) const { Qmp().Deselect(unused); }

  // Each flag array not held yet: device-blocks bytes from the host (553
  // "Malloc is not successful.").
  void FlagsAlloc(bbm::HostArraySet<u8>& flags) const;
  // flags = 1 on socket s's listed bad blocks, 0 elsewhere.
  void FlagsFill(u32 s, u8* flags) const;

  // Posts "Not enough blocks in partition %d on SKT %d \n" for i and fails
  // socket s; false when the host then has no socket left.
  bool PartitionFail(u32 s, u32 i) const;
  // The skip branch: every present partition from first on skip-mapped on
  // socket s (the SMP walk); false when no socket is left.
  bool SkipBranch(u32 s, u32 first, u32* map) const;

  // The holes of logical block blk: a socket whose map has no block for it
  // gets a null buffer (and the mode becomes per socket).
  static void HolesClear(BadBlockMgr& m, const bbm::HostArraySet<u32>& maps, u32 blk,
                         BadBlockMgr::DATA_MODE_E& mode, u8* data[4]);

  qmp::QmpPartitionTable Qmp() const {
    return qmp::QmpPartitionTable(m_scheme, m_start, m_end, m_length, m_size, m_file);
  }

 private:
  BadBlockMgr& m_scheme;
  u32* m_start;
  u32* m_length;
  u32* m_size;
  u32* m_end;
  const char* m_file;
};

}  // namespace mbbs
