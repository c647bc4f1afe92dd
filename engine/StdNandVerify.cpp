// Verify and read: the host's paged verify and read operations, the
// standard-mode (processor-driven) verify walk with both processor compares,
// the weighing of bit errors against the allowances, and the read-back of the
// scheme's read range from one socket into the host's window.
//
// Bit-error allowances: per page (the scheme's value or the setting, the
// smaller wins; 0 = exact match), per block (sequencer only) and per device
// (budgets from power-up to power-down, charged with every weighed count).
#include <cstdint>
#include <cstring>

#include "engine/StdNand.h"
#include "engine/StdNandBus.h"
#include "frame/LM_Phapi.h"
#include "platform/cpu.h"
#include "platform/endian.h"
#include "platform/rtos.h"

// The source name errors carry.
static const char kFile[] = "StdNandVerify";

namespace {

// Budgets at or above this value mean "no limit".
constexpr u32 kNoLimit = 0x0FFFFFFF;
// Sectors of 512 bytes the bit-error records are kept for (32 KB of main area).
constexpr u32 kMaxSectors = 64;


u32 BitsSet(u32 v) {
  u32 n = 0;
  for (; v; v &= v - 1) ++n;
  return n;
}

}  // namespace

// ------------------------------------------------------------ the operations

int StdNand::Verify(ImagePageInfo& impi) {
  SwitchToDie(0, nullptr);
  const bool stream = StreamsWindow(impi);
  int r;
  const bool std_mode =
      (m_DevParms_p->mode_flags & MODEF_FORCE_STD) || !m_nand_api_p->SpeedUpInstalled();
  if (std_mode)
    r = Verify_Std(impi);
  else if (stream)
    r = PV_SB(impi, AlgorithmTypes::VERIFY);
  else
    r = Verify_SM(impi);
  if (r == 0 && m_OtpInfo_p) r = VerifyOTP(impi);
  if (r == 0 && ResetDevice()) r = 11;
  m_FirstOpFlags &= (u8)~2u;
  return r;
}

int StdNand::VerifySecProt() {
  SwitchToDie(0, nullptr);
  return 0;
}

int StdNand::ReadSecProt() {
  SwitchToDie(0, nullptr);
  return 0;
}

// ------------------------------------------------------ the standard walk

u64 StdNand::VerifyEnd(const ImagePageInfo& impi) {
  // A verify that is part of a read-back job walks the scheme's read range.
  const HostOpRecord* op = m_FlashProgAPI_p->CurrentOpGet();
  const u32 n = op && op->op == AlgorithmTypes::DEV_OP_13 ? m_bb_mgr_p->NumBlocksReadGet()
                                                          : m_bb_mgr_p->NumBlocksProgGet();
  const u64 end = (u64)impi.first_sector + impi.num_sectors;
  return end > n ? n : end;
}

// The sequencer walk frees the data path for the processor's set-up of a
// block and hands it back to the sequencer before the block.
int StdNand::VerifyBlocks(ImagePageInfo& impi, u64 end, bool sequencer) {
  NANDHardwareAPI& api = *m_nand_api_p;
  int result = 0;
  const u32 dies = NumDies();
  for (u64 l = impi.first_sector; result == 0 && l < end; ++l) {
    const u32 blk = (u32)l;
    if (!m_FlashProgAPI_p->BlockFlagGet(BLOCK_MAP_PROGRAM, (u32)(blk + m_HostBlkOffset)))
      continue;
    if (m_FlashProgAPI_p->SystemEventCheck()) return 1;
    u32 phys[4] = {0, 0, 0, 0}, dieblocks[4] = {0, 0, 0, 0}, die_of[4] = {0, 0, 0, 0};
    BlockNumTranslate(blk, phys, dieblocks, die_of);
    if (sequencer) api.SM_ResetSwitchMask();
    SetChipECC(QueryExpOnChipECCState((int)blk));
    if (sequencer) api.SM_SetSwitchMask(2, 1);
    for (u32 d = 0; d < dies && result == 0; ++d) {
      if (!CheckDieExist(d, die_of) || !SwitchToDie(d, die_of)) continue;
      const int r =
          sequencer ? VerifyBlock_SM(impi, blk, dieblocks) : VerifyBlock_Std(impi, blk, dieblocks);
      if (r) result = 11;
    }
  }
  return result;
}

u8 StdNand::PageDataFor(ImagePageInfo& impi, u32 block, u32 page, BadBlockMgr::DATA_MODE_E& mode,
                        u8* data[4]) {
  mode = BadBlockMgr::DATA_MODE_SAME_FOR_ALL;
  for (int s = 0; s < 4; ++s) data[s] = nullptr;
  m_bb_mgr_p->PageDataGet(block, page, mode, data, impi);
  return CheckDutlife(mode, data) & 0xF;
}

