// BBMgr_ADI_XSR: the six-slot layout with a boot-loader area; the shared
// work is the reservoir core's, the family page set's, the XSR partition
// list's and the base skip walk's.
#include "schemes/reservoir/BBMgr_ADI_XSR.h"

#include <cstdio>
#include <cstring>

#include "bbm/SchemeSupport.h"
#include "ecc/bits.h"
#include "ecc/hamming.h"
#include "platform/FlashProgAPI.h"
#include "platform/rtos.h"

namespace {
const char* const kFile = kAdiXsrFile;
const char* const kBootBlocks = "BootCode SizeBlock";
const char* const kTrace = "BBMgr_ADI_XSR::Initialize\n";
// The code bytes of the large-page spare.
const u32 kCodeAt = 8;
const u32 kCodeBytes = 3;
const u32 kSpareWritten = 16;
}  // namespace

BadBlockMgr* BBMgr_ADI_XSR::Construct(BB_SCHEME_PARAMS* p) {
  return ConstructScheme<BBMgr_ADI_XSR>(p);
}

BBMgr_ADI_XSR::~BBMgr_ADI_XSR() {
  dbgprintf("BBMgr_ADI_XSR: dtor\n");
  m_pcb.BuffersFree();
}

void BBMgr_ADI_XSR::InitializePartInfo() {
  m_partition_num = (u8)reservoir::PartitionListReadOpen(*this, m_part);
  m_part.m_partition_num = m_partition_num;
  dbgprintf("m_partition_num = %d\n", (int)m_partition_num);
}

void BBMgr_ADI_XSR::Initialize() {
  using Core = reservoir::ReservoirCore;
  dbgprintf(kTrace);
  InitializePartInfo();
  m_core.LimitRead();
  BadBlockMgr::Initialize();
  m_pcb.BuffersPrepare();
  m_core.RbaRead();
  SFValueGetPrivate(kBootBlocks, &m_dwBootLoaderBlks, __LINE__, kFile);
  char line[96];
  snprintf(line, sizeof line, "m_usRBAStartNo=%d, m_usRBABlkAmount=%d m_dwBootLoaderBlks = %d",
           (int)m_core.m_usRBAStartNo, (int)m_core.m_usRBABlkAmount, (int)m_dwBootLoaderBlks);
  LogPost(line);
  m_core.UnlockedStartPost();

  static const Core::AREA_CHECK_E kFirst[] = {Core::AREA_IMAGE_FITS, Core::AREA_RBA_IN_DEVICE,
                                              Core::AREA_UNLOCKED_ABOVE_UBA,
                                              Core::AREA_UNLOCKED_BELOW_RBA};
  m_core.AreasChecked(kFirst, sizeof kFirst / sizeof kFirst[0]);
  if (m_dwBootLoaderBlks >= BOOT_AREA_BLOCKS) {
    Raise(553, __LINE__, kFile, "bootloader block size overlaps with XSR area");
    return;
  }
  // The translation takes the PCB slots from the RBA start, the pages and
  // the counts from the user blocks: only a layout where both agree is
  // served.
  static const Core::AREA_CHECK_E kAgree[] = {Core::AREA_RBA_AT_END,
                                              Core::AREA_IMAGE_COVERS_DEVICE};
  m_core.AreasChecked(kAgree, sizeof kAgree / sizeof kAgree[0]);
  m_core.m_usUBABlkAmount = m_img_blocks - m_core.m_usRBABlkAmount;

  // Program map only: the spare boot blocks and the RBA past the PCB
  // blocks are left out, the PCB blocks taken.
  const u32 rba = m_core.m_usRBAStartNo;
  bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, m_dwBootLoaderBlks,
                     BOOT_AREA_BLOCKS - m_dwBootLoaderBlks, false);
  bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, rba, PCB_BLOCKS, true);
  if ((u64)rba + PCB_BLOCKS < m_dev_blocks)
    bbm::ProgramMapSet(m_flashapi_p, m_dev_blocks, rba + PCB_BLOCKS,
                       m_dev_blocks - rba - PCB_BLOCKS, false);
  m_flashapi_p->BlockFlagsApply();
}

