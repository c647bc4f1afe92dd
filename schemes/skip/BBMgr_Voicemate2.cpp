#include "schemes/skip/BBMgr_Voicemate2.h"

#include "ecc/hamming.h"
#include "platform/rtos.h"

namespace {

using vm2::Bound;
using vm2::Region;

const Region kRegions[] = {
    {Region::SKIP_OPEN, {Bound::ABS, 0}, {Bound::ABS, 0}},
    {Region::SKIP, {Bound::ABS, 1}, {Bound::ABS, 64}},
    {Region::MANAGEMENT, {Bound::ABS, 65}, {Bound::ABS, 81}},
    {Region::PILE, {Bound::ABS, 82}, {Bound::ABS, 192}},
    {Region::SKIP, {Bound::ABS, 193}, {Bound::ABS, 448}},
    {Region::SKIP, {Bound::ABS, 449}, {Bound::ABS, 512}},
    {Region::SKIP, {Bound::ABS, 513}, {Bound::FROM_R0, -1}},
    {Region::DYNAMIC, {Bound::FROM_R0, 0}, {Bound::FROM_RE, -1}},
    {Region::SKIP, {Bound::FROM_D, -330}, {Bound::FROM_D, -1}},
};

// 7 pairs (start, start + 2), then the triple (start, start + 3 twice).
const vm2::Run kRuns[] = {{2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {2, 1}, {3, 2}};

const vm2::Entry kEntries[] = {
    {0, {Bound::ABS, 1}, true},       {1, {Bound::ABS, 65}, false},
    {19, {Bound::ABS, 193}, false},   {20, {Bound::ABS, 193}, true},
    {21, {Bound::ABS, 449}, false},   {22, {Bound::ABS, 449}, true},
    {23, {Bound::ABS, 513}, false},   {24, {Bound::FROM_D, -330}, false},
    {25, {Bound::FROM_D, 0}, false},
};

// Image block 79 (codes in 80) in slots 90, 91; into the triple's third block.
const vm2::FixedTable kTables[] = {{79, 90, 7, 2}};

}  // namespace

const vm2::Layout BBMgr_Voicemate2::kLayout = {
    skipfamily::kVoicemate2File,
    "BBMgr_Voicemate2: dtor\n",
    kRegions,
    sizeof kRegions / sizeof kRegions[0],
    kRuns,
    sizeof kRuns / sizeof kRuns[0],
    kEntries,
    sizeof kEntries / sizeof kEntries[0],
    kTables,
    sizeof kTables / sizeof kTables[0],
    0,    // region m's image blocks in slots 30m + 0..5
    3,    // dynamic regions
    330,  // blocks after them
    513,  // the dynamic regions begin after block 512
};

BadBlockMgr* BBMgr_Voicemate2::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_Voicemate2>(p);
}

BBMgr_Voicemate2::BBMgr_Voicemate2(u32 dev_blocks, u32 img_blocks, u32 pages_per_blk,
                                   u32 blk_bad_max, u32 mainarea_sz, u32 spare_sz,
                                   FlashProgAPI* flashapi_p, u8 dev_width, u32 die_avail_start,
                                   u32 die_data_start, u32 die_avail_end, u32 die_data_end,
                                   u32 dev_avail_size, u32 bbmark_offset)
    : Voicemate2Scheme(kLayout, dev_blocks, img_blocks, pages_per_blk, blk_bad_max, mainarea_sz,
                       spare_sz, flashapi_p, dev_width, die_avail_start, die_data_start,
                       die_avail_end, die_data_end, dev_avail_size, bbmark_offset) {}

BBMgr_Voicemate2::~BBMgr_Voicemate2() {
  dbgprintf("%s", kLayout.dtor_line);
  m_mgmt_page_p.Free();
}

u32 BBMgr_Voicemate2::tools_calculate_ecc(unsigned char* data, unsigned char len) {
  return vm2::CodeWithRegisters(data, len, l_uc_c, l_uc_rl, l_uc_rh, l_uc_xor0);
}

void BBMgr_Voicemate2::do_parity_ecc(unsigned char flag, unsigned char byte, unsigned char* set,
                                     unsigned char* clear) {
  ecc::Voicemate2ParityStep(flag, byte, set, clear);
}

unsigned char BBMgr_Voicemate2::do_ecc_while(unsigned char* acc, unsigned char x) {
  return ecc::Voicemate2Fold(acc, x);
}

void BBMgr_Voicemate2::calculate_ecc_column() { l_uc_c = ecc::Voicemate2Column(l_uc_xor0); }
