// QmpPartitionTable: the sixteen-partition table of the QMP family and the
// pieces of code every scheme built on it shares.
//
//   device blocks   0 ........ Start(i) ...... Start(i)+Length(i)-1 ... End(i) ...
//                              |<---- data (image blocks) ---->|<- spares ->|
//
// Each entry is {Start, End, Length, Size = End - Start + 1} in blocks, read
// from three numbered settings ("QMP Partition 1 Start" .. "QMP Partition 16
// Length"); Start 0xFFFFFFFF marks the entry unused. The image is a picture
// of the whole device: image block j belongs to the partition whose range
// holds j, and is written, socket by socket, onto the good blocks of that
// partition in order. Blocks without data are taken out of the job.
//
// The scheme keeps the four arrays as its own members and hands them to a
// QmpPartitionTable, which is a view with the operations: reading the
// entries (the End check, then the caller's limit check per entry), the
// top-down deselection of the blocks without data, the per-partition bad
// block count with its "Not enough blocks" report, the partition walk that
// fills a socket's block map, and the special bad-block mark table. What the
// copies of the family change is a parameter: the setting names, the wording
// of the report, the file name errors carry.
#pragma once
#include <cstddef>

#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"
#include "platform/types.h"

namespace qmp {

inline constexpr u32 kPartitions = 16;
inline constexpr u32 kUnused = 0xFFFFFFFFu;  // Start of an unused entry; an End that is not checked
inline constexpr u32 kUnmapped = 0xFFFFFFFFu;  // map entry of a block outside every used partition
inline constexpr size_t kLogBufSize = 100;     // the family's event-line buffer

// The three printf formats of a family's setting names, one %d each.
struct SettingFormats {
  const char* start;
  const char* end;
  const char* length;
};
inline constexpr SettingFormats kQmpFormats = {"QMP Partition %d Start", "QMP Partition %d End",
                                               "QMP Partition %d Length"};

// The two wordings of the short-partition event line (partition index from
// 0, socket shown as SocketNumChange(s + 1)).
inline constexpr char kNotEnoughSkt[] = "Not enough blocks in partition %d on SKT %d \n";
inline constexpr char kNotEnoughDut[] = "Not enough blocks in partition %d on DUT%d \n";

// Text storage for the 48 names; the scheme's three name tables point into it.
struct SettingNameStore {
  enum { kNameMax = 48 };
  char text[3][kPartitions][kNameMax];
};

// Fills store and the three tables: entry i names partition number first + i
// (decimal, no leading zeros), for i = 0 .. 15.
void SettingNamesFill(SettingNameStore& store, const SettingFormats& formats, int first,
                      const char* start_sf[kPartitions], const char* end_sf[kPartitions],
                      const char* length_sf[kPartitions]);

class QmpPartitionTable;

// phys[s] = maps[s][logical] for the four sockets; a block at or past the
// device, or a socket without a map, raises 40 (no text) in file's name.
void MapTranslate(BadBlockMgr& scheme, const bbm::HostArraySet<u32>& maps, u32 logical, u32 phys[4],
                  const char* file);

// A fixed special mark table: its length and the entries that carry the mark.
struct FixedMarks {
  u32 entries;
  u32 count;
  u32 at[3];
};

// A limit check run on entry i right after it is read and End-checked, before
// entry i + 1 is read. It raises through the table (Raise553); false when it
// did (for a host that returns).
typedef bool (*EntryCheck)(const QmpPartitionTable& table, u32 i);
// A check of socket s's bad-block count in entry i, run by MapSocket before
// its room check; false when it raised (mapping stops).
typedef bool (*CountCheck)(const QmpPartitionTable& table, u32 s, u32 i, u32 count);

// A socket's ascending bad-block numbers as the count and the walk read
// them: the scheme's own list (entries) or a plain array of block numbers
// (blocks), count entries long.
struct BlockList {
  const BadBlockMgr::BB_LIST_ENTRY* entries;
  const u32* blocks;
  u32 count;
  u32 operator[](u32 k) const { return entries != nullptr ? entries[k].blk : blocks[k]; }
};
// The block a map entry stores for the walk's block p (the walk runs in the
// list's numbering).
typedef u32 (*WalkResult)(const BadBlockMgr& scheme, u32 p);

// Every error of these operations is raised in the name of the table's file
// and does not return with a host; an operation that raised answers false.

class QmpPartitionTable {
 public:
  // scheme: the host, the geometry and the bad-block lists; file: the name
  // every error of these operations carries (the scheme's registry file);
  // entries: the length of the four arrays (16 for the QMP table).
  QmpPartitionTable(BadBlockMgr& scheme, u32* start, u32* end, u32* length, u32* size,
                    const char* file, u32 entries = kPartitions)
      : m_scheme(scheme),
        m_start(start),
        m_end(end),
        m_length(length),
        m_size(size),
        m_file(file),
        m_entries(entries) {}

