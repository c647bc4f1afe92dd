// BBMgr_Skip_Partition_Table: pair mapping for targets that handle blocks in
// pairs (2n with 2n + 1) and read their map from a table partition. A pair
// with a bad block is skipped whole. The table pages of the image (logical
// blocks T .. T + 7, T the table partition's start) are rewritten per socket
// with the physical blocks, counts and extra-area list of that socket, and
// each changed sector gets a new 13-byte BCH code in its spare bytes.
#pragma once
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeSupport.h"

inline constexpr char kSkipPartitionTableFile[] = "..\\BBMgr_Skip_Partition_Table";

class BBMgr_Skip_Partition_Table : public BadBlockMgr {
 public:
  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  static const char* const m_sTableStart;
  static const char* const m_sTableLength;
  static const char* const m_sDataStart;
  static const char* const m_sFreeBlocks;

  enum : u32 {
    kTableBlocks = 8,     // logical blocks T .. T + 7 hold the table
    kLines = 236,         // table lines 0 .. 235
    kLastLine = kLines - 1,
    kSectorBytes = 512,
    kSectorSpare = 16,
    kNeededMain = 3584,   // the fields reach into sector 6
    kNeededBlocks = 111,  // the fixed entries name logical blocks up to 110
    kUnused = 0xFFFFFFFFu
  };

  void Initialize() override;
  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  void PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;
  ~BBMgr_Skip_Partition_Table() override;

  // Maps every socket; 1 when a refusal left no socket.
  int MapBlocks();
  // Writes the 4-byte field at buf + at: bits 0..7 of value, bits 8..15, 0, 0.
  void UpdateInfo(u8* buf, u32 at, u32 value);
  // The 13-byte code of len bytes.
  bool Ecc_13B_BCH(const u8* data, u8* out, int len);

  bbm::HostArray<u32> m_map_p[4];
  bbm::HostArray<u8> m_page_buf_p[4];
  u32 m_dwDevPartitionSt[2] = {0, 0};
  u32 m_dwDevPartitionLen[2] = {0, 0};
  u32 m_data_start = 0;
  u32 m_free_blocks = 0;
  u32 m_good_blocks[4] = {0, 0, 0, 0};
  u32 m_lost_blocks[4] = {0, 0, 0, 0};
  u32 m_extra_pairs[4] = {0, 0, 0, 0};

 private:
  bool Listed(u32 s, u32 block) const;
  // Maps logical pairs from k on, physical from j on, while k is below end
  // (and, for the extra area, while j stays inside the device); the pairs
  // mapped inside the device.
  u32 MapPairs(u32 s, u32 k, u32 j, u32 end, bool stop_at_device_end, u32* next_j);
  // Socket s's table page for logical blk, page, from the image page src.
  void BuildTablePage(u32 s, u32 blk, u32 page, const u8* src);
  // New code of sector k of buf.
  void SectorCode(u8* buf, u32 k);
};
