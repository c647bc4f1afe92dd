// BBMgr_Skip_Avaya: the plain skip from block 0 for a target that reads a
// partition header from page 0 of its first good block.
//
// The user describes up to 16 contiguous partitions in blocks ("QMP
// Partition N Start", "... End", "... Length"); only the first Length blocks
// of each are programmed, the rest of each partition and everything after
// the last one are left out of the program map. After each scan every
// socket gets its own 428-byte header: nine entries (physical start,
// programmed length and physical extent in bytes, and a fixed name) for
// partitions 1..9, all 32-bit values little-endian. The header page carries
// a 13-byte BCH code (t = 8) of each 512-byte quarter in its spare area.
//
// Header of one socket:
//   0..3    AD F1 05 B0     4..7  09 00 00 00
//   8 + 28 j  entry j: start, length, extent (4 bytes each), name (16 bytes)
//   260..427  zero
#pragma once
#include "bbm/BBMgr_Skip.h"
#include "bbm/SchemeSupport.h"

namespace skipfamily {
inline constexpr char kSkipAvayaFile[] = "..\\BBMgr_Skip_Avaya";
}  // namespace skipfamily

class BBMgr_Skip_Avaya : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  enum : u32 {
    NUM_PARTITIONS = 16,
    NUM_ENTRIES = 9,      // header entries: partitions 1..9
    HEAD_BYTES = 428,     // one socket's header
    HEAD_ALLOC = 1812,    // the header buffer as allocated
    HEAD_CLEARED = 1712,  // the four headers
    ENTRY_BYTES = 28,
    NAME_BYTES = 16,
    MAGIC = 0xB005F1ADu,
    SECTOR_BYTES = 512,   // the code covers 512 bytes of each quarter
    CODE_BYTES = 13,
    CODE_T = 8,
    PAGE_EXTRA = 100      // slack after each page buffer
  };
  static constexpr u32 kUnset = 0xFFFFFFFFu;

  void Initialize() override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  ~BBMgr_Skip_Avaya() override;
  using BBMgr_Skip::BlockNumTranslate;

  // Builds the four headers from the sockets' bad-block lists.
  void GenerateHead();
  // 13-byte BCH code (t = 8) of len bytes; 0, or -1 for a size the code
  // does not take.
  int bch_ecc(const u8* data, int len, u8* out, int out_len, int t);

  // The settings: kUnset / kUnset / 0 for an absent slot.
  u32 m_part_start[NUM_PARTITIONS] = {kUnset, kUnset, kUnset, kUnset, kUnset, kUnset,
                                      kUnset, kUnset, kUnset, kUnset, kUnset, kUnset,
                                      kUnset, kUnset, kUnset, kUnset};
  u32 m_part_end[NUM_PARTITIONS] = {kUnset, kUnset, kUnset, kUnset, kUnset, kUnset,
                                    kUnset, kUnset, kUnset, kUnset, kUnset, kUnset,
                                    kUnset, kUnset, kUnset, kUnset};
  u32 m_part_length[NUM_PARTITIONS] = {};
  // Per socket, the header page (m_pagebuf_sz_bytes + PAGE_EXTRA bytes);
  // null until Initialize.
  u8* m_page_buf_p[4] = {nullptr, nullptr, nullptr, nullptr};
  // Main-area bytes per block.
  u32 m_blocksize = 0;
  // The four headers, HEAD_BYTES apart; null until Initialize.
  u8* m_head_p = nullptr;

 private:
  // Refuses the settings before any map edit: 553 naming the first bad one.
  bool PartitionsCheck(const bool (&start_set)[NUM_PARTITIONS],
                       const bool (&end_set)[NUM_PARTITIONS]);
  // Leaves blocks [first, end) out of the program map, within the device.
  void LeaveOut(u64 first, u64 end);
  // Socket s's header page into m_page_buf_p[s].
  void BuildHeadPage(u32 s);

  bbm::HostArraySet<u8> m_page_mem;
  bbm::HostArray<u8> m_head_mem;
};
