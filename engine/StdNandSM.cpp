// The sequencer program walk through the FPGA page sequencer on accelerated
// and Super-Boost FPGAs. The processor fills one BRAM buffer and loads the
// next page's address set while the sequencer programs from the other, so a
// page's result is collected when the next page is started (pipelined), and
// the block's last page before the block ends. Pages with data per socket
// are written by the processor. The verify walk is in StdNandVerifySM.cpp.
//
// Results: 0, 1 stopped by the host, 6 failed.
#include "engine/StdNand.h"
#include "engine/StdNandBus.h"
#include "frame/LM_Phapi.h"
#include "platform/rtos.h"

void StdNand::GenerateDevAddr(u32 dieblocks[4], u32 page, u32 out[5]) {
  if (m_AleStyle > 7) return;
  // Styles 0 and 1 have one column cycle, 2 to 7 two; the column is 0.
  const u32 first_row = m_AleStyle <= 1 ? 1 : 2;
  for (u32 k = 0; k < 5; ++k) out[k] = 0;
  for (u32 s = 0; s < 4; ++s) {
    const u32 row = dieblocks[s] * m_PagesPerBlk + page;
    for (u32 k = 0; k < 3; ++k) out[first_row + k] |= ((row >> (8 * k)) & 0xFF) << (8 * s);
  }
}

// ------------------------------------------------------------------ program

int StdNand::Program_SM(ImagePageInfo& impi) {
  const u32 first = impi.first_sector;
  u32 end = first + impi.num_sectors;
  const u32 blocks = m_bb_mgr_p->NumBlocksProgGet();
  if (end > blocks) end = blocks;
  dbgprintf("StdNand::Program_SM() blk %d to %d (paging end block is %d)\n", (int)first,
            (int)end - 1, (int)(first + impi.num_sectors) - 1);
  if (end <= first) return 0;

  NANDHardwareAPI& api = *m_nand_api_p;
  int result = 0;
  if (ResetDevice() != 0) result = 6;
  api.PinSet(m_pinCE, PIN_LOW);
  if (result == 0 && m_FlashProgAPI_p->SystemEventCheck()) result = 1;
  (void)*api.m_GangData_p;
  api.SM_Clear();
  api.SM_SetInterleavedVerify(m_bVerifyAfterProg);
  *m_CompMaskReg_p = m_DefBBMarkCompMask;

  const u32 dies = NumDies();
  for (u32 l = first; l < end && result == 0; ++l) {
    if (m_FlashProgAPI_p->SystemEventCheck()) {
      result = 1;
      break;
    }
    if (!m_FlashProgAPI_p->BlockFlagGet(BLOCK_MAP_PROGRAM, (u32)(l + m_HostBlkOffset))) continue;
    u32 phys[4] = {l, l, l, l};
    u32 dieblocks[4];
    u32 die_of[4];
    BlockNumTranslate(l, phys, dieblocks, die_of);
    api.SM_ResetSwitchMask();
    SetChipECC(QueryExpOnChipECCState((int)l));
    for (u32 d = 0; d < dies && result == 0; ++d) {
      if (CheckDieExist(d, die_of) && SwitchToDie(d, die_of) &&
          ProgramBlock_SM(impi, l, dieblocks) != 0)
        result = 6;
    }
  }
  api.SM_ResetSwitchMask();
  if (result == 0) result = ProgStatusCheck();
  if (ResetDevice() != 0) result = 6;
  return result;
}

int StdNand::ProgramPagePerSocket(u32 block, u32 dieblocks[4], u32 page, u8* data[4],
                                  u32 words, u32 polls) {
  if (BlkAddSet(0x80, false, block, dieblocks, page, polls, false)) return 2;
  PageProgramSet(data, words);
  stdnand::CmdCycle(*m_nand_api_p, 0x10);
  stdnand::SpinDelay(10);
  const u32 here = DeviceAddrCompute(block, page);
  return BusyWait((int)polls, AlgorithmTypes::PROGRAM, here, true) ? 6 : CpuPageStatus(here);
}

int StdNand::ProgramBlock_SM(ImagePageInfo& impi, u32 block, u32 dieblocks[4]) {
  NANDHardwareAPI& api = *m_nand_api_p;
  CheckBlockFreePages(impi, block);
  const u32 polls = m_DevParms_p->prog_poll_cnt;
  const u32 bytes_per_word = m_DataWidth / 8;
  api.SM_SetSwitchMask(2, 1);
  bool second = false;  // the BRAM buffer of this page

  int result = 0;
  for (u32 p = 0; p < m_PagesPerBlk && result == 0; ++p) {
    if (SkipPageAsFree(block, p)) continue;
    const u32 words = m_bb_mgr_p->NumWordsProgPerPageGet(block, p);
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[4];
    const u8 m = PageDataFor(impi, block, p, mode, data);
    if (m == 0) continue;

    CheckPageImageMarks(block, p, words, data, mode);

    u32 addr[5] = {0, 0, 0, 0, 0};
    GenerateDevAddr(dieblocks, p, addr);
    api.SM_SetNandAddr(addr, second);
    if (mode == BadBlockMgr::DATA_MODE_SAME_FOR_ALL)
      api.CopyData2BRAM(data[0], second, words * bytes_per_word);

    // The sequencer's result of the page before, read before the socket set
    // changes; this page is started whatever it says.
    result = GetProgResult(block, dieblocks, p);
    if (m != 0xF) SetDutsState(m);

    if (mode == BadBlockMgr::DATA_MODE_SAME_FOR_ALL) {
      api.SM_DataWriteBuff8(words, second);
    } else if (mode == BadBlockMgr::DATA_MODE_PER_SOCKET) {
      api.SM_ResetSwitchMask();
      const int r = ProgramPagePerSocket(block, dieblocks, p, data, words, polls);
      if (result == 0) result = r;
      api.SM_SetSwitchMask(2, 1);
    }
    second = !second;
    if (m != 0xF) SetDutsState(0xFF);
  }
  // The block's last page is tested before the block ends.
  if (result == 0) result = GetProgResult(block, dieblocks, m_PagesPerBlk);
  api.SM_ResetSwitchMask();
  return result;
}

