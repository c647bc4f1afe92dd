// The device's one-time-programmable areas: blank check, program, verify
// and read, run at the end of the matching host operation. Each access
// enters the device's OTP mode with the record's command bytes, addresses
// the area at its block, page and column on every socket, and moves the
// area's words; the next reset leaves OTP mode.
//
// An area's size and image position come from the image layout: its
// sector's DEVSECTORS entry (byte addresses, end inclusive) or the sector
// group that holds it.
#include "engine/StdNand.h"
#include "engine/StdNandBus.h"
#include "frame/LM_Phapi.h"
#include "platform/endian.h"
#include "platform/rtos.h"

// The source name errors carry.
static const char kFile[] = "StdNandOtp";

// The program status of a page or OTP area the processor wrote outside the
// pipelined checks (in sequencer mode the sequencer's result covers only its
// own pages): ready, bit 7 set and bit 0 (fail) clear on every socket. 0, or
// 6 when no socket is left.
int StdNand::CpuPageStatus(u32 addr) {
  NANDHardwareAPI& api = *m_nand_api_p;
  *m_CompValueReg_p = (u16)(m_ReadyBit | 0x80);
  *m_CompMaskReg_p = (u16)~(m_ReadyBit | 0x81);
  stdnand::CmdCycle(api, 0x70);
  const bool reissue = (m_DevParms_p->mode_flags & MODEF_STATUS_REISSUE) != 0;
  const u16 flags = stdnand::PollStatus(api, m_DevParms_p->prog_poll_cnt, reissue);
  if (!flags) return 0;
  const u16 expected = *m_CompValueReg_p;
  return MisCompare(AlgorithmTypes::PROGRAM, (u8)flags, addr, expected) ? 0 : 6;
}

int StdNand::BlankCheckOTP() {
  dbgprintf("StdNand::BlankCheckOTP()\n");
  const int r = OtpWalk(AlgorithmTypes::BLANK_CHECK, nullptr);
  if (r == 0) dbgprintf("StdNand::BlankCheck()  BlankCheck OTP pages finished\n");
  return r;
}

int StdNand::ProgramOTP(ImagePageInfo& impi) { return OtpWalk(AlgorithmTypes::PROGRAM, &impi); }

int StdNand::VerifyOTP(ImagePageInfo& impi) { return OtpWalk(AlgorithmTypes::VERIFY, &impi); }

int StdNand::ReadOTP(ImagePageInfo& impi) { return OtpWalk(AlgorithmTypes::READ, &impi); }

