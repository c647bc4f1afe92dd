#include "schemes/skip/BBMgr_Voicemate2_1_27.h"

#include "ecc/hamming.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace {

using vm2::Bound;
using vm2::Region;

const char* const kFile = skipfamily::kVoicemate2_1File;
const char* const kLangCnt = "Voicemate2 - language cnt";

const Region kRegions[] = {
    {Region::SKIP_OPEN, {Bound::ABS, 0}, {Bound::ABS, 0}},
    {Region::SKIP, {Bound::ABS, 1}, {Bound::ABS, 64}},
    {Region::MANAGEMENT, {Bound::ABS, 65}, {Bound::ABS, 87}},
    {Region::PILE, {Bound::ABS, 88}, {Bound::ABS, 128}},
    {Region::SKIP, {Bound::ABS, 129}, {Bound::ABS, 384}},
    {Region::SKIP, {Bound::ABS, 385}, {Bound::ABS, 448}},
    {Region::SKIP, {Bound::ABS, 449}, {Bound::FROM_R0, -1}},
    {Region::DYNAMIC, {Bound::FROM_R0, 0}, {Bound::FROM_RE, -1}},
};

// The single, 7 pairs (start, start + 2), quad 1 (start, start + 4) and
// quad 2 (start, start + 4 twice).
const vm2::Run kRuns[] = {{1, 0}, {2, 1}, {2, 1}, {2, 1}, {2, 1},
                          {2, 1}, {2, 1}, {2, 1}, {4, 1}, {4, 2}};

const vm2::Entry kEntries[] = {
    {0, {Bound::ABS, 1}, true},      {1, {Bound::ABS, 65}, false},
    {22, {Bound::ABS, 129}, false},  {23, {Bound::ABS, 129}, true},
    {24, {Bound::ABS, 385}, false},  {25, {Bound::ABS, 385}, true},
    {26, {Bound::ABS, 449}, false},
};

// Image block 80 (codes in 81) in slots 0, 1, into quad 1's third block;
// image block 84 (codes in 85) in slots 10, 11, into quad 2's third block.
const vm2::FixedTable kTables[] = {{80, 0, 8, 2}, {84, 10, 9, 2}};

}  // namespace

const vm2::Layout BBMgr_Voicemate2_1::kLayout = {
    kFile,
    "BBMgr_Voicemate2_1: dtor\n",
    kRegions,
    sizeof kRegions / sizeof kRegions[0],
    kRuns,
    sizeof kRuns / sizeof kRuns[0],
    kEntries,
    sizeof kEntries / sizeof kEntries[0],
    kTables,
    sizeof kTables / sizeof kTables[0],
    20,   // region m's image blocks in slots 20 + 30m + 0..5
    4,    // dynamic regions until the setting is read
    0,    // nothing after them
    449,  // the dynamic regions begin after block 448
};

BadBlockMgr* BBMgr_Voicemate2_1::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Voicemate2_1>(p);
}

BBMgr_Voicemate2_1::BBMgr_Voicemate2_1(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
                                       u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz,
                                       FlashProgAPI* flashapi_p, u8 dev_width,
                                       u32 die_avail_start, u32 die_data_start,
                                       u32 die_avail_end, u32 die_data_end, u32 dev_avail_size,
                                       u32 bbmark_offset)
    : Voicemate2Scheme(kLayout, dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz,
                       spare_sz, flashapi_p, dev_width, die_avail_start, die_data_start,
                       die_avail_end, die_data_end, dev_avail_size, bbmark_offset) {}

BBMgr_Voicemate2_1::~BBMgr_Voicemate2_1() {
  dbgprintf("%s", kLayout.dtor_line);
  m_mgmt_page_p.Free();
}

void BBMgr_Voicemate2_1::Initialize() {
  u32 v = 0;
  SFValueGetPrivate(kLangCnt, &v, __LINE__, kFile);
  if (v != 4 && v != 5) {
    Raise(553, __LINE__, kFile, "Parameter out of range: Voicemate2 - language cnt ");
    return;
  }
  m_lang_cnt = v;
  m_dyn_cnt = v;
  Voicemate2Scheme::Initialize();
}

u32 BBMgr_Voicemate2_1::tools_calculate_ecc(unsigned char* data, unsigned char len) {
  return vm2::CodeWithRegisters(data, len, l_uc_c, l_uc_rl, l_uc_rh, l_uc_xor0);
}

void BBMgr_Voicemate2_1::do_parity_ecc(unsigned char flag, unsigned char byte,
                                       unsigned char* set, unsigned char* clear) {
  ecc::Voicemate2ParityStep(flag, byte, set, clear);
}

unsigned char BBMgr_Voicemate2_1::do_ecc_while(unsigned char* acc, unsigned char x) {
  return ecc::Voicemate2Fold(acc, x);
}

void BBMgr_Voicemate2_1::calculate_ecc_column() { l_uc_c = ecc::Voicemate2Column(l_uc_xor0); }
