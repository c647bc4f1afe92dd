// StdNand power sequencing and ID checks.
//
// The host brackets every run of operations on a set of devices with
// PowerUp and PowerDown. Power-up brings the sockets to a defined pin state,
// switches the supplies on in the device's order, resets the devices, runs
// the repeated safety ID check, scans every block's factory mark and hands
// the result to the scheme, which may refuse sockets. Power-down scans the
// marks again, fails the sockets whose bad-block state changed during the
// run, releases what the scheme handed over and switches everything off.
#include <cstdio>
#include <cstring>

#include "engine/StdNand.h"
#include "engine/StdNandBus.h"
#include "frame/DeviceDef.h"
#include "frame/LM_Phapi.h"
#include "platform/rtos.h"

static const char kFile[] = "StdNandPower";

using stdnand::CmdCycle;
using stdnand::SpinDelay;

namespace {
// Iterations of the delays at the start of SetUpPostPowerUp and before the
// device I/O goes off.
const u32 kPostPowerUpSpin = 10000;
const u32 kPowerDownSpin = 1000;
// Operating-system ticks between device I/O on and the first reset.
const rtos::OSTIME kIoEnableDelay = 10;
// Rounds of the safety ID loop at power-up.
const int kIdLoopRounds = 256;
}  // namespace

void StdNand::PowerUp() {
  dbgprintf("StdNand::PowerUp\n");
  SetUpPrePowerUp();
  const DEVPARMS& parms = *m_DevParms_p;
  if (parms.mode_flags & MODEF_SUPPLY_C_FIRST) {
    m_ProgAPI_p->SupplyCSet(parms.supply_c, 0);
    m_ProgAPI_p->SupplyASet(parms.supply_a, 0);
  } else {
    m_ProgAPI_p->SupplyASet(parms.supply_a, 0);
    m_ProgAPI_p->SupplyCSet(parms.supply_c, 0);
  }
  m_ProgAPI_p->SupplyBSet(parms.supply_b, 1);
  SetUpPostPowerUp();
  m_SBImagePos = ~(u64)0;  // streaming starts from no position
}

int StdNand::SetUpPrePowerUp() {
  dbgprintf("StdNand::SetUpPrePowerUp\n");
  m_FirstOpFlags = 0xFF;
  m_EngineOffSockets = 0;
  m_ChipEccState = 0xF0;
  for (int n = 0; n < 4; ++n) {
    m_pdwErrorBitsAllowLeftInBlock[n] = 0xFFFFFFFFu;
    m_pErrorBitsAllowLeftPerChip[n] = m_ErrBitsPerChip;
  }
  if (m_PrimaryBadBlockInfo_p) memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
  if (m_SecondaryBadBlockInfo_p) memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);

  NANDHardwareAPI& api = *m_nand_api_p;
  SetUpHardwareLayer();
  if (m_pinSE && m_ProgAPI_p->PinAvailable(m_pinSE))
    m_ProgAPI_p->HostPinSet(m_pinSE, PIN_LOW, 0, 0);
  m_ProgAPI_p->HostPinSet(PIN_WP, PIN_LOW, 0, 0);
  if (!devdef::AdapterKeepsA19(m_DevParms_p->adapter_id)) m_ProgAPI_p->HostPinSet(PIN_A19, PIN_LOW, 0, 0);
  api.PinSet(m_pinCE, PIN_HIGH);
  return 0;
}

