// SgPartitionTable: the sixteen partitions of the SG table schemes, read from
// the QMP partition settings plus an Attribute, with the limits that keep the
// block maps sound, the job-map edits and the per-partition skip maps.
//
//   Start .. Start + Length - 1   image data, skip-mapped past bad blocks
//   .. End                        spare blocks of the partition
//
// Start 0xFFFFFFFF marks an unused entry. An End equal to the device's block
// count, or unset on a used entry, passes the reading and stops the map
// building with error 32.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "schemes/partition/QmpPartitionTable.h"
#include "platform/types.h"

namespace sgbbt {

class SgBbtTable;

class SgPartitionTable {
 public:
  // How used entries may lie against each other: any order without sharing
  // a block, or ascending from entry 0 without holes.
  enum Order { ANY_ORDER, ASCENDING };

  SgPartitionTable(BadBlockMgr& scheme, const char* file)
      : m_scheme(scheme), m_view(scheme, m_start, m_end, m_length, m_size, file) {}

  const qmp::QmpPartitionTable& View() const { return m_view; }
  u32 Attribute(u32 i) const { return m_attribute[i]; }

  // Reads the 16 entries ("QMP Partition %d Start", End, Length, Attribute,
  // numbered from 1; each required), in order, each checked right after it
  // is read: an End above the device and not 0xFFFFFFFF, then, on a used
  // entry, End < Start, Size < Length and an overlap (order) raise 553.
  // Without attribute only the three QMP settings are read; every
  // Attribute stays 0.
  void Read(Order order, bool attribute = true);
  // Every block out of the program map, then each used entry's data
  // selected after its checks: Start above the device ("Partition Start
  // Address is invalid value."), data past the device ("Partition Length is
  // invalid value.") or reaching the two table blocks ("Partition data
  // overlap the BB-table blocks.") raise 553. No BlockFlagsApply.
  void SelectData();
  // The ascending table's job map: every block outside the used entries'
  // data out of the program map, from the last entry down with a
  // BlockFlagsApply after each; nothing selected. The limits of SelectData
  // are checked on every used entry first.
  void GapsDeselect();
  // The limits of SelectData without its edits (the data must stay below
  // the two table blocks); false when it raised.
  bool DataCheck(u32 i) const;
  // Socket s's map: each used entry's bad count, the "Not enough blocks"
  // report in the given wording (qmp::kNotEnoughDut or kNotEnoughSkt) and
  // the walk. False when the report leaves the host no socket.
  bool MapSocket(u32 s, u32* map, const char* wording = qmp::kNotEnoughDut) const;
  // The overlap check of the tables over each used entry's data.
  bool OverlapCheck(SgBbtTable& table, u32 s) const;
  // The same over socket s's map, whose entries dev - 1 and dev - 2 hold
  // its two table blocks: one report per socket, the first entry that meets
  // a table fails it. False when no socket is left.
  bool OverlapCheck(u32 s, const u32* map) const;
  // The power-up's maps and tables: every map cleared, each socket's
  // partitions mapped, the table blocks and pages built, and the overlap
  // check on every socket. False when a failure leaves the host no socket.
  bool Layout(SgBbtTable& table) const;

 private:
  BadBlockMgr& m_scheme;
  u32 m_start[qmp::kPartitions] = {};
  u32 m_end[qmp::kPartitions] = {};
  u32 m_length[qmp::kPartitions] = {};
  u32 m_size[qmp::kPartitions] = {};
  u32 m_attribute[qmp::kPartitions] = {};
  qmp::QmpPartitionTable m_view;
};

// BB_GetBadBlockInfo of the partition schemes that read their tables from
// the two top blocks. bb_info holds the read tables' bad blocks (bit s for
// socket s), found_page the index of the last page read as a table
// (kUnmapped: none on any socket), found_block[s] the block socket s's table
// came from (0: none). None found: 0. Otherwise every active socket without
// a table posts "Fresh and Reprogram devices are mixed %x" (found_page) and
// is failed (READ, 1 << s, 0x4242, 1), *no_socket_left set when the host
// then has none; info gets bb_info's dev_blocks bytes and the answer is 1.
int MixedTablesInfo(BadBlockMgr& scheme, u8* info, const u8* bb_info, u32 found_page,
                    const u32 found_block[BadBlockMgr::MAX_SOCKET_NUM], bool* no_socket_left);

}  // namespace sgbbt
