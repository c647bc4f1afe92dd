// Erase: the host's erase of every active socket at once. Either the whole
// device, die by die, leaving a block that is bad on a socket alone on that
// socket (unless the scheme is None), or, when the device record or the
// scheme asks for it, only the logical blocks the scheme maps, each at the
// physical block the scheme gives per socket.
//
// Results: 0 erased, 1 stopped by the host, 10 erase failed (no socket left,
// or a reset failed). A socket that fails a block is reported and switched
// off by the host, and the erase goes on with the others.
#include "engine/StdNand.h"
#include "engine/StdNandBus.h"
#include "frame/LM_Phapi.h"
#include "platform/rtos.h"

namespace {

constexpr u8 CMD_ERASE_SETUP = 0x60;
constexpr u8 CMD_ERASE_CONFIRM = 0xD0;
constexpr u8 CMD_READ_STATUS = 0x70;
constexpr int ERASE_OK = 0;
constexpr int ERASE_STOPPED = 1;
constexpr int ERASE_FAILED = 10;

}  // namespace

int StdNand::Erase() {
  SwitchToDie(0, nullptr);
  if ((m_DevParms_p->mode_flags & MODEF_ERASE_VIA_BBM) || m_bb_mgr_p->NeedBBMStyleErase())
    return EraseUsingBBM();
  return EraseFullDevice();
}

int StdNand::EraseFullDevice() {
  dbgprintf("StdNand::EraseFullDevice()\n");
  // The host's erase map covers the scheme's blocks; the blocks above them
  // (the spare pool of a skip scheme) are always erased.
  const u32 asked = m_bb_mgr_p->NumBlocksProgGet();
  m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
  int result = ERASE_OK;
  const u32 dies = NumDies();
  for (u32 d = 0; d < dies && result == ERASE_OK; ++d) {
    SwitchToDie(d, nullptr);
    const NandDieInfo& die = m_DieInfo_p[d];
    for (u32 b = die.first_blk; b <= die.last_blk && result == ERASE_OK; ++b) {
      if (b < asked && !m_FlashProgAPI_p->BlockFlagGet(BLOCK_MAP_ERASE, (u32)(b + m_HostBlkOffset)))
        continue;
      if (m_FlashProgAPI_p->SystemEventCheck()) {
        result = ERASE_STOPPED;
        break;
      }
      // A factory-bad block keeps its mark: the sockets where it is bad sit
      // this block out. With scheme None every block is erased everywhere.
      bool out[4] = {false, false, false, false};
      bool any_out = false;
      if (m_BBType != 0) {
        for (u32 s = 0; s < 4; ++s) {
          const u8 k = (u8)(4 - s);
          if (IsBlockBad(s, b) && m_FlashProgAPI_p->SocketStateGet(k) == SOCKET_STATE_ACTIVE) {
            out[s] = any_out = true;
            m_FlashProgAPI_p->SocketStateSet(SOCKET_STATE_DISABLED, k);
          }
        }
      }
      u32 dieblocks[4];
      u32 phys[4] = {b, b, b, b};
      BlockNumTranslate(b, nullptr, dieblocks, nullptr);
      // With a socket taken out, the host's "none left" counts only the
      // sockets still in: that does not end the erase.
      if (EraseBlock(b, dieblocks, phys) != 0 && !any_out) result = ERASE_FAILED;
      for (u32 s = 0; s < 4; ++s)
        if (out[s]) m_FlashProgAPI_p->SocketStateSet(SOCKET_STATE_ACTIVE, (u8)(4 - s));
    }
  }
  if ((m_DevParms_p->reset_flags & RSTF_ERASE_ONCE) && ResetDevice() != 0) result = ERASE_FAILED;
  SwitchToDie(0, nullptr);
  return result;
}

int StdNand::EraseUsingBBM() {
  dbgprintf("StdNand::EraseUsingBBM()\n");
  const u32 blocks = m_bb_mgr_p->NumBlocksProgGet();
  m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
  int result = ERASE_OK;
  const u32 dies = NumDies();
  for (u32 l = 0; l < blocks && result == ERASE_OK; ++l) {
    if (!m_FlashProgAPI_p->BlockFlagGet(BLOCK_MAP_ERASE, (u32)(l + m_HostBlkOffset))) continue;
    if (m_FlashProgAPI_p->SystemEventCheck()) {
      result = ERASE_STOPPED;
      break;
    }
    u32 phys[4] = {l, l, l, l};
    u32 dieblocks[4];
    u32 die_of[4];
    BlockNumTranslate(l, phys, dieblocks, die_of);
    for (u32 d = 0; d < dies && result == ERASE_OK; ++d) {
      // SwitchToDie enables only the sockets whose block lies on die d.
      if (CheckDieExist(d, die_of) && SwitchToDie(d, die_of) &&
          EraseBlock(l, dieblocks, phys) != 0)
        result = ERASE_FAILED;
    }
  }
  if ((m_DevParms_p->reset_flags & RSTF_ERASE_ONCE) && ResetDevice() != 0) result = ERASE_FAILED;
  // The die loop leaves the sockets of other dies switched off: bring every
  // socket the engine took out back into the job.
  SwitchToDie(0, nullptr);
  return result;
}

int StdNand::EraseBlock(u32 block, u32 dieblocks[4], u32 /*phys*/[4]) {
  m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
  m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
  if (BlkAddSet(CMD_ERASE_SETUP, false, block, dieblocks, 0, m_read_timeout, true) != 0)
    return ERASE_FAILED;
  stdnand::CmdCycle(*m_nand_api_p, CMD_ERASE_CONFIRM);
  stdnand::SpinDelay(10);
  stdnand::CmdCycle(*m_nand_api_p, CMD_READ_STATUS);

  // Only the ready bit, bit 7 and bit 0 (fail) are compared: ready and bit 7
  // set, fail clear. A gang read gives the sockets that differ.
  *m_CompValueReg_p = (u16)(m_ReadyBit | 0x80);
  *m_CompMaskReg_p = (u16)~(m_ReadyBit | 0x81);
  u16 flags = 0;
  const u32 polls = m_DevParms_p->erase_poll_cnt;
  for (u32 i = 0; i < polls; ++i) {
    flags = *m_nand_api_p->m_GangData_p;
    if (!flags) break;
    stdnand::SpinDelay(100);
  }
  if (flags) {
    dbgprintf(
        "StdNand::EraseBlock(): Erase fail on logblock = #%d, die blocks num: DUT1=#%d, "
        "DUT2=#%d, DUT3=#%d, DUT4=#%d\n",
        (int)block, (int)dieblocks[0], (int)dieblocks[1], (int)dieblocks[2], (int)dieblocks[3]);
    const u16 expected = *m_CompValueReg_p;
    if (MisCompare(AlgorithmTypes::ERASE, (u8)flags, DeviceAddrCompute(block, 0), expected) == 0)
      return ERASE_FAILED;
  }
  if (!(m_DevParms_p->reset_flags & RSTF_ERASE_ONCE) && ResetDie() != 0) return ERASE_FAILED;
  return ERASE_OK;
}