int StdNand::SetUpPostPowerUp() {
  ProgAPI* host = m_ProgAPI_p;
  dbgprintf("StdNand::SetUpPostPowerUp\n");
  SpinDelay(kPostPowerUpSpin);
  SwitchToDie(0, nullptr);
  host->HostPinSet(PIN_WP, PIN_HIGH, 0, 0);
  if (!devdef::AdapterKeepsA19(m_DevParms_p->adapter_id)) host->HostPinSet(PIN_A19, PIN_LOW, 0, 0);
  m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
  host->DeviceIoEnable(1);
  rtos::Delay(kIoEnableDelay);

  if (ResetDevice()) {
    Raise(553, __LINE__, kFile, "Unknown error calling ResetDie");
    return 1;
  }
  if (!m_bSafetyIdCheckOff) IDCheckLoop(kIdLoopRounds);
  if (BadBlockMemUpdate(m_PrimaryBadBlockInfo_p)) {
    Raise(553, __LINE__, kFile,
                     "Unknown error calling BadBlockMemUpdate");
    return 1;
  }

  m_MarkBadResult =
      m_bb_mgr_p->GetBlocksToMarkBad(m_MarkBadCounts, m_MarkBadLists, m_MarkBadBuf, &m_MarkBadPages);
  if (m_MarkBadResult != 2) {
    // The scheme names blocks to be marked bad: keep the scan as it was.
    if (m_PrimaryCopy_p) {
      Raise(553, __LINE__, kFile, "Memory Leak Detected");
      return 1;
    }
    m_PrimaryCopy_p = new u8[m_DevBlocks];
    memcpy(m_PrimaryCopy_p, m_PrimaryBadBlockInfo_p, m_DevBlocks);
    AddNewBadBlocksToTable(m_PrimaryBadBlockInfo_p);
  }

  m_bb_mgr_p->NewDevicesNotify();
  for (u32 b = 0; b < m_DevBlocks; ++b) {
    const u8 info = m_PrimaryBadBlockInfo_p[b];
    if (info && m_bb_mgr_p->ReportBadBlock(info, b)) {
      Raise(553, __LINE__, kFile, "Unknown error calling ReportBadBlock");
      return 1;
    }
  }
  m_bb_mgr_p->ReportBackBadBlock(m_PrimaryBadBlockInfo_p);
  m_bb_mgr_p->PostBadBlockInfo();
  if (m_bb_mgr_p->BadBlocksReadNotify()) {
    Raise(553, __LINE__, kFile,
                     "unexpected number or position of bad blocks see eventlog");
    return 1;
  }

  if (ResetDevice()) {
    Raise(553, __LINE__, kFile, "Unknown error calling ResetDie");
    return 1;
  }
  // The restore has no result of its own.
  PreProgVeriBlocksFlagRestore();
  return 0;
}

void StdNand::PowerDown() {
  ProgAPI* host = m_ProgAPI_p;
  dbgprintf("StdNand::PowerDown()\n");
  // After a failed Initialize there is no hardware layer or scheme: only the
  // host's pins and supplies go off.
  const bool set_up = m_nand_api_p && m_bb_mgr_p;
  if (set_up) {
    SwitchToDie(0, nullptr);
    ResetDevice();
    if (m_bCheckImageBBMark && host->SystemEventCheck() == 0 &&
        BadBlockMemUpdate(m_SecondaryBadBlockInfo_p) == 0)
      ReportChangedBadBlocks();
    memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
    memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
    delete[] m_PrimaryCopy_p;
    m_PrimaryCopy_p = nullptr;
    memset(m_MarkBadBuf, 0xFF, m_PageBytes);
    m_bb_mgr_p->CleanUpGetBlocksToMarkBad(m_MarkBadCounts, m_MarkBadLists);
    m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
  }
  host->HostPinSet(PIN_WP, PIN_LOW, 0, 0);
  SpinDelay(kPowerDownSpin);
  host->DeviceIoEnable(0);
  host->SupplyASet(0, 0);
  host->SupplyBSet(0, 0);
  host->SupplyCSet(0, 1);
  if (set_up && m_nand_api_p->SpeedUpInstalled()) m_nand_api_p->SB_Reset();
}

// The power-down rescan against the power-up scan: a block whose state
// changed on an active socket fails that socket.
void StdNand::ReportChangedBadBlocks() {
  // After a program job the marks of the named blocks are on the devices;
  // after a read job (or when the scheme asks) they are added here.
  if (m_MarkBadResult == 1 || (m_MarkBadResult != 2 && m_bReadJobRan))
    AddNewBadBlocksToTable(m_SecondaryBadBlockInfo_p);
  m_bReadJobRan = false;
  const u16 active = ActiveDUTMaskGet();
  u8 fail = 0;
  for (u32 b = 0; b < m_DevBlocks; ++b) {
    const u8 was = m_PrimaryBadBlockInfo_p[b], now = m_SecondaryBadBlockInfo_p[b];
    const u8 diff = (u8)((was ^ now) & active);
    if (!diff) continue;
    EvtLog("Inconsistent Bad Block Info: Block %d was 0x%X, now it's 0x%X\n",
                       (int)b, (unsigned)was, (unsigned)now);
    fail |= diff;
  }
  if (fail) MisCompare(AlgorithmTypes::READ, fail, 0, 0);
}

