// Blank check: every page of the blocks the image will occupy must read as
// erased (all ones) on every active socket. The walk follows the scheme's
// logical program range and translation, as the program walk does; the
// compare is made by processor reads of the gang port (standard mode) or by
// the FPGA sequencer against a BRAM page of 0xFF.
//
// Results: 0 blank, 1 stopped by the host, 3 not blank (no socket left) or a
// set-up or reset failure, 12 a reset failure at the end of the standard
// walk. A socket that is not blank is reported and switched off by the host,
// and the check goes on with the others.
#include <string.h>

#include "engine/StdNand.h"
#include "engine/StdNandBus.h"
#include "frame/LM_Phapi.h"
#include "platform/rtos.h"

// The source name errors carry.
static const char kFile[] = "StdNandBlank";

namespace {

constexpr int BLANK_OK = 0;
constexpr int BLANK_STOPPED = 1;
constexpr int BLANK_FAILED = 3;
constexpr int BLANK_RESET_FAILED = 12;
constexpr u16 ERASED = 0xFFFF;
const char kNoMemory[] = "No Enough Memory!";

}  // namespace

int StdNand::BlankCheck() {
  SwitchToDie(0, nullptr);
  int r;
  if ((m_DevParms_p->mode_flags & MODEF_FORCE_STD) || !m_nand_api_p->SpeedUpInstalled())
    r = BlankCheck_Std();
  else
    r = BlankCheck_SM();
  if (r == BLANK_OK && m_OtpInfo_p) r = BlankCheckOTP();
  if (r == BLANK_OK && ResetDevice() != 0) r = BLANK_FAILED;
  return r;
}

int StdNand::Protect() {
  dbgprintf("StdNand::Protect()\n");
  SwitchToDie(0, nullptr);
  return 0;
}

u8 StdNand::BlankCheckSockets(u32 l, ImagePageInfo& win) {
  win.first_sector = l;
  win.beg_offset_lo = l * m_PagesPerBlk * m_PageBytes;
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SAME_FOR_ALL;
  u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
  m_bb_mgr_p->PageDataGet(l, 0, mode, data, win);
  const u8 m = CheckDutlife(mode, data) & 0xF;
  if (m == 0 || m == 0xF) return m;
  if (!SetDutsState(m)) {
    SetDutsState(0xFF);
    return 0;
  }
  return m;
}

namespace {

// The one-block window the scheme's page-0 data is asked into when it takes
// part in the blank check; no window (null data) when it does not.
class BlankWindow {
 public:
  BlankWindow(ProgAPI* api, bool used, u32 page_bytes)
      : m_buf(api, used ? 2 * page_bytes : 0), m_used(used) {
    memset(&m_win, 0, sizeof m_win);
    if (!used) return;
    m_win.beg_data_p = m_buf.bytes();
    // The last byte of the allocation: the window's end is inclusive.
    m_win.end_data_p = m_buf.bytes() ? m_buf.bytes() + 2 * page_bytes - 1 : nullptr;
    m_win.num_sectors = 1;
    m_win.beg_offset64 = ~(u64)0;
  }
  bool used() const { return m_used; }
  bool ok() const { return !m_used || m_buf.get(); }
  ImagePageInfo& win() { return m_win; }

 private:
  stdnand::HostBuf m_buf;
  bool m_used;
  ImagePageInfo m_win;
};

}  // namespace

// Visits every block of the scheme's program range that the host selects,
// with the sockets that take part, die by die. page(l, dieblocks) answers 0
// to go on or a result that ends the walk.
template <class Page>
int StdNand::BlankCheckWalk(ImagePageInfo* win, Page page) {
  const u32 n = m_bb_mgr_p->NumBlocksProgGet();
  const u32 dies = NumDies();
  int result = BLANK_OK;
  for (u32 l = 0; l < n && result == BLANK_OK; ++l) {
    if (!m_FlashProgAPI_p->BlockFlagGet(BLOCK_MAP_PROGRAM, (u32)(l + m_HostBlkOffset))) continue;
    if (m_FlashProgAPI_p->SystemEventCheck()) return BLANK_STOPPED;
    u8 m = 0xF;
    if (win && (m = BlankCheckSockets(l, *win)) == 0) continue;
    u32 phys[4] = {l, l, l, l};
    u32 dieblocks[4];
    u32 die_of[4];
    BlockNumTranslate(l, phys, dieblocks, die_of);
    for (u32 d = 0; d < dies && result == BLANK_OK; ++d)
      if (CheckDieExist(d, die_of) && SwitchToDie(d, die_of)) result = page(l, dieblocks);
    if (m != 0xF) SetDutsState(0xFF);
  }
  return result;
}

