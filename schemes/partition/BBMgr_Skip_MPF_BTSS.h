// BBMgr_MPF_BTTS: "Skip MPF BTSS": the sixteen-partition QMP layout ("DUT%d"
// wording, no special mark table, no page check) whose image block 0 pages
// 0..3 are replaced, per socket, by three copies of a bad-block list page
// and a status page for the target's boot software (2048 + 64 byte pages):
//
//   list page    BA DD B1 0C | n (BE16) | n bad blocks (BE16) | CRC lo hi | FF..
//   status page  "STAT" | n (BE16) | 00 01 00 01 | 00 x6 | FF.. | 1266: 00 x4 |
//                FF.. | 2020: CRC of 0..2019 lo hi | FF..
//   spare        FF x4, then per 512-byte sector i the 13 BCH-8 check bytes
//                at 4 + 14i, FF between and after
//
// The CRC is the MSB-first CRC-16 of polynomial 0x8005 from 0x4F4E. The pages
// live in the host's work space: socket s's list page at 2sP, its status page
// at 2sP + P (P = 2112). Block 0 is always in the job; the data ranges of the
// used partitions are the rest of it.
#pragma once
#include "schemes/partition/QmpPlainDescriptor.h"

inline constexpr char kSkipMpfBtssFile[] = "..\\BBMgr_Skip_MPF_BTSS";

class BBMgr_MPF_BTTS : public qmp::QmpSchemeBody<16> {
 public:
  static const qmp::QmpDescriptor kDescriptor;
  enum : u32 {
    kMain = 2048,
    kSpare = 64,
    kMaxBlocks = 65536,  // block numbers are 16 bits on the list page
    kMaxListed = 1020,   // (2048 - 8) / 2 list entries
    kWorkSpaceMin = 0x4200,
    kStatusCrcAt = 2020,
    kStatusZeroAt = 1266
  };

  template <class... A>
  explicit BBMgr_MPF_BTTS(A... a)
      : QmpSchemeBody(kDescriptor, a...),
        m_dwMainBytes(m_page_size * m_dev_word_size),
        m_dwPageBytes(m_dwMainBytes + m_spare_sz_words * m_dev_word_size) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                   ImagePageInfo& impi) override;
  int BadBlocksReadNotify() override;

  // Stores word big-endian at offset of the work space.
  void PutWordIntoWorkspace(u16 word, u32 offset);
  void SetWorkSpace_FF();
  // The BCH-8 check bytes of the four sectors of page into page + 2048 + 4 + 14i.
  static void CalcECC(const u8* page, u8* spare);

  u32 m_dwMainBytes;
  u32 m_dwPageBytes;
  u32 m_dwPartitionAttribute[qmp::kPartitions] = {};
  const char* m_pszAttributeSF[qmp::kPartitions] = {};
  u32 m_dwWorkSpaceSize = 0;
  u8* m_pWorkSpace = nullptr;

 private:
  static bool AttributeRead(const qmp::QmpPartitionTable& table, u32 i);
  // The checks of the used entries, then the program map: block 0 and the
  // data ranges. False when a check raised.
  bool ProgramMapSelect();
  void PagesBuild(u32 s);

  char m_szAttributeNames[qmp::kPartitions][qmp::SettingNameStore::kNameMax] = {};
};
