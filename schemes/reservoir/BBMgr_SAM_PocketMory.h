// BBMgr_SAMSUNG_Pocketmory: the layout of the PocketMory flash file system
// and its virtual flash layer (VFL) ("Samsung PocketMory Filesystem").
//
// The device is one, two or four banks (bank b starts at logical block
// b x (End 7 + 1) and at device block b x dev_blocks / banks); each bank is
// seven areas, given per bank as Start, End and Length (the blocks the image
// fills) in "PocketMory n Start" .. "PocketMory n Option":
//
//   0 .. Start 1 - 1      pad, not programmed (block 0 always is)
//   area 1                first area; its Option picks banks and flag step
//   area 2  TOC           its first block goes to the first good TOC block
//   area 3  pairs         filled with pairs of good blocks (bank 0 only)
//   area 4  data          bad blocks replaced out of area 6
//   area 5  context       first usable block: the VFL context page
//   area 6  VFS reserve   replacement blocks Start 6, Start 6 + 1, ...
//   area 7  data          as area 4; End 7 + 1 is the bank's logical size
//
// Between the end of each area's Length and the next area's Start the
// blocks stay out of the program map, and so do the blocks after area 7's
// Length up to End 7 - 1. Each socket has its own block map.
//
// Generated pages, per socket and bank:
//   bank's first block, page 126   flag page: the four context flags, 0xFF
//   first context block, page 0    context page: the VflCxtRecord (below),
//                                  little-endian, then 0x00 to the spare
// Their spare carries the 7-byte code of every 512 main bytes
// (ecc/pocketmory.h):
//
//   spare   2048-byte page            4096-byte page
//   0..3    FF 00 FF FF               FF 00 FF FF
//   4..7    FF FF FF FF               FF FF FF FF
//   8       type: FF flag, 00 context  type
//   9..     FF to 15                  FF to 23
//   codes   16 + 8k, k = 0..3         24 + 8k, k = 0..7    (code, 00)
//   W code  48..54, 00 at 55          88..94, 00 at 95
//   copy    56..63 = 48..55           96..103 = 88..95
// W is a 512-byte block: the spare bytes from 4 up to the W code, then 0xFF.
//
// Image pages that are 0xFF in main and spare are not programmed.
#pragma once
#include <cstddef>

#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"
#include "ecc/pocketmory.h"

inline constexpr char kPocketMoryFile[] = "..\\BBMgr_SAM_PocketMory.cpp";

// One bank's VFL context as the target reads it, 2012 bytes; kept in the
// controller's byte order, written little-endian field by field.
struct VflCxtRecord {
  enum { NUM_START_ENTRIES = 65, NUM_FIRST_STARTS = 10, NUM_TABLE = 800, MAP_BYTES = 256 };
  u32 bank;                        // 0     bank number
  u16 starts[NUM_START_ENTRIES];   // 4     Start 7 / f + k for k < 10, then 0xFFFF
  u16 zero_134;                    // 134   0
  u32 ones_136;                    // 136   0xFFFFFFFF
  u32 prev_cxt;                    // 140   previous context block, 0..3
  u16 bad_count;                   // 144   bad blocks the scans found
  u16 zero_146;                    // 146   0
  u16 zero_148;                    // 148   0
  u16 eff_count;                   // 150   bad_count, halved (rounded up) when f = 2
  u16 table[NUM_TABLE];            // 152   bad data-area blocks, then the reserve's states
  u8 bad_group_map[MAP_BYTES];     // 1752  a bit per group of 8 blocks, 0 = holds a bad one
  u8 cxt_flags[4];                 // 2008  per context block (pair): 1 bad, 0 usable
};
static_assert(sizeof(VflCxtRecord) == 2012 && offsetof(VflCxtRecord, ones_136) == 136 &&
                  offsetof(VflCxtRecord, table) == 152 &&
                  offsetof(VflCxtRecord, bad_group_map) == 1752 &&
                  offsetof(VflCxtRecord, cxt_flags) == 2008,
              "the record's fields sit at their on-flash offsets");

