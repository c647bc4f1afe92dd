#include "schemes/partition/BBMgr_NFC_ECC_Multiple_Partition.h"

#include <cstring>

namespace {
const char* const kFile = kNfcEccMultiplePartitionFile;
// 8-bit bus: where the controller's mark sits, and the entry that ends the walk.
constexpr u32 kNfcMarkByte = 53;
constexpr u32 kNfcEndByte = 54;
// 16-bit bus: whole words 0 and 5 compared, then the end code.
const u16 kNfcWordCodes[] = {BBMARK_CODE_WORD_AND, BBMARK_CODE_SKIP,     BBMARK_CODE_SKIP,
                             BBMARK_CODE_SKIP,     BBMARK_CODE_SKIP,     BBMARK_CODE_WORD_AND,
                             BBMARK_CODE_END};
}  // namespace

BadBlockMgr* BBMgr_NFC_ECC_Multiple_Parition::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_NFC_ECC_Multiple_Parition>(p);
}

BBMgr_NFC_ECC_Multiple_Parition::BBMgr_NFC_ECC_Multiple_Parition(
    u32 dev_blocks, u32 img_blocks, u32 pages_per_blk, u32 blk_bad_max, u32 mainarea_sz,
    u32 spare_sz, FlashProgAPI* flashapi_p, u8 dev_width, u32 die_avail_start,
    u32 die_data_start, u32 die_avail_end, u32 die_data_end, u32 dev_avail_size,
    u32 bbmark_offset)
    : BBMgr_GenericMPF(dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz,
                       spare_sz, flashapi_p, dev_width, die_avail_start, die_data_start,
                       die_avail_end, die_data_end, dev_avail_size, bbmark_offset) {
  // Entries not set below stay BBMARK_CODE_SKIP.
  if (m_dev_word_size == 1) {
    m_pNfcSpecialBBMark[0] = BBMARK_CODE_LOW_AND;
    m_pNfcSpecialBBMark[kNfcMarkByte] = BBMARK_CODE_LOW_AND;
    m_pNfcSpecialBBMark[kNfcEndByte] = BBMARK_CODE_END;
  } else if (m_dev_word_size == 2) {
    std::memcpy(m_pNfcSpecialBBMark, kNfcWordCodes, sizeof kNfcWordCodes);
  } else {
    Raise(553, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
  }
}

// The table goes with the object; BBMgr_GenericMPF's destructor follows.
BBMgr_NFC_ECC_Multiple_Parition::~BBMgr_NFC_ECC_Multiple_Parition() = default;