int StdNand::OtpWalk(AlgorithmTypes::DEV_OP_E op, ImagePageInfo* impi) {
  const NAND_OTP_Info& otp = *m_OtpInfo_p;
  NANDHardwareAPI& api = *m_nand_api_p;
  const bool blank = op == AlgorithmTypes::BLANK_CHECK;
  const bool program = op == AlgorithmTypes::PROGRAM;
  const bool wide = m_DataWidth == 16;
  const u32 bytes_per_word = wide ? 2 : 1;
  // The failure code of the operation and of a reset that fails in it.
  const int failed = blank ? 3 : program ? 6 : op == AlgorithmTypes::VERIFY ? 11 : 12;
  const int reset_failed = program ? 6 : 12;
  const u32 cmd_len = otp.cmd_len <= sizeof otp.cmd_bytes ? otp.cmd_len : sizeof otp.cmd_bytes;
  const DEVSECTORGROUPS* groups = m_DevSectors_p ? nullptr : m_DevSectorGroups_p;
  const u32 dies = NumDies();

  int result = 0;
  for (u32 i = 0; i < otp.num_sectors && result == 0; ++i) {
    const NAND_OTP_Sector& e = otp.sectors_p[i];
    const bool selected =
        m_FlashProgAPI_p->BlockFlagGet(BLOCK_MAP_PROGRAM, (u32)(e.sector + m_HostBlkOffset));
    if (blank) {
      if (!selected && !m_bForceOtpBlankCheck) continue;
    } else {
      if (e.sector < impi->first_sector || e.sector - impi->first_sector >= impi->num_sectors ||
          !selected)
        continue;
      if (program)
        dbgprintf("StdNand::ProgramOTP() sector #%d\n", (int)i);
      else if (op == AlgorithmTypes::VERIFY)
        dbgprintf("StdNand_MT29FOTP::VerifyOTP() sector #%d\n", (int)i);
      else
        dbgprintf("StdNand::ReadOTP() sector #%d\n", (int)i);
    }

    // The area's length and, for program, verify and read, its place in the
    // host's window, which it must lie inside.
    u64 start = 0, bytes = 0;
    if (!stdnand::SectorSpan(m_DevSectors_p, m_DevParms_p->num_sectors, groups, e.sector, start, bytes))
      Raise(40, __LINE__, kFile, "");
    const u32 size = (u32)(bytes / bytes_per_word);
    u8* data = nullptr;
    if (!blank) {
      u64 first_start = 0, first_bytes = 0;
      if (!stdnand::SectorSpan(m_DevSectors_p, m_DevParms_p->num_sectors, groups, impi->first_sector,
                      first_start, first_bytes) ||
          !impi->beg_data_p || !impi->end_data_p || impi->end_data_p < impi->beg_data_p ||
          start < first_start)
        Raise(40, __LINE__, kFile, "");
      const u64 offset = start - first_start;
      const u64 window = (u64)(impi->end_data_p - impi->beg_data_p) + 1;
      if (offset > window || (u64)size * bytes_per_word > window - offset)
        Raise(40, __LINE__, kFile, "");
      data = impi->beg_data_p + offset;
    }

    u32 dieblocks[4];
    u32 die_of[4];
    BlockNumTranslate(e.logical_block, nullptr, dieblocks, die_of);
    const u32 base = DeviceAddrCompute(dieblocks[0], e.page) + e.column;

    for (u32 d = 0; d < dies && result == 0; ++d) {
      if (!CheckDieExist(d, die_of) || !SwitchToDie(d, die_of)) continue;
      api.PinSet(m_pinCE, PIN_LOW);
      if (ResetDie() != 0) return reset_failed;
      api.PinSet(m_pinCE, PIN_LOW);

      for (u32 k = 0; k < cmd_len; ++k) stdnand::CmdCycle(api, otp.cmd_bytes[k]);
      stdnand::CmdCycle(api, program ? 0x80 : READ_MAIN_ARRAY);
      if (m_DevParms_p->bus_flags & BUSF_CE_TOGGLE_CMD) {
        api.PinSet(m_pinCE, PIN_HIGH);
        api.PinSet(m_pinCE, PIN_LOW);
      }
      u32 rows[4];
      for (u32 s = 0; s < 4; ++s) rows[s] = dieblocks[s] * m_PagesPerBlk + e.page;
      stdnand::AddrCyclesPerSocket(api, m_AleStyle,
                                   (m_DevParms_p->bus_flags & BUSF_SKT_ADDR_REGS) != 0, e.column,
                                   rows, false);

      if (program) {
        api.PinSet(m_pinCE, PIN_LOW);
        if (wide)
          api.DataWriteBuff16(data, size);
        else
          api.DataWriteBuff8(data, size);
        if (otp.cmd_flags & OTP_CMDF_PROG_CMD2) stdnand::CmdCycle(api, otp.cmd2_prog);
        // The area's program status: a failure must not pass unnoticed when
        // no verify follows.
        if (BusyWait((int)m_DevParms_p->prog_poll_cnt, AlgorithmTypes::PROGRAM, base, true) ||
            CpuPageStatus(base) != 0)
          result = failed;
      } else if (otp.cmd_flags & OTP_CMDF_READ_CMD2) {
        stdnand::CmdCycle(api, otp.cmd2_read);
      }
      api.PinSet(m_pinCE, PIN_LOW);
      m_FlashProgAPI_p->DelayB(5);
      if (result) break;

      if (blank || op == AlgorithmTypes::VERIFY) {
        *m_CompMaskReg_p = m_DefBBMarkCompMask;
        if (blank) *m_CompValueReg_p = 0xFFFF;
        for (u32 w = 0; w < size; ++w) {
          u16 expected = 0xFFFF;
          if (!blank) {
            expected = wide ? ld_be16(data + 2 * w) : data[w];
            *m_CompValueReg_p = expected;
          }
          const u16 flags = *api.m_GangData_p;
          if (flags && !MisCompare(op, (u8)flags, base + w, expected)) {
            result = failed;
            break;
          }
        }
      } else if (op == AlgorithmTypes::READ) {
        for (u32 w = 0; w < size; ++w) {
          const u16 v = *api.m_SingleSktData_p;
          if (wide)
            st_be16(data + 2 * w, v);
          else
            data[w] = (u8)v;
        }
      }
    }
  }
  return result;
}