int StdNand::Verify_Std(ImagePageInfo& impi) {
  const u32 first = impi.first_sector;
  dbgprintf("StdNand::Verify() blk %d to %d (same as paging end block)\n", (int)first,
            (int)(first + impi.num_sectors - 1));
  const u64 end = VerifyEnd(impi);
  m_nand_api_p->PinSet(m_pinCE, PIN_LOW);

  const s32 per_chip = (s32)m_ErrBitsPerChip;
  if (per_chip > 0 && per_chip < (s32)kNoLimit) {
    dbgprintf("Error bits allowed per chip needs to run with FPGA.\n");
    Raise(552, __LINE__, kFile, "Error bits allowed per chip not supported on KEG");
    return 11;
  }

  int result = VerifyBlocks(impi, end, false);
  if (ResetDevice()) result = 11;
  return result;
}

// The page read set-up: the device loads the page and puts out its data from
// column 0. 0 done, 1 a busy wait failed with no socket left.
int StdNand::PageReadSetUp(u32 block, u32 dieblocks[4], u32 page, bool mask_irq) {
  const u32 bus = m_DevParms_p->bus_flags;
  if (!(bus & (BUSF_LARGE_PAGE | BUSF_LARGE_PAGE_X)))
    return BlkAddSet(0x00, true, block, dieblocks, page, m_read_timeout, false) ? 1 : 0;

  const bool irq_off = mask_irq && (m_DevParms_p->mode_flags & MODEF_VERIFY_IRQ_OFF);
  const u32 irq = irq_off ? IrqSave() : 0;
  if (BlkAddSet(0x00, false, block, dieblocks, page, m_read_timeout, false)) {
    if (irq_off) IrqRestore(irq);
    return 1;
  }
  stdnand::CmdCycle(*m_nand_api_p, 0x30);
  if (irq_off) IrqRestore(irq);
  if (BusyWait((int)m_read_timeout, AlgorithmTypes::READ, DeviceAddrCompute(block, page), true))
    return 1;
  stdnand::CmdCycle(*m_nand_api_p, 0x00);
  if (bus & BUSF_LARGE_PAGE_X) stdnand::CmdCycle(*m_nand_api_p, 0x30);
  stdnand::SpinDelay(10);
  return 0;
}

int StdNand::VerifyBlock_Std(ImagePageInfo& impi, u32 block, u32 dieblocks[4]) {
  m_ErrBitsPerPage = m_bb_mgr_p->ErrorBitsAllowedPerPage((int)block);
  if (m_ErrBitsPerPageSetting < m_ErrBitsPerPage) m_ErrBitsPerPage = m_ErrBitsPerPageSetting;
  if (m_bb_mgr_p->TotallyErrorBitsAllowedInBlock((int)block) < kNoLimit) {
    dbgprintf("TotallyErrorBitsAllowedInBlock needs to run with FPGA.\n");
    Raise(552, __LINE__, kFile, "TotallyErrorBitsAllowedInBlock not supported on KEG");
    return 11;
  }
  // A device that corrects its spare area itself is compared on the main
  // area only.
  const bool main_only = QueryExpOnChipECCState((int)block) != 0;

  int result = 0;
  for (u32 p = 0; p < m_PagesPerBlk && result == 0; ++p) {
    u32 words = m_bb_mgr_p->NumWordsProgPerPageGet(block, p);
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[4];
    const u8 m = PageDataFor(impi, block, p, mode, data);
    if (m == 0) continue;
    if (m != 0xF) SetDutsState(m);

    if (main_only && words > m_MainAreaWords) words = m_MainAreaWords;
    if (PageReadSetUp(block, dieblocks, p, true)) {
      result = 2;
    } else if (mode == BadBlockMgr::DATA_MODE_SAME_FOR_ALL) {
      result = PageVerifyGang(block, p, data[0], words);
    } else if (mode == BadBlockMgr::DATA_MODE_PER_SOCKET) {
      result = PageVerifySet(block, p, data, words);
    }
    if (m != 0xF) SetDutsState(0xFF);
  }
  if (m_DevParms_p->reset_flags & RSTF_DIE_AFTER_VERIFY) {
    if (ResetDie()) result = 11;
  }
  return result;
}

// ---------------------------------------------------------------- compares