  u32 Entries() const { return m_entries; }
  bool Used(u32 i) const { return i < m_entries && m_start[i] != kUnused; }
  u32 Start(u32 i) const { return m_start[i]; }
  u32 End(u32 i) const { return m_end[i]; }
  u32 Length(u32 i) const { return m_length[i]; }
  u32 Size(u32 i) const { return m_size[i]; }
  const char* File() const { return m_file; }
  BadBlockMgr& Scheme() const { return m_scheme; }

  // 553 with text in the table's file name (the host does not return).
  void Raise553(const char* text) const;

  // Reads entries 0 .. count - 1 (count <= Entries()), in order: Start, End and
  // Length through SFValueGetPrivate (553 "Missing parameter: %s"), Size =
  // End - Start + 1 in 32-bit wrap-around, then, for any entry, an End that
  // is not 0xFFFFFFFF and not below the device raises 553 "Partition End
  // Address exceeds device size."; then check(i) when given.
  // optional: each value starts as 0xFFFFFFFF and is read through
  // SpecialFeatureGet, so an absent setting keeps it (no error).
  bool Read(const char* const start_sf[], const char* const end_sf[], const char* const length_sf[],
            u32 count, EntryCheck check, bool optional = false);
  // Read, with each name formatted from formats with number first + i just
  // before it is read (into a local buffer; no name table is kept).
  bool ReadFormatted(const SettingFormats& formats, int first, u32 count, EntryCheck check);

  // The limits of the QMP table, on a used entry: End >= Start ("Partition
  // Start address exceeds end address."), Length <= Size ("Partition length
  // exceeds partition size."), Start + Length <= device blocks without
  // wrap-around ("Partition length exceeds device size."), and the previous
  // entry used with Start(i - 1) + Length(i - 1) <= Start(i) ("Partition
  // overlap."). Unused entries pass.
  static bool QmpLimitsCheck(const QmpPartitionTable& table, u32 i);
  // After Read: with entry 0 unused no partition is in use; 553 "No used
  // partition: <name> is -1." with the name of entry 0's Start setting.
  bool UsedPartitionCheck(const char* start_sf0) const;

  // Takes the blocks without data out of the program map, from the last
  // entry down to entry 0: the blocks below each used partition's Start back to
  // the previous partition's data end (to block 0 for entry 0), the blocks
  // above the last used partition's data up to the device end (top block
  // first, highest block first in every run), one BlockFlagsApply after each
  // entry (16 in all for the QMP table). unused[i] gets the count of entry i. Blocks at or past
  // the device and runs that would pass below block 0 are never touched.
  // traces: the debug lines "PassCCCCC\n" for each used entry but the last
  // and "m_dwPad[%d]=%x\n" (entry, count) for a used entry 0 and for an
  // unused entry after a used one.
  void Deselect(u32 unused[], bool traces = false) const;

  // Listed bad blocks of socket s inside [Start(i), End(i)]; those of list
  // in place of the socket's own when given.
  u32 BadCount(u32 s, u32 i, const BlockList* list = nullptr) const;
  // When count is more than Size(i) - Length(i): posts wording (kNotEnoughSkt
  // or kNotEnoughDut) with i and the socket's display number and fails the
  // socket (READ, 1 << s, 0, 1). False when the host then has no socket left.
  bool EnoughCheck(u32 s, u32 i, u32 count, const char* wording) const;
  // The report of EnoughCheck without its compare, for callers with their
  // own room rule: posts wording with i and the socket's display number and
  // fails the socket. False when the host then has no socket left.
  bool ShortReport(u32 s, u32 i, const char* wording) const;
  // Fills map[Start(i) .. End(i)] for socket s: logical Start goes to the
  // first good block at or above Start, each next one to the next good block
  // above its predecessor's (the socket's whole ascending list is walked, so
  // blocks past Start + Length may map above End). End at or past the device
  // raises 32 "assert failed: endPart<m_dev_blocks", a Start negative as a
  // signed number 32 "assert failed: logBlock>=0" (through ExcErrorMsg).
  // With a data offset D, image block Start + D + j takes what image block
  // Start + j takes without one, for image blocks below the device.
  // clip: an entry is written only while its physical block is <= End; the
  // image blocks past that stay as they are, with the trace
  // "m_dwBlockMap[3][%x]=%x\n" for those whose block would be at or above
  // trace_from.
  // list: walked in place of the socket's own list; result: what an entry
  // stores for the walk's block p (p itself without one; clip compares p).
  void Walk(u32 s, u32 i, u32* map, u32 offset = 0, bool clip = false,
            u32 trace_from = kUnused, const BlockList* list = nullptr,
            WalkResult result = nullptr) const;
  // The QMP block map of socket s: map all kUnmapped, bad_counts[] = 0,
  // then for each used entry its count, the enough check with wording and the
  // walk. False (mapping stopped) when a failure leaves the host no socket.
  // count_check, when given, runs on each count before the room check.
  // An entry whose Start is at or above no_fail_from skips the enough check
  // and walks clipped at its End (see Walk). list and result: as for Walk,
  // the count taken from list too.
  bool MapSocket(u32 s, u32* map, u32 bad_counts[], const char* wording,
                 CountCheck count_check = nullptr, bool clip = false,
                 u32 no_fail_from = kUnused, const BlockList* list = nullptr,
                 WalkResult result = nullptr) const;