class BBMgr_SAMSUNG_Pocketmory : public BadBlockMgr {
 public:
  BBMgr_SAMSUNG_Pocketmory(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max,
                           u32 mainarea_sz, u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width,
                           u32 die_avail_start, u32 die_data_start, u32 die_avail_end,
                           u32 die_data_end, u32 dev_avail_size, u32 bbmark_offset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  enum : u32 {
    NUM_AREAS = 7,
    MAX_BANKS = 4,
    RECORD_BYTES = 2012,
    FLAG_PAGE = 126,
    SECTOR_BYTES = 512,
    CODE_BYTES = 7,
    MAX_RESERVE = VflCxtRecord::NUM_TABLE,  // reserve blocks a record can describe
    MAX_CXT_BLOCKS = 8,                      // context blocks the four flags describe
    MAX_BLOCKS = 16384,                      // blocks the bad-group map can describe
    MIN_MAIN_BYTES = 2048                    // main bytes the context page needs
  };

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override { return m_img_blocks; }
  u32 NumBlocksReadGet() override { return m_img_blocks; }
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  ~BBMgr_SAMSUNG_Pocketmory() override;

  // Builds the context records, then every socket's block map; 1 when a
  // socket it failed was the last one.
  int MapBlocks();
  // The context record of every socket and bank from the bad-block lists.
  void MakeVFLCxtLs();
  // The spare of a generated page: type 0 for the flag page, 1 for the
  // context page.
  void MakeSpareData(u8* main, u8* spare, u8 type);
  // The 7-byte code of n data bytes.
  void enc_reg(int n, u8* data, u8* out) { ecc::PocketMoryCode(data, n > 0 ? (size_t)n : 0, out); }
  // The seven bytes of fb(x) x^53 modulo the generator.
  void enc_mult(u8 fb, u8* out0, u8* out1, u8* out2, u8* out3, u8* out4, u8* out5, u8* out6);
  // 0 when blk is in socket dut's bad-block list, else 1.
  int CheckInitialBad(u32 blk, u32 dut);

  // The settings, index n - 1 for area n.
  u32 m_dwAreaStart[NUM_AREAS] = {};
  u32 m_dwAreaEnd[NUM_AREAS] = {};
  u32 m_dwAreaLength[NUM_AREAS] = {};
  u32 m_dwAreaOption[NUM_AREAS] = {};
  u32 m_dwTotBankNum = 1;
  u32 m_dwBankStart[MAX_BANKS] = {};
  u32 m_dwBankPhyStart[MAX_BANKS] = {};
  u32 m_dwPad[NUM_AREAS] = {};
  // c: 2 with an Option bit under 0xF0000000; the target's key divisor.
  u32 m_dwKeyDiv = 1;
  // f: 2 with an Option bit under 0x000F0000; the step of the context flags.
  u32 m_dwCxtStep = 1;

  // Per socket: the physical block of every logical block (0xFFFFFFFF: none).
  u32* m_dwBlockMap[4] = {nullptr, nullptr, nullptr, nullptr};
  // Per socket and bank.
  VflCxtRecord* m_VFLCxt_p[4][MAX_BANKS] = {};
  // Per socket, the generated page; the all-0xFF page. Module heap.
  u8* m_PageBuf[4] = {nullptr, nullptr, nullptr, nullptr};
  u8* m_ff_page_p = nullptr;

 private:
  u32 Start(u32 n) const { return m_dwAreaStart[n - 1]; }
  u32 End(u32 n) const { return m_dwAreaEnd[n - 1]; }
  u32 Length(u32 n) const { return m_dwAreaLength[n - 1]; }
  bool Bad(u32 blk, u32 d) { return CheckInitialBad(blk, d) == 0; }
  // Main plus spare bytes of a page buffer.
  u32 PageBytes() const { return (m_page_size + m_spare_sz_words) * m_dev_word_size; }

  // 552 for a page or device the context record does not fit.
  bool GeometryCheck();
  // 553 naming the first area setting that would take a map edit, a table
  // entry or a flag byte outside its place.
  bool AreasCheck();
  // 553 "Parameter out of range: PocketMory <n> <what>".
  void OutOfRange(u32 n, const char* what, u16 line);
  void ProgramMapPads();
  void BuffersTake();
  u8* PageTake();

  // Socket d's map entry for block blk of bank b, when the block lies in
  // that bank's logical range.
  void MapSet(u32 d, u32 b, u32 blk, u32 phys);
  // Blocks r, r + 1 for r = start, start + 2, ... up to start + length, in
  // every bank: a bad one goes to the reserve block of its table entry.
  void DataAreaMap(u32 d, u32 start, u32 length);
  // Posts text and fails socket d; 1 when no socket is left.
  int SocketRefuse(u32 d, const char* text);
  // Record (d, b) little-endian into a page's main area.
  void RecordWrite(const VflCxtRecord& r, u8* out);

  bbm::HostArraySet<u32> m_map_mem;
  bbm::HostArraySet<VflCxtRecord> m_cxt_mem;
};
