// The partition list and the EPIA record the target's XSR driver reads from
// two partition-control pages, both filled from the user's settings.
//
// XsrPartitionPage (main area, every field least significant byte first):
//   0..7          "XSRPARTI"
//   8..11         00 10 01 00 (0x00011000)
//   12..15        number of entries
//   16 + 16i ..   entry i: ID, Attribute, Start, Length (4 bytes each)
//   then the fill byte; 31 entries end exactly at byte 511.
//
// EpiaPage (main area):
//   0..3          EPIA ID
//   4..7          EPIA size
//   8..259        information bytes 0..251   ("EPIAInf1")
//   260..511      information bytes 252..503 ("EPIAInf2")
//   then the fill byte.
//
// The values are the user's, unchanged: nothing is checked against the
// device or the reservoir.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "platform/types.h"

namespace reservoir {

enum {
  XSR_PART_MAX = 31,                       // entries a list and a page hold
  XSR_PART_FIELDS = 4,                     // ID, Attribute, Start, Length
  XSR_PART_TABLE_BYTES = XSR_PART_MAX * XSR_PART_FIELDS * 4,  // 496
  XSR_PART_PAGE_BYTES = 512,               // bytes of either page that are written
  EPIA_INFO_BYTES = 512,
  EPIA_TEXT_BYTES = 252                    // information bytes per text setting
};

struct XsrPartitionList {
  u32 m_partition_num = 0;
  u32 m_part_id[XSR_PART_MAX] = {};
  u32 m_part_attr[XSR_PART_MAX] = {};
  u32 m_part_start[XSR_PART_MAX] = {};
  u32 m_part_length[XSR_PART_MAX] = {};
  // The entries in page order, {ID, Attribute, Start, Length} per entry
  // (XSR_PART_TABLE_BYTES); allocated and freed by the owning scheme.
  u32* m_part_table_p = nullptr;

  // Copies the entries in use into m_part_table_p in page order.
  void TableBuild();
};

struct EpiaRecord {
  u32 m_epia_id = 0;
  u32 m_epia_size = 0;
  u8 m_info[EPIA_INFO_BYTES];
  EpiaRecord();
};

// Reads "NumOfPartEntry" and then, entry by entry, its ID, Attribute, Start
// and Length settings; a count above 31 is refused (553) before any entry
// setting is read. Errors carry file.
void PartitionListRead(BadBlockMgr& mgr, XsrPartitionList& list, const char* file);

// The list without a count: partitions 1 to 31, each partition's ID,
// Attribute, Start and Length settings in this order through the host's
// plain read. The first absent setting ends the list without a host error
// (the partition it belongs to plays no part). Each complete partition
// prints its debug line; a list that ends early posts "Partition info
// number is %d \n" and, when it holds an entry, the last entry's line.
// Returns the number of complete partitions; m_partition_num is left to the
// member's counting rule.
u32 PartitionListReadOpen(BadBlockMgr& mgr, XsrPartitionList& list);

// The count by the partitions' starts: one more than the entries (of the
// first `read`) with a nonzero Start, so that a partition starting at block
// 0 is counted once; never more than the entries read.
u32 PartitionCountByStarts(const XsrPartitionList& list, u32 read);

// The page-order table with "Partition Table Format start size", read
// (mandatory) once per entry in use: when it is nonzero, Start and Length
// are byte counts and are stored divided by the main-area bytes of a block.
void TableBuildScaled(BadBlockMgr& mgr, XsrPartitionList& list, const char* file);

// Reads "EPIAID" and "EPIASize", then the texts "EPIAInf1" and "EPIAInf2":
// at most 252 bytes of each and no more than its length; what a short or
// absent text leaves stays 0xFF.
void EpiaRead(BadBlockMgr& mgr, EpiaRecord& epia, const char* file);

// The pages into a buffer's main area (main_bytes long), filled with fill
// where no field lies. The partition page is written from the page-order
// table.
void XsrPartitionPageWrite(u8* main, u32 main_bytes, const XsrPartitionList& list, u8 fill);
void EpiaPageWrite(u8* main, u32 main_bytes, const EpiaRecord& epia, u8 fill);

}  // namespace reservoir