int StdNand::PageVerifyGang(u32 block, u32 page, u8* buf, u32 words) {
  *m_CompMaskReg_p = m_DefBBMarkCompMask;
  const bool wide = m_DataWidth == 16;
  u32 out[4] = {0, 0, 0, 0};
  u16 f;
  if (m_ErrBitsPerPage != 0) {
    const int allowed = (int)m_ErrBitsPerPage;
    if (wide)
      m_nand_api_p->DataCompareBuff16(buf, words, allowed, out);
    else
      m_nand_api_p->DataCompareBuff8(buf, words, allowed, out);
    int counts[4];
    for (int s = 0; s < 4; ++s) counts[s] = (int)(out[s] >> 24);
    f = ProcessVerifyBitFail(block, page, 0, counts);
  } else {
    f = wide ? m_nand_api_p->DataCompareBuff16(buf, words)
             : m_nand_api_p->DataCompareBuff8(buf, words);
  }
  if (!f) return 0;

  const u16 expected = *m_CompValueReg_p;
  int result = 0;
  if (!MisCompare(AlgorithmTypes::VERIFY, (u8)f, DeviceAddrCompute(block, page), expected))
    result = 11;
  if (m_ErrBitsPerPage != 0) {
    for (int s = 0; s < 4; ++s)
      if (f & (1u << s))
        EvtLog("Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page=#%d\n", s,
               (int)(out[s] >> 24), (int)(out[s] & 0xFFFFFF), (int)block, (int)page);
  }
  return result;
}

// The per-socket compare. Each socket's word is compared with its own
// buffer: the socket address registers hold the expected words, and the NAND
// mode bit 0x8 makes the gang read compare against them. Bit errors are
// counted per socket (a socket is no longer counted once it is above the
// per-page allowance) and weighed once, after the last word.
int StdNand::PageVerifySet(u32 block, u32 page, u8* bufs[4], u32 words) {
  *m_CompMaskReg_p = m_DefBBMarkCompMask;
  vu16_p regs[4];
  for (int s = 0; s < 4; ++s) regs[s] = m_nand_api_p->GetSktAddrReg(s);
  const vu16_p mode_reg = m_nand_api_p->GetNandModeReg();
  const vu16_p gang = m_nand_api_p->m_GangData_p;
  const bool wide = m_DataWidth == 16;
  const u32 width_mask = wide ? 0xFFFF : 0xFF;

  int counts[4] = {0, 0, 0, 0};
  s64 over_at[4] = {-1, -1, -1, -1};  // word where the count first went above the allowance
  s64 last_diff[4] = {-1, -1, -1, -1};
  for (u32 i = 0; i < words; ++i) {
    u16 expected[4];
    const u32 irq = IrqSave();
    for (int s = 0; s < 4; ++s) {
      expected[s] = 0;
      if (bufs[s]) expected[s] = wide ? ld_be16(bufs[s] + 2 * i) : bufs[s][i];
      *regs[s] = expected[s];
    }
    const u16 saved = *mode_reg;
    *mode_reg = (u16)(saved | 0x8);
    const u16 flags = *gang;
    *mode_reg = saved;
    for (int s = 0; s < 4; ++s) *regs[s] = 0;
    IrqRestore(irq);
    if (!(flags & 0xF)) continue;

    for (int s = 0; s < 4; ++s) {
      if (!(flags & (1u << s)) || (u32)counts[s] > m_ErrBitsPerPage) continue;
      const u16 got = *m_DataRegs[s];
      counts[s] += (int)BitsSet((u32)(got ^ expected[s]) & width_mask);
      last_diff[s] = i;
      if ((u32)counts[s] > m_ErrBitsPerPage && over_at[s] < 0) over_at[s] = i;
    }
  }

  const u16 f = ProcessVerifyBitFail(block, page, 0, counts) & 0xF;
  if (!f) return 0;

  // One report per distinct word index, in word order; a socket that failed
  // only a budget is reported at its last differing word.
  s64 at[4];
  for (int s = 0; s < 4; ++s) at[s] = over_at[s] >= 0 ? over_at[s] : last_diff[s];
  u16 left = f;
  while (left) {
    s64 i = -1;
    for (int s = 0; s < 4; ++s)
      if ((left & (1u << s)) && (i < 0 || at[s] < i)) i = at[s];
    u8 group = 0;
    for (int s = 0; s < 4; ++s)
      if ((left & (1u << s)) && at[s] == i) group |= (u8)(1u << s);
    left &= (u16)~group;
    const u32 word = i < 0 ? 0 : (u32)i;
    if (m_ErrBitsPerPage != 0) {
      for (int s = 0; s < 4; ++s)
        if (group & (1u << s))
          EvtLog("Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page =#%d\n",
                 s, counts[s], (int)word, (int)block, (int)page);
    }
    if (!MisCompare(AlgorithmTypes::VERIFY, group, DeviceAddrCompute(block, page) + word, 0))
      return 11;
  }
  return 0;
}