  // The job map of a table read with a data offset D: every block below D,
  // and every block in no used entry's data range [Start + D, Start + D +
  // Length - 1], leaves the program map (unused entries keep no block;
  // blocks inside a range keep the host's selection); then one
  // BlockFlagsApply.
  void KeepDataRanges(u32 offset) const;

  // Takes from the host, for each socket whose map is not held yet, a block
  // map of device-blocks entries filled with kUnmapped (553 "Malloc is not
  // successful."); maps already held are kept.
  void MapsAlloc(bbm::HostArraySet<u32>& maps) const;

  // The main-area page check: 512, 2048, 4096 or 8192 bytes, else 553 "Page
  // Size is not supported".
  bool PageSizeCheck() const;
  // The QMP special bad-block mark table, taken from the host once (553
  // "Malloc is not successful."; a table already held is kept, false): L =
  // spare bytes per page entries, all BBMARK_CODE_SKIP but entry L - 1
  // BBMARK_CODE_END; then, from "Special BB Mark Valid", "Bad Block Marker
  // Offset" and "Bad Block Mark Masks" (0 when absent): 8-bit bus entries 0,
  // 5 (512-byte pages) and, when valid, the offset BBMARK_CODE_LOW_AND;
  // 16-bit bus the same entries BBMARK_CODE_WORD_AND, or, when valid, LOW_AND
  // for masks 1 and HIGH_AND for masks 2; another width raises 553 "device
  // data width specified niether 16 nor 8!?". With valid set, an offset above
  // L - 2 raises 553 "Invalid setting for "Bad Block Marker Offset"" before
  // its entry is written. True when a table was built.
  bool MarkTableBuild(bbm::HostArray<u16>& table) const;
  // The same rules on a table of the given length (at least 2 entries); a
  // refused allocation raises 553 with `refused`.
  bool MarkTableBuild(bbm::HostArray<u16>& table, u32 entries,
                      const char* refused = "Malloc is not successful.") const;
  // The 64-code table of the counted (v2.1) tables, once: P0 = 5 on an
  // 8-bit bus with 512-word pages, else 0; P = "BB Mark position" (absent:
  // P0). 8-bit bus: entries P0 and P LOW_AND; 16-bit bus: entries P0 and P /
  // 2 (word_half) or P WORD_AND; another width raises the width error after
  // the table is taken. An entry of P above 62 raises 553 "Parameter out of
  // range: BB Mark position" before any entry is written.
  bool MarkTableV21(bbm::HostArray<u16>& table, bool word_half) const;
  // A fixed table, no mark settings read: by8 on an 8-bit bus, by16 on a
  // 16-bit bus (another width raises the width error, nothing taken), its
  // marks LOW_AND (8 bits) or WORD_AND (16 bits), the last entry END.
  bool MarkTableFixed(bbm::HostArray<u16>& table, const FixedMarks& by8,
                      const FixedMarks& by16) const;

 private:
  // Entry i of Read from the three names; false when it raised.
  bool ReadEntry(u32 i, const char* start_name, const char* end_name, const char* length_name,
                 EntryCheck check, bool optional = false);
  // Takes a table of entries codes from the host, all SKIP but the last END.
  u16* MarkTableTake(bbm::HostArray<u16>& table, u32 entries,
                     const char* refused = "Malloc is not successful.") const;
  // Socket s's own bad-block list.
  BlockList SocketList(u32 s) const;
  // Takes top - 1 down to bottom out of the program map, highest first,
  // never a block at or past the device.
  void DeselectRun(u64 bottom, u64 top) const;

  BadBlockMgr& m_scheme;
  u32* m_start;
  u32* m_end;
  u32* m_length;
  u32* m_size;
  const char* m_file;
  u32 m_entries;
};

}  // namespace qmp
