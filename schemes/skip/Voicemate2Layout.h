// The Voicemate2 layouts: one implementation for the twin schemes, driven by
// a description of each layout.
//
// The device is divided into fixed regions. Inside each region the image is
// laid out by skipping bad blocks from the region's first block, and a result
// past the region's last block E is replaced by E (clamped). A run of
// management blocks (consecutive good blocks found from block 65) holds the
// target's control data; the end of the device holds 398-block dynamic
// regions that each begin with two good pairs.
//
// Page 0 of logical blocks 0 and 65 carries a per-socket management page:
//
//   0..9          "Voicemate2"
//   10 + 4k       address table entry k (block addresses, high byte first)
//   124..127      code of bytes 0..127 (taken with 124..127 at FF)
//   128 + 4k      dynamic-region entries, 6 per region: F1, F2, R + 68,
//                 G1 = first good block from R + 68, first good from G1 + 1,
//                 R + 398
//   252..255      code of bytes 128..255 (taken with 252..255 at FF)
//   256 + 4j      the socket's j-th listed bad block
//
// A block address is b x A, A = main bytes x pages per block. Certain image
// blocks hold tables of block addresses; each socket gets its own copy of
// them (in the host's work space) with every address whose block moved on
// that socket rewritten, and the table's code block with it.
//
// Several logical blocks may land on one physical block (a piled region, or
// the clamped tail of a region). Only the owner of such a block is handed
// data: the others sit the page out on that socket, so each physical page is
// programmed once and the verify compares it with the data it holds.
#pragma once
#include "bbm/BBMgr_Skip.h"
#include "bbm/SchemeSupport.h"
#include "platform/types.h"

namespace vm2 {

// A block number of the layout: a fixed block, or one counted from the
// device end D, from the first dynamic region R0 or from the end of the
// dynamic regions RE.
struct Bound {
  enum Base : u8 { ABS, FROM_D, FROM_R0, FROM_RE } base;
  s32 offset;
};

// One region of the map, logical blocks [first, last].
struct Region {
  enum Kind : u8 {
    SKIP,        // skip from first, at most last
    SKIP_OPEN,   // skip from first, no upper bound
    MANAGEMENT,  // the management runs, one logical block per run block
    PILE,        // every logical block to block last
    DYNAMIC      // the dynamic regions
  } kind;
  Bound first;
  Bound last;
};

// One management run: size consecutive good blocks, found from the end of
// the run before (the first from block 65). Its address entries are its
// start and then tail_copies times start + size.
struct Run {
  u32 size;
  u32 tail_copies;
};

// A fixed address entry: a block of the layout, or (found) the first good
// block from it.
struct Entry {
  u32 index;
  Bound block;
  bool found;
};

// An address table at a fixed image block, with its code block right after
// it: image copies in work-space slots slot and slot + 1, socket s's copies in
// slot + 2 + 2s and slot + 3 + 2s. Its addresses all move into block
// target_offset of management run target_run.
struct FixedTable {
  u32 table_block;
  u32 slot;
  u32 target_run;
  u32 target_offset;
};

const u32 kMaxRuns = 10;
const u32 kMaxRegions = 5;  // dynamic regions
const u32 kDynBlocks = 398;  // blocks of one dynamic region

struct Layout {
  const char* file;       // source file name in errors
  const char* dtor_line;  // debug line of the destructor
  const Region* regions;
  u32 num_regions;
  const Run* runs;
  u32 num_runs;
  const Entry* entries;
  u32 num_entries;
  const FixedTable* tables;
  u32 num_tables;
  u32 dyn_slot;        // work-space slot of region 0's first image block
  u32 dyn_fixed;       // dynamic regions when no setting gives the count
  u32 tail_blocks;     // blocks after the dynamic regions
  u32 before_dynamic;  // the first block the dynamic regions may start at
};

// The shared implementation. The class of each layout adds its codec
// statics and forwarders, its construct function and its destructor line.
class Voicemate2Scheme : public BBMgr_Skip {
 public:
  Voicemate2Scheme(const Layout& layout, u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
                   u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p,
                   u8 dev_width, u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
                   u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset);

  using BBMgr_Skip::BlockNumTranslate;

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  void NewDevicesNotify() override;
  int BadBlocksReadNotify() override;
  ~Voicemate2Scheme() override;

  // The management code of len bytes (the class's own registers).
  virtual u32 tools_calculate_ecc(unsigned char* data, unsigned char len) = 0;

  // Writes the block address of block into socket's management page at byte
  // offset index.
  void Store_Address_Into_Managment_Block(u32 socket, u32 index, u32 block);
  // Writes code as the first (which 0, bytes 124..127) or second (which 1,
  // bytes 252..255) code of socket's management page.
  void Store_ECC_Into_Managment_Block(u32 socket, u32 which, u32 code);
  // The first block at or after block, below the device end, not listed bad
  // on socket; none: error 40.
  u32 Search_Valid_Block(u32 socket, u32 block);
  // The first start at or after block of count consecutive blocks, all below
  // the device end and none listed bad on socket; none: error 40.
  u32 Assign_Dynamic_Region(u32 socket, u32 block, u32 count);

  bbm::HostArraySet<u8> m_mgmt_page_p;      // per-socket management page
  u32 m_mgmt_blk[4][kMaxRuns] = {};         // start block of each management run
  u32 m_dyn_blk[4][kMaxRegions][2] = {};    // first and second good pair starts
  u32 m_dyn_cnt = 0;                        // dynamic regions of this layout
  u8* m_work_p = nullptr;                   // the host's work space
  u32 m_main_bytes;
  u32 m_spare_bytes;
  u32 m_page_bytes;

 protected:
  // The translation of logical on each socket; clamped[s] is set where a
  // skip result passed its region's end and was replaced by it, and on every
  // socket for a piled block that is not its block's owner.
  void Place(u32 logical, u32 phys[4], bool clamped[4]);
  u32 Value(const Bound& b) const;
  u32 DynStart(u32 m) const { return Value(Bound{Bound::FROM_R0, 0}) + kDynBlocks * m; }
  u8* Slot(u32 n) const { return m_work_p + (size_t)n * BlockBytes(); }
  u32 BlockBytes() const { return m_page_bytes * m_pages_per_blk; }
  u32 BlockAddress() const { return m_main_bytes * m_pages_per_blk; }
  u32 SlotsNeeded() const;
  // The image block of copy k (0..5) of dynamic region m.
  u32 DynBlock(u32 m, u32 k) const { return DynStart(m) + (k < 4 ? k : 64 + k); }
  void ResetPage(u32 s);
  void FillPage(u32 s);
  // Rewrites, in each socket's copy of the table in socket slots table(t)
  // and its codes in code(t), every address whose block lies elsewhere on
  // that socket (target(t, b): the block it moves to).
  template <class TableSlot, class CodeSlot, class Target>
  void Patch(TableSlot table, CodeSlot code, Target target);
  // The work-space slot serving logical block blk on socket s, or -1.
  long SocketSlot(u32 blk, u32 s) const;

  const Layout& m_layout;
};

}  // namespace vm2

namespace vm2 {
// The management code of len bytes (ecc::Voicemate2Code), with the
// registers of the computation left in c, rl, rh (the column byte and the
// two line bytes before their bit reversal) and xor0 (the XOR of the bytes).
u32 CodeWithRegisters(const u8* data, u8 len, u8& c, u8& rl, u8& rh, u8& xor0);
}  // namespace vm2