void BBMgr_ADI_XSR::BlockNumTranslate(u32 logical, u32 phys[4]) {
  if (logical >= NumBlocksProgGet()) {
    Raise(40, __LINE__, kFile, nullptr);
    return;
  }
  // The boot loader skips bad blocks from block 0 on; block 0 itself is
  // not counted.
  if (logical < BOOT_AREA_BLOCKS) {
    SkipWalk(logical, phys, 1, 0xF, kFile);
    return;
  }
  m_core.Translate(logical, phys, NumBlocksProgGet());
}

u32 BBMgr_ADI_XSR::NumBlocksProgGet() { return m_core.m_usUBABlkAmount + PCB_BLOCKS; }

u32 BBMgr_ADI_XSR::NumBlocksReadGet() { return m_core.m_usUBABlkAmount + PCB_BLOCKS; }

u32 BBMgr_ADI_XSR::NumWordsProgPerPageGet(u32 blk, u32 /*page*/) {
  return m_core.WordsProgPerPage(blk);
}

u32 BBMgr_ADI_XSR::NumWordsReadPerPageGet(u32 /*blk*/, u32 /*page*/) {
  return m_core.WordsReadPerPage();
}

void BBMgr_ADI_XSR::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[4],
                                ImagePageInfo& impi) {
  m_pcb.XsrPageGet(blk, page, mode, data, impi, NumBlocksProgGet());
}

int BBMgr_ADI_XSR::BadBlocksReadNotify() {
  dbgprintf(kTrace);
  const int result = BadBlockMgr::BadBlocksReadNotify();
  if (result != 0) return result;
  for (u32 s = 0; s < MAX_SOCKET_NUM; ++s) {
    u32 in_boot_area = 0;
    for (u32 i = 0; i < m_num_listed[s]; ++i)
      if (m_bad_list_p[s][i].blk < BOOT_AREA_BLOCKS) ++in_boot_area;
    if (in_boot_area <= BOOT_AREA_BLOCKS - m_dwBootLoaderBlks) continue;
    char line[128];
    snprintf(line, sizeof line,
             "There are too many bad blocks in BootLoader Area on the device need:%d blocks of "
             "padding on DUT%d \n",
             2, (int)SocketNumChange(s + 1));
    LogPost(line);
    if (m_flashapi_p->SocketsFail(AlgorithmTypes::READ, (u8)(1u << s), 0, 1) == 0) return 1;
  }
  return PCBBufferGenerate();
}

int BBMgr_ADI_XSR::PCBBufferGenerate() {
  m_pcb.PartitionTableBuild();
  return m_pcb.Generate(CalculateReplacementBlks());
}

int BBMgr_ADI_XSR::CalculateReplacementBlks() {
  const int result = m_core.ReplacementsCalculate();
  m_core.SlotsTrace();
  return result;
}

void BBMgr_ADI_XSR::SetSpareAreaValues(u8* data, u8* spare, u8 special_block) {
  m_pcb.SmallSpareWrite(data, spare, special_block);
}

void BBMgr_ADI_XSR::SetSpareAreaValuesLargeDW(u8* data, u8* spare, u8 /*special_block*/) {
  reservoir::XsrLargeSpareWrite(spare);
  GetECC(data, spare + kCodeAt);
  memset(spare + kCodeAt + kCodeBytes, 0xFF, kSpareWritten - kCodeAt - kCodeBytes);
}

void BBMgr_ADI_XSR::LargeSpare(BadBlockMgr& mgr, u8* data, u8* spare, u8 sb) {
  static_cast<BBMgr_ADI_XSR&>(mgr).SetSpareAreaValuesLargeDW(data, spare, sb);
}

void BBMgr_ADI_XSR::GetECC(const u8* data, u8* out) {
  ecc::AdiCode512(data, out, m_dev_word_size);
}

void BBMgr_ADI_XSR::SwapEndianBuff(u8* buf, u32 bytes, u32 type) {
  ecc::SwapEndianBuff(buf, bytes, type);
}

void BBMgr_ADI_XSR::SwapEndianBuff(u8* buf, u32 n) { reservoir::PcbPairsExchange(buf, n); }

u32 BBMgr_ADI_XSR::SwapEndian(u32 value) { return reservoir::PcbSwap32(value); }
