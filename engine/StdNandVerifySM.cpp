// The sequencer verify walk: the FPGA sequencer reads each page on every
// enabled socket and compares it with the BRAM buffer the processor filled,
// counting bit errors per socket. While it compares page p from one buffer,
// the processor loads page p + 1 into the other, so a page's result is
// collected when the next page is started, and the block's last compare
// before the block ends. Pages with data per socket are compared by the
// processor. "Verify Level" limits the walk to the first pages of each block.
//
// Results: 0 passed, 1 stopped by the host, 11 failed (no socket left or a
// reset failed), 6 when the reset before the walk fails.
#include "engine/StdNand.h"
#include "engine/StdNandBus.h"
#include "frame/LM_Phapi.h"
#include "platform/rtos.h"

int StdNand::Verify_SM(ImagePageInfo& impi) {
  const u32 first = impi.first_sector;
  const u32 pages = m_PagesPerBlk / (m_VerifyStride ? m_VerifyStride : 1);
  const u64 end = VerifyEnd(impi);
  dbgprintf("StdNand::Verify_SM() blk %d to %d (paging end block is %d)\n", (int)first,
            (int)end - 1, (int)(first + impi.num_sectors) - 1);
  if (pages != m_PagesPerBlk)
    dbgprintf("StdNand::Verify_SM() - Verifying %d device pages per device block\n", (int)pages);
  if (end <= first) return 0;

  // The sequencer verified every page while it programmed it.
  const HostOpRecord* op = m_FlashProgAPI_p->CurrentOpGet();
  if (m_bVerifyAfterProg && op && op->op == AlgorithmTypes::DEV_OP_10) {
    dbgprintf("%s - Skip separate Verify\n", strSFVerfiyAfterProg);
    return 0;
  }

  NANDHardwareAPI& api = *m_nand_api_p;
  int result = 0;
  const bool reset_failed = ResetDevice() != 0;
  if (reset_failed) result = 6;
  if (result == 0 && m_FlashProgAPI_p->SystemEventCheck()) result = 1;
  (void)*api.m_GangData_p;
  api.PinSet(m_pinCE, PIN_LOW);
  api.SM_Clear();
  api.SM_SetSwitchMask(2, 1);
  *m_CompMaskReg_p = m_DefBBMarkCompMask;

  if (result == 0) result = VerifyBlocks(impi, end, true);
  api.SM_ResetSwitchMask();
  // A reset that failed before the walk keeps its own code.
  if (ResetDevice() != 0 && !reset_failed) result = 11;
  return result;
}

int StdNand::VerifyBlock_SM(ImagePageInfo& impi, u32 block, u32 dieblocks[4]) {
  NANDHardwareAPI& api = *m_nand_api_p;
  m_ErrBitsPerPage = m_bb_mgr_p->ErrorBitsAllowedPerPage((int)block);
  if (m_ErrBitsPerPageSetting < m_ErrBitsPerPage) m_ErrBitsPerPage = m_ErrBitsPerPageSetting;
  const u32 budget = m_bb_mgr_p->TotallyErrorBitsAllowedInBlock((int)block);
  for (u32& b : m_pdwErrorBitsAllowLeftInBlock) b = budget;
  // A device that corrects its spare area itself is compared on the main
  // area only.
  const bool main_only = QueryExpOnChipECCState((int)block) != 0;
  const u32 pages = m_PagesPerBlk / (m_VerifyStride ? m_VerifyStride : 1);
  const u32 bytes_per_word = m_DataWidth / 8;

  bool second = false;  // the BRAM buffer of this page
  // The page whose sequencer compare is still to be collected. Only a page
  // the sequencer compared is ever collected: a page that started nothing,
  // or page 0 (the block before was collected at its end), has no result.
  bool pending = false;
  u32 pending_page = 0;
  int result = 0;
  for (u32 p = 0; p < pages && result == 0; ++p) {
    const u32 words = m_bb_mgr_p->NumWordsProgPerPageGet(block, p);
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[4];
    const u8 m = PageDataFor(impi, block, p, mode, data);
    if (m == 0) continue;
    const u32 compared = main_only && words > m_MainAreaWords ? m_MainAreaWords : words;

    u32 addr[5] = {0, 0, 0, 0, 0};
    GenerateDevAddr(dieblocks, p, addr);
    api.SM_SetNandAddr(addr, second);
    if (mode == BadBlockMgr::DATA_MODE_SAME_FOR_ALL)
      api.CopyData2BRAM(data[0], second, words * bytes_per_word);

    // The compare before is collected before the socket set changes.
    if (pending) {
      pending = false;
      result = CollectVerify(block, pending_page + 1);
      if (result) break;  // no socket left to compare
    }
    if (m != 0xF) SetDutsState(m);

    if (mode == BadBlockMgr::DATA_MODE_SAME_FOR_ALL) {
      api.SM_DataCompareBuff8(compared, second, true);
      pending = true;
      pending_page = p;
    } else if (mode == BadBlockMgr::DATA_MODE_PER_SOCKET) {
      api.SM_ResetSwitchMask();
      int r = 2;
      if (PageReadSetUp(block, dieblocks, p, true) == 0) r = PageVerifySet(block, p, data, compared);
      if (result == 0) result = r;
      api.SM_SetSwitchMask(2, 1);
    }
    second = !second;
    if (m != 0xF) SetDutsState(0xFF);
  }
  // The block's last compare is collected before the block ends.
  if (pending) {
    const int r = CollectVerify(block, pending_page + 1);
    if (result == 0) result = r;
  }
  return result;
}

// The sequencer's compare of page p - 1, weighed against the allowances.
int StdNand::CollectVerify(u32 block, u32 p) {
  const u8 flags = m_nand_api_p->SM_VerData_GetResult();
  if (!flags) return 0;
  const u16 f = ProcessVerifyBitFail(block, p - 1, flags, nullptr);
  if (!f) return 0;
  dbgprintf("Verify fail, blk %d, page %d\n", (int)block, (int)p);
  const u16 expected = *m_CompValueReg_p;
  return MisCompare(AlgorithmTypes::VERIFY, (u8)f, DeviceAddrCompute(block, p - 1), expected) ? 0
                                                                                              : 11;
}