// Weighs each socket's bit errors against the page allowance and the block
// and device budgets, charges the budgets, and answers the failing sockets.
// counts null: the sequencer form, flags being the sequencer's compare
// result (bit s compare failed, bit s + 4 time-out on socket s).
u16 StdNand::ProcessVerifyBitFail(u32 block, u32 page, u16 flags, int counts[4]) {
  u8 sectors[kMaxSectors][4];
  memset(sectors, 0, sizeof sectors);
  u32 main_bytes = m_MainAreaWords * (m_DataWidth / 8);
  if (main_bytes > kMaxSectors * 512) main_bytes = kMaxSectors * 512;
  const bool records = (bool)m_nand_api_p->m_ErrBitBuf_p;

  u16 mask;
  bool weigh[4];
  u32 count[4];
  if (!counts) {
    const u32 status = m_nand_api_p->GetBitErrStatus(sectors, (u16)main_bytes);
    if (status == 0) return flags;
    mask = flags;
    for (int s = 0; s < 4; ++s) {
      weigh[s] = (flags & (1u << s)) && !(flags & (1u << (s + 4)));
      count[s] = records ? (status >> (8 * s)) & 0xFF : (status >> (4 * s)) & 0xF;
    }
  } else {
    mask = 0;
    for (int s = 0; s < 4; ++s) {
      weigh[s] = counts[s] > 0;
      count[s] = weigh[s] ? (u32)counts[s] : 0;
    }
  }

  for (int s = 0; s < 4; ++s) {
    if (!weigh[s]) continue;
    const u32 c = count[s];
    const int skt = 4 - s;
    u32& in_block = m_pdwErrorBitsAllowLeftInBlock[s];
    u32& per_chip = m_pErrorBitsAllowLeftPerChip[s];
    const bool page_ok = c <= m_ErrBitsPerPage;
    const bool block_ok = c <= in_block;
    const bool chip_ok = (s32)c <= (s32)per_chip;
    if (page_ok && block_ok && chip_ok) {
      mask &= (u16)~(1u << s);
      dbgprintf("Verify blk %d page %d - pass Skt%d (%d bit-errors)\n", (int)block, (int)page, skt,
                (int)c);
    } else {
      mask |= (u16)(1u << s);
      if (!page_ok)
        EvtLog("Verify blk %d page %d - fail Skt%d (%d bit-errors) - PageErrorBitsAllowed %d\n",
               (int)block, (int)page, skt, (int)c, (int)m_ErrBitsPerPageSetting);
      if (!block_ok)
        EvtLog(
            "Verify blk %d page %d - fail Skt%d (%d bit-errors) - m_pdwErrorBitsAllowLeftInBlock "
            "left #%d\n",
            (int)block, (int)page, skt, (int)c, (int)in_block);
      if (!chip_ok)
        EvtLog(
            "Verify blk %d page %d - fail Skt%d (%d bit-errors) - m_pErrorBitsAllowLeftPerChip "
            "left #%d\n",
            (int)block, (int)page, skt, (int)c, (int)per_chip);
    }
    if (in_block >= c) {
      in_block -= c;
    } else {
      EvtLog(
          "Verify blk %d page %d - fail Skt%d (%d bit-errors, only %d bit-errors left allowed in "
          "this block)\n",
          (int)block, (int)page, skt, (int)c, (int)in_block);
      in_block = 0;
    }
    per_chip = (u32)((s32)per_chip - (s32)c);
  }

  const u32 per_sector = m_nand_api_p->m_ErrBitsPerSector;
  if (records && per_sector > 0) {
    const u32 n = main_bytes / 512;
    for (int s = 0; s < 4; ++s) {
      for (u32 k = 0; k < n; ++k) {
        if (sectors[k][s] <= per_sector) continue;
        mask |= (u16)(1u << s);
        EvtLog("Verify blk %d page %d sector %d - fail Skt%d (%d bit-errors)- "
               "ErrBitsAllowedPerSector %d\n",
               (int)block, (int)page, (int)k, 4 - s, (int)sectors[k][s], (int)per_sector);
        break;
      }
    }
  }
  return mask;
}

// ------------------------------------------------------------------- read

