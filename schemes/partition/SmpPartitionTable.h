// SmpPartitionTable: the partition set of the SMP schemes, given in units of
// the device (pages here) and held in blocks.
//
//   "SMP Partition Number" = n, then for N = 1 .. n:
//   "SMP Partition N Start"  first unit   -> Start  = unit / per_block
//   "SMP Partition N End"    last unit    -> End    = unit / per_block
//   "SMP Partition N Length" data units   -> Length = units / per_block, rounded up
//
//   device  .. | Start ...... Start+Length-1 | tail (no data) .. End | gap ..
//
// Image block b belongs at device block b; inside a partition each image
// block moves up past the socket's bad blocks before it. The tails, the gaps
// below, between and above the partitions leave the program map. Partitions
// are ascending and apart (Start above the previous End), Start <= End,
// Length <= Size: a table that breaks this is refused before anything is
// deselected.
//
// The arrays are the scheme's own members (a SmpPartitionTable<N> member,
// N = 28 or 16); the operations here serve every capacity. The per-socket
// walk is the QMP family's partition walk (QmpPartitionTable), so a
// partition's data land exactly where a QMP partition's would.
#pragma once
#include "bbm/BBMgr_Skip.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"
#include "platform/types.h"
#include "schemes/partition/QmpPartitionTable.h"

namespace smp {

inline constexpr u32 kCapacity = 28;      // "Skip with Partition style" and its V21 form
inline constexpr u32 kOmapCapacity = 16;  // the OMAP boot-area variants
inline constexpr u32 kMarkCodes = 64;     // the SMP mark table, whatever the page
inline constexpr char kNumberName[] = "SMP Partition Number";

// A block range mapped in pairs (2 blocks at a time, a pair with a listed
// block moved on whole). Empty: no pair mode anywhere.
struct PairRange {
  bool present = false;
  u32 start = 0;
  u32 end = 0;
};

// The skip map of partitions first .. stop - 1 of view t on socket s: for
// each used entry, its listed bad blocks into bad_counts[i], the room check
// with wording and the QMP partition walk into map. False when a socket
// failure left the host no socket (mapping stops there).
bool SkipPartitions(const qmp::QmpPartitionTable& t, u32 s, u32 first, u32 stop, u32* map,
                    u32* bad_counts, const char* wording);

// The operations, over the arrays of a SmpPartitionTable<N>.
class SmpTable {
 public:
  SmpTable(const SmpTable&) = delete;
  SmpTable& operator=(const SmpTable&) = delete;

  u32 Capacity() const { return m_capacity; }
  u32 Number() const { return m_dwPartitionNum; }
  u32 Start(u32 i) const { return m_start[i]; }
  u32 End(u32 i) const { return m_end[i]; }
  u32 Length(u32 i) const { return m_length[i]; }
  u32 Size(u32 i) const { return m_size[i]; }
  u32 BadCount(u32 s, u32 i) const { return m_bad[s * m_capacity + i]; }
  // Replaces partition i's Length (its Tail follows).
  void LengthSet(u32 i, u32 length) {
    m_length[i] = length;
    m_tail[i] = m_size[i] - length;
  }

  // Reads "SMP Partition Number" (required; below min_number or above the
  // capacity: 553 "Parameter out of range: SMP Partition Number"), then the
  // Start, End and Length settings of each partition in that order
  // (required), converted by per_block units a block. Per partition, in
  // order: End at or past the device, 553 "Partition End Address exceeds
  // device size."; Start above End, "Partition Start address exceeds end
  // address."; Length above Size, "Partition length exceeds partition
  // size."; Start not above the previous End, "Partition overlap.".
  void Read(u32 per_block, u32 min_number);

  // Takes the tails of partitions Number - 1 down to first out of the
  // program map (each End first, descending).
  void TailsDeselect(u32 first) const;
  // Takes the blocks outside every partition out of the program map, from
  // block 0 up: below partition 1, between partitions, above the last End
  // (every block when Number is 0).
  void GapsDeselect() const;

  // Builds socket s's map of the partitions: map all unmapped, counts 0,
  // then each partition skip-mapped (SkipPartitions with wording); with
  // whole_first partition 1's room check takes its whole range as data; a
  // partition that holds pairs (its range inside the partition) is walked in
  // pair mode there, and a socket on which one of its data blocks then
  // lands past End is reported and failed (once). False when a failure left
  // the host no socket.
  bool MapSocket(u32 s, u32* map, const char* wording, bool whole_first,
                 const PairRange& pairs) const;

  // The SMP special bad-block mark table: kMarkCodes codes whatever the
  // page, the QMP table's rules (QmpPartitionTable::MarkTableBuild), taken
  // once.
  void MarkTableBuild(bbm::HostArray<u16>& table) const;

