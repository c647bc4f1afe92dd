// GmpfPartitionRules: the partition rules of the table-partition framework,
// for every scheme that lays its sixteen QMP partitions out that way, with
// or without an on-flash table (GmpfBbtFramework, BBMgr_MPF_IECC):
//
//   - the entries are read with strict limits: used partitions first, in
//     ascending order, without overlap, Length <= Size, End in the device;
//   - the job holds only Start .. Start + Length - 1 of each used partition;
//   - every block maps to itself, then each partition's blocks are
//     skip-mapped over the socket's good blocks of the partition;
//   - the 64-code special mark table;
//   - the listing posted after each scan:
//
//       Skt P StartB EndB Size BB
//         1 0    0   19   18    1          (the Size column shows Length)
//       SKT:1, Blocks mapped 1 --> 2
//
// PartitionRules is a view over the scheme's own members; errors carry the
// file of the scheme's partition table.
#pragma once
#include <cstdarg>
#include <cstddef>

#include "bbm/SchemeSupport.h"
#include "platform/types.h"
#include "schemes/bbt/Bbt0Table.h"
#include "schemes/partition/QmpPartitionTable.h"

namespace gmpf {

// The members a scan of the table pages fills, as the scheme keeps them.
struct TableScan {
  bbm::HostArraySet<u8>& pages;  // per socket, one page
  bbm::HostArray<u8>& info;      // m_dev_blocks bytes, bit s = bad on s
  u32* found_block;              // per socket, the block its table is in, 0 none
  s32& found_page;               // index of the last table page found, -1 none
  bool& no_socket_left;          // a SocketsFail answered that none is left

  // Socket s is active and its page of the read has somewhere to go.
  bool Usable(u16 active, u16* const* data, u32 s) const {
    return (active & (1u << s)) && data[s] != nullptr && pages[s] && info;
  }
  // Takes socket s's table page, found in block own at index idx: every
  // block it lists is ORed into info as bad on s, but own, which goes to
  // own_listed(b); then the table counts as found there.
  template <class F>
  void Take(u32 s, u32 own, int idx, const u8* page, u32 page_bytes, u32 main_bytes,
            u32 dev_blocks, Bbt0Table::POSITION_RULE rule, F&& own_listed) {
    u8* bad = info.get();
    Bbt0Table::Decode(page, page_bytes, main_bytes, dev_blocks, rule, [&](u32 b) {
      if (b == own)
        own_listed(b);
      else
        bad[b] |= (u8)(1u << s);
    });
    found_block[s] = own;
    found_page = idx;
  }
};

// "Special BB Mark Valid", "Bad Block Marker Offset", "Bad Block Mark Masks",
// 0 when absent.
struct MarkSettings {
  u32 valid = 0, offset = 0, masks = 0;
};

class PartitionRules {
 public:
  enum { kMarkCodes = 64, kTablePages = 4 };
  // No partition is left out of the walk or the job map.
  static constexpr int kNone = -1;

  // table: the scheme's four arrays and its file; bad: its per-socket bad
  // counts; maps: its four block maps; max_partitions: 1 + the index of the
  // last used entry; log_buf: its qmp::kLogBufSize-byte event-line buffer.
  PartitionRules(const qmp::QmpPartitionTable& table, u32 (*bad)[qmp::kPartitions],
                 bbm::HostArraySet<u32>& maps, s32& max_partitions, char* log_buf)
      : m_table(table), m_bad(bad), m_maps(maps), m_max(max_partitions), m_log(log_buf) {}

  // The limits on entry i, run right after its End check (an End of -1 is
  // not checked): End < Start "Partition Start address exceeds end
  // address.", Size < Length "Partition length exceeds partition size.",
  // Start <= the previous End "Partition overlap." (-1 is the largest
  // value: also a used entry behind an unused one). False when it raised.
  static bool EntryLimitsCheck(const qmp::QmpPartitionTable& table, u32 i);
  // The sixteen entries with those limits, then entry 0 unused refused
  // ("No used partition: ..."); sets max_partitions. False when one raised.
  bool PartitionsRead(const char* const start_sf[], const char* const end_sf[],
                      const char* const length_sf[]);
  // Every block out of the program map, then the data blocks Start ..
  // Start + Length - 1 of each partition below max_partitions but except
  // back in; never a block at or past the device. The caller applies.
  void JobMapSelect(int except) const;

  // Reads the mark settings; an offset that would not leave the end code in
  // place (63 or more, with the mark valid) raises 553 "Invalid setting for
  // "Bad Block Marker Offset"". False when refused.
  bool MarkSettingsRead(MarkSettings& m) const;
  // Takes the 64 codes from the host (553 "Malloc is not successful."), all
  // SKIP but code 63 END, then: 8-bit bus code 5 (512-word pages) or code 0
  // LOW_AND, and the offset when valid; 16-bit bus codes 0 and 5 (256-word
  // pages) WORD_AND, the offset when valid, and with masks 1 or 2 those
  // codes LOW_AND or HIGH_AND. Another width: 553 "device data width
  // specified nither 16 nor 8!?".
  void MarkTableBuild(bbm::HostArray<u16>& codes, const MarkSettings& m) const;

  // Socket s's map: every block to itself, the counts of every entry 0,
  // then for each used partition below max_partitions its bad count, the
  // "Not enough blocks ... on DUT%d" check and, unless it is except, the
  // skip walk. False when a failure left the host no socket.
  bool MapSocket(u32 s, int except) const;
  // phys[s] = socket s's map entry (the block itself without a map); a block
  // at or past the device raises 552 "Wrong Block # Passed In".
  void Translate(u32 logical, u32 phys[4]) const;
  // The table pages looked for by a scan: page 0 of the four top blocks.
  static int TablePageQuery(u32 dev_blocks, int idx, int& blk, int& page);

  // The header before p = 0, then the line of a used partition p.
  void PartitionLine(u32 s, u32 p) const;
  // One line per listed bad block of socket s; a block mapped to itself
  // shows "--> Not used" unless always.
  void MappedLines(u32 s, bool always) const;
  // The whole listing: the partitions of each active socket from 3 down to
  // 0, then the mapped lines of every socket from 3 down to 0.
  void Listing(bool always) const;

  // The bad-block info of a scan that found a table page: an active socket
  // without a table posts "Fresh and Reprogram devices are mixed" and fails
  // for the read; then info gets scan.info. 0 (nothing copied) without a
  // table page found.
  int BadBlockInfoGet(const TableScan& scan, u8* info) const;

  // Formats into the buffer (cut to its size) and posts the line.
  void Post(const char* fmt, ...) const PRINTF_LIKE(2, 3);
  void PostV(const char* fmt, va_list ap) const;

 private:
  const qmp::QmpPartitionTable m_table;
  u32 (*m_bad)[qmp::kPartitions];
  bbm::HostArraySet<u32>& m_maps;
  s32& m_max;
  char* m_log;
};

}  // namespace gmpf