// True when the scheme's translation names no physical block on socket s. A
// block past the device does not exist. A scheme that drops a block maps it
// to block 0; that is a drop only while block 0 is logical block 0's own
// place on that socket, since a layout that puts logical block 0 elsewhere
// (a list block in front of the image) may give block 0 to another block.
bool StdNand::NamesNoBlock(u32 logical, u32 phys, int s, BlockZeroHome& home) {
  if (phys >= m_DevBlocks) return true;
  if (phys != 0 || logical == 0) return false;
  if (!home.known) {
    u32 p[4] = {0, 0, 0, 0};
    m_bb_mgr_p->BlockNumTranslate(0, p);
    for (int n = 0; n < 4; ++n) home.phys[n] = p[n];
    home.known = true;
  }
  return home.phys[s] == 0;
}

int StdNand::Read(ImagePageInfo& impi) {
  const u32 first = impi.first_sector;
  u64 end = (u64)first + impi.num_sectors;
  const u32 blocks = m_bb_mgr_p->NumBlocksReadGet();
  if (end > blocks) end = blocks;
  dbgprintf("StdNand::Read()  blk %d to %d (paging end block is %d)\n", (int)first,
            (int)(end - 1), (int)(first + impi.num_sectors - 1));
  m_bReadJobRan = true;
  SwitchToDie(0, nullptr);
  m_nand_api_p->PinSet(m_pinCE, PIN_LOW);

  const u32 bpw = m_DataWidth / 8;
  const vu16_p port = m_nand_api_p->m_SingleSktData_p;
  const uintptr_t win_beg = reinterpret_cast<uintptr_t>(impi.beg_data_p);
  const uintptr_t win_end = reinterpret_cast<uintptr_t>(impi.end_data_p);
  // The page's destination must lie wholly inside the window.
  auto check_dst = [&](const u8* dst, u32 words) {
    if (words == 0) return;
    const uintptr_t a = reinterpret_cast<uintptr_t>(dst);
    if (!impi.beg_data_p || a < win_beg || a > win_end ||
        (u64)words * bpw - 1 > (u64)(win_end - a))
      Raise(40, __LINE__, kFile, nullptr);
  };

  int read_dut = -1;  // the host's read socket, learnt when a block needs it
  BlockZeroHome block0_home;  // where logical block 0 lives, learnt when needed
  int result = 0;
  const u32 dies = NumDies();
  for (u64 l = first; result == 0 && l < end; ++l) {
    const u32 blk = (u32)l;
    if (m_FlashProgAPI_p->SystemEventCheck()) {
      result = 1;
      break;
    }
    u32 phys[4] = {0, 0, 0, 0}, dieblocks[4] = {0, 0, 0, 0}, die_of[4] = {0, 0, 0, 0};
    BlockNumTranslate(blk, phys, dieblocks, die_of);

    // A block the scheme maps to no block on the read socket reads as erased.
    bool none = false;
    for (int s = 0; s < 4; ++s) none = none || NamesNoBlock(blk, phys[s], s, block0_home);
    if (none && read_dut < 0) {
      m_FlashProgAPI_p->ReadModeSet(2);
      u16 dut = 0;
      if (theLM_Phapi.ActiveReadDUTGet(&dut) && dut >= 1 && dut <= 4) read_dut = dut - 1;
      m_FlashProgAPI_p->ReadModeSet(1);
    }
    const bool erased =
        none && read_dut >= 0 && NamesNoBlock(blk, phys[read_dut], read_dut, block0_home);

    for (u32 d = 0; d < dies && result == 0; ++d) {
      if (!CheckDieExist(d, die_of) || !SwitchToDie(d, die_of)) continue;
      for (u32 p = 0; p < m_PagesPerBlk && result == 0; ++p) {
        const u32 words = m_bb_mgr_p->NumWordsReadPerPageGet(blk, p);
        u8* dst = nullptr;
        m_bb_mgr_p->PageDataGetRead(blk, p, dst, impi);
        if (!dst) continue;
        check_dst(dst, words);
        if (erased) {
          memset(dst, 0xFF, (size_t)words * bpw);
          continue;
        }
        m_FlashProgAPI_p->ReadModeSet(1);
        const int setup = PageReadSetUp(blk, dieblocks, p, false);
        m_FlashProgAPI_p->ReadModeSet(2);
        if (setup) {
          result = 12;
          break;
        }
        if (bpw == 1) {
          for (u32 k = 0; k < words; ++k) dst[k] = (u8)*port;
        } else {
          for (u32 k = 0; k < words; ++k) st_be16(dst + 2 * k, *port);
        }
      }
    }
  }

  if (result == 0 && m_OtpInfo_p) result = ReadOTP(impi);
  m_FlashProgAPI_p->ReadModeSet(1);
  if (ResetDevice()) result = 12;
  m_FlashProgAPI_p->ReadModeSet(2);
  if (result == 0) m_bb_mgr_p->NewImageDataNotify();
  return result;
}