// The identification of every die: maker word, device word, then the extra
// ID words of the settings. False when the host answers that no socket is
// left, or the closing reset fails.
bool StdNand::IDCheck() {
  NANDHardwareAPI& api = *m_nand_api_p;
  const DEVPARMS& parms = *m_DevParms_p;
  dbgprintf("StdNand::IDCheck()\n");
  SwitchToDie(0, nullptr);
  bool ok = true;
  const u32 ndies = NumDies();
  for (u32 die = 0; die < ndies && ok; ++die) {
    SwitchToDie(die, nullptr);
    api.PinSet(m_pinCE, PIN_LOW);
    stdnand::ReadIdCommand(api, (parms.mode_flags & MODEF_STATUS_REISSUE) != 0);
    *m_CompValueReg_p = parms.manuf_id;
    *m_CompMaskReg_p = m_DefBBMarkCompMask;
    u16 m = *api.m_GangData_p;
    if (m && !MisCompare(AlgorithmTypes::ID_CHECK, (u8)m, 0, parms.manuf_id)) ok = false;
    if (!ok) break;

    *m_CompValueReg_p = parms.device_id;
    m = *api.m_GangData_p;
    if (m && !MisCompare(AlgorithmTypes::ID_CHECK, (u8)m, 0, parms.device_id)) return false;

    // The failing word's index is in the report's address.
    for (u32 i = 0; i < m_NumExtraIds && i < 10; ++i) {
      *m_CompValueReg_p = m_ExtraIds[i];
      m = *api.m_GangData_p;
      if (m && !MisCompare(AlgorithmTypes::ID_CHECK, (u8)m, 0xED00 + i, m_ExtraIds[i]))
        return false;
    }
  }
  if (ResetDevice()) ok = false;
  return ok;
}

// The safety ID loop of power-up: count rounds of ID reads per die with
// alternating data patterns, so that a device that only answers with a
// floating bus is caught before the scan.
bool StdNand::IDCheckLoop(int count) {
  NANDHardwareAPI& api = *m_nand_api_p;
  const DEVPARMS& parms = *m_DevParms_p;
  EvtLog("StdNand::IDCheckLoop: count = %d", count);
  SwitchToDie(0, nullptr);
  *m_CompMaskReg_p = m_DefBBMarkCompMask;
  bool ok = true;
  const u32 ndies = NumDies();
  for (u32 die = 0; die < ndies && ok; ++die) {
    SwitchToDie(die, nullptr);
    for (int i = 0; i < count && ok; ++i) {
      api.PinSet(m_pinCE, PIN_LOW);
      stdnand::ReadIdCommand(api, (parms.mode_flags & MODEF_STATUS_REISSUE) != 0);
      api.SetDataPins((i & 1) ? 0x0000 : 0xFFFF, true);

      u16 expected = parms.manuf_id;
      *m_CompValueReg_p = expected;
      u16 m = *api.m_GangData_p;
      if (!m) {
        expected = parms.device_id;
        *m_CompValueReg_p = expected;
        m = *api.m_GangData_p;
      }
      if (m) {
        if (!MisCompare(AlgorithmTypes::ID_CHECK, (u8)m, 0, expected)) ok = false;
        char line[120] = "StdNand::IDCheckLoop(): failed on socket(s): ";
        stdnand::AppendSocketList(line, sizeof line, m);
        m_ProgAPI_p->EventLogPost(line);
      }
      if ((parms.reset_flags & RSTF_DIE_AFTER_ID) && ResetDie()) ok = false;
      api.PinSet(m_pinCE, PIN_HIGH);
    }
  }
  api.PinSet(m_pinCE, PIN_HIGH);
  if (ResetDevice()) ok = false;
  return ok;
}