int StdNand::BlankCheck_Std() {
  dbgprintf("StdNand::BlankCheck_Std()\n");
  BlankWindow window(m_ProgAPI_p, m_bb_mgr_p->BBMDisturbBlankCheck(), m_PageBytes);
  if (!window.ok()) Raise(553, __LINE__, kFile, kNoMemory);
  const u32 words = m_MainAreaWords + m_SpareWords;
  const bool large = (m_DevParms_p->bus_flags & (BUSF_LARGE_PAGE | BUSF_LARGE_PAGE_X)) != 0;
  NANDHardwareAPI& api = *m_nand_api_p;
  SwitchToDie(0, nullptr);
  api.PinSet(m_pinCE, PIN_LOW);

  int result = BlankCheckWalk(window.used() ? &window.win() : nullptr, [&](u32 l, u32 dieblocks[4]) {
    for (u32 p = 0; p < m_PagesPerBlk; ++p) {
      const u32 addr = DeviceAddrCompute(l, p);
      if (large) {
        if (BlkAddSet(READ_MAIN_ARRAY, false, l, dieblocks, p, m_read_timeout, false))
          return BLANK_FAILED;
        stdnand::CmdCycle(api, 0x30);
        if (BusyWait((int)m_read_timeout, AlgorithmTypes::READ, addr, true)) return BLANK_FAILED;
        stdnand::CmdCycle(api, READ_MAIN_ARRAY);
        stdnand::SpinDelay(10);
      } else if (BlkAddSet(READ_MAIN_ARRAY, true, l, dieblocks, p, m_read_timeout, false)) {
        return BLANK_FAILED;
      }
      *m_CompMaskReg_p = m_DefBBMarkCompMask;
      *m_CompValueReg_p = ERASED;
      const vu16_p gang = api.m_GangData_p;
      for (u32 i = 0; i < words; ++i) {
        const u16 flags = *gang;
        if (flags && !MisCompare(AlgorithmTypes::BLANK_CHECK, (u8)flags, addr + i, ERASED))
          return BLANK_FAILED;
      }
    }
    return BLANK_OK;
  });
  if (ResetDevice() != 0) result = BLANK_RESET_FAILED;
  return result;
}

int StdNand::BlankCheck_SM() {
  dbgprintf("StdNand::BlankCheck_SM()\n");
  BlankWindow window(m_ProgAPI_p, m_bb_mgr_p->BBMDisturbBlankCheck(), m_PageBytes);
  if (!window.ok()) Raise(553, __LINE__, kFile, kNoMemory);
  const u32 pages = m_PagesPerBlk / (m_VerifyStride ? m_VerifyStride : 1);
  if (pages != m_PagesPerBlk)
    dbgprintf("StdNand::BlankCheck_SM() - Checking %d device pages per device block\n",
              (int)pages);

  if (ResetDevice() != 0) return BLANK_FAILED;
  if (m_FlashProgAPI_p->SystemEventCheck()) return BLANK_STOPPED;

  NANDHardwareAPI& api = *m_nand_api_p;
  auto set_up = [&]() {
    (void)*api.m_GangData_p;
    api.PinSet(m_pinCE, PIN_LOW);
    api.SM_Clear();
    api.SM_SetSwitchMask(2, 1);
    *m_CompMaskReg_p = m_DefBBMarkCompMask;
  };
  set_up();

  // One page of the erased value in the first BRAM buffer: every page is
  // compared with it.
  const u32 words = m_MainAreaWords + m_SpareWords;
  const u32 bytes = words * (m_DataWidth / 8);
  {
    stdnand::HostBuf ff(m_ProgAPI_p, bytes + 10);
    if (!ff.get()) Raise(553, __LINE__, kFile, kNoMemory);
    memset(ff.get(), 0xFF, bytes + 10);
    api.CopyData2BRAM(ff.bytes(), false, bytes);
  }
  set_up();

  // Each page's result is taken at once (no pipelining).
  int result = BlankCheckWalk(window.used() ? &window.win() : nullptr, [&](u32 l, u32 dieblocks[4]) {
    for (u32 p = 0; p < pages; ++p) {
      u32 addr[5] = {0, 0, 0, 0, 0};
      GenerateDevAddr(dieblocks, p, addr);
      api.SM_SetNandAddr(addr, false);
      api.SM_DataCompareBuff8(words, false, true);
      const u8 flags = api.SM_VerData_GetResult();
      if (!flags) continue;
      dbgprintf("BlankCheck fail, blk %d, page %d\n", (int)l, (int)p);
      if (!MisCompare(AlgorithmTypes::BLANK_CHECK, flags, DeviceAddrCompute(l, p), ERASED))
        return BLANK_FAILED;
    }
    return BLANK_OK;
  });
  api.SM_ResetSwitchMask();
  if (ResetDevice() != 0) result = BLANK_FAILED;
  return result;
}