  // The partition walk of the QMP family over these arrays.
  qmp::QmpPartitionTable Qmp() const {
    return qmp::QmpPartitionTable(m_scheme, m_start, m_end, m_length, m_size, m_file, m_capacity);
  }

 protected:
  SmpTable(BadBlockMgr& scheme, const char* file, u32 capacity, u32* start, u32* end,
           u32* length, u32* size, u32* tail, u32* bad)
      : m_scheme(scheme), m_file(file), m_capacity(capacity), m_start(start), m_end(end),
        m_length(length), m_size(size), m_tail(tail), m_bad(bad) {}

 private:
  // The walk of a partition that holds the pair range: single blocks as the
  // QMP walk, the range two blocks at a time.
  void PairWalk(u32 s, u32 i, u32* map, const PairRange& pairs) const;
  bool PairLossCheck(u32 s, u32 i, const u32* map, const char* wording) const;

  BadBlockMgr& m_scheme;
  const char* m_file;
  u32 m_capacity;
  u32* m_start;
  u32* m_end;
  u32* m_length;
  u32* m_size;
  u32* m_tail;
  u32* m_bad;

 public:
  u32 m_dwPartitionNum = 0;
};

// The members of the table, for N partitions, in their order: the count,
// then per partition Start, End, Length, Size and Tail in blocks, and the
// listed bad blocks of each socket inside each partition.
template <u32 N>
class SmpPartitionTable : public SmpTable {
 public:
  SmpPartitionTable(BadBlockMgr& scheme, const char* file)
      : SmpTable(scheme, file, N, m_dwPartitionStart, m_dwPartitionEnd, m_dwPartitionLength,
                 m_dwPartitionSize, m_dwPartitionTail, &m_dwBadBlocksInPartition[0][0]) {}

  u32 m_dwPartitionStart[N] = {};
  u32 m_dwPartitionEnd[N] = {};
  u32 m_dwPartitionLength[N] = {};
  u32 m_dwPartitionSize[N] = {};
  u32 m_dwPartitionTail[N] = {};
  u32 m_dwBadBlocksInPartition[4][N] = {};
};

// What the SMP schemes share: the table, the four block maps, translation
// through them, the device-sized image and the maps built after each scan.
// File is the scheme's registry file name, which its errors carry.
template <u32 N, const char* File>
class SmpSchemeBody : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;

  // A logical block past the device: error 40, no text.
  void BlockNumTranslate(u32 logical, u32 phys[4]) override {
    qmp::MapTranslate(*this, m_dwBlockMap, logical, phys, File);
  }
  u32 NumBlocksProgGet() override { return m_dev_blocks; }
  int BadBlocksReadNotify() override { return MapsBuild(false, PairRange()); }
  ~SmpSchemeBody() override { m_dwBlockMap.Free(); }
  using BBMgr_Skip::BlockNumTranslate;

  SmpPartitionTable<N> m_partitions{*this, File};
  bbm::HostArraySet<u32> m_dwBlockMap;

 protected:
  // The base check, then each socket's map; 1 when no socket is left.
  int MapsBuild(bool whole_first, const PairRange& pairs) {
    const int result = BadBlockMgr::BadBlocksReadNotify();
    if (result != 0) return result;
    for (u32 s = 0; s < MAX_SOCKET_NUM; ++s)
      if (!m_partitions.MapSocket(s, m_dwBlockMap[s].get(), qmp::kNotEnoughDut, whole_first,
                                  pairs))
        return 1;
    return 0;
  }
  // Each map not held yet, from the host (553 "Malloc is not successful.").
  void MapsAlloc() { m_partitions.Qmp().MapsAlloc(m_dwBlockMap); }
};

// The skip style with the mark table: "Skip with Partition style" and its
// V21 form.
template <const char* File>
class SmpMarkedBody : public SmpSchemeBody<kCapacity, File> {
  using Base = SmpSchemeBody<kCapacity, File>;

 public:
  using Base::Base;

  bool HasSpecialBBmark() override { return true; }
  u16* GetSpecialBBmark() override { return m_pSpecialBBMark.get(); }
  ~SmpMarkedBody() override { m_pSpecialBBMark.Free(); }

  bbm::HostArray<u16> m_pSpecialBBMark;

 protected:
  // After the base initialisation: the table, the tails and gaps out of the
  // job (one apply), the maps, and the mark table of the first Initialize.
  void PartitionsInitialize() {
    this->m_partitions.Read(this->m_pages_per_blk, 0);
    this->m_partitions.TailsDeselect(0);
    this->m_partitions.GapsDeselect();
    this->m_flashapi_p->BlockFlagsApply();
    this->MapsAlloc();
    this->m_partitions.MarkTableBuild(m_pSpecialBBMark);
  }
};

}  // namespace smp
