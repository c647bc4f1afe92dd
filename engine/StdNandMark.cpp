// Bad-block marking and filling: writing onto the devices what the bad-block
// information says. The program operation runs the first three at its first
// pass after power-up:
//   WriteNewBadBlocks  the scheme's mark page into the blocks it named at
//                      power-up, socket by socket
//   FillBadBlock       pages 0 and 1 of every initial bad block all 0x00 on
//                      the sockets where it is bad
//   MarkBadBlock       every page of every initial bad block 0xFF with 0x00
//                      at page bytes 2053, 2069, 2085 and 2101 (the sixth
//                      byte of each 16-byte spare segment of a 2048-byte page)
// SetBadBlockMarks rescans, reports to the scheme and erases; nothing in the
// engine calls it.
//
// An initial bad block is one whose power-up entry (m_PrimaryBadBlockInfo_p,
// bit n = bad on socket n) is nonzero.
#include <cstring>

#include "engine/StdNand.h"
#include "engine/StdNandBus.h"
#include "frame/LM_Phapi.h"
#include "platform/rtos.h"

static const char kFile[] = "StdNandMark";

namespace {

constexpr u8 CMD_SERIAL_INPUT = 0x80;
constexpr u8 CMD_PROGRAM_CONFIRM = 0x10;
constexpr u8 CMD_ERASE_SETUP = 0x60;
constexpr u8 CMD_ERASE_CONFIRM = 0xD0;

// The zero bytes of the MarkBadBlock page image.
constexpr u32 kMarkOffsets[] = {2053, 2069, 2085, 2101};

// A fill without its page buffer writes nothing.
constexpr const char* kNoFillBuffer = "No enough memory for fill buffer";

}  // namespace

template <class Visit>
void StdNand::ForEachInitialBadBlock(Visit visit) {
  const u32 dies = NumDies();
  for (u32 d = 0; d < dies; ++d) {
    SwitchToDie(d, nullptr);
    const NandDieInfo& die = m_DieInfo_p[d];
    for (u32 blk = die.first_blk; blk <= die.last_blk && blk < m_DevBlocks; ++blk) {
      if (!m_PrimaryBadBlockInfo_p[blk]) continue;
      u32 dieblocks[4];
      BlockNumTranslate(blk, nullptr, dieblocks, nullptr);
      visit(blk, dieblocks);
    }
  }
}

void StdNand::WriteNewBadBlocks() {
  dbgprintf("StdNand::WriteNewBadBlocks(): Marking New Bad Blocks:");
  if (ResetDevice() != 0) Raise(553, __LINE__, kFile, "Unknown error calling ResetDie");

  // The page count comes from the scheme: more pages than a block has would
  // address the next block, a good one.
  u32 pages = m_MarkBadPages < 0 ? 0 : (u32)m_MarkBadPages;
  if (pages > m_PagesPerBlk) pages = m_PagesPerBlk;
  const u32 polls = m_DevParms_p->prog_poll_cnt;
  const u32 dies = NumDies();
  const u16 active = theLM_Phapi.ActiveDUTMaskGet();

  for (int s = 0; s < 4; ++s) {
    if (!(active & (1u << s)) || !m_MarkBadLists[s]) continue;
    for (int i = 0; i < m_MarkBadCounts[s]; ++i) {
      const u32 b = m_MarkBadLists[s][i];
      if (b >= m_DevBlocks) {
        dbgprintf("StdNand::WriteNewBadBlocks(): block %u on DUT%d is outside the device, "
                  "not marked\n",
                  (unsigned)b, s);
        continue;
      }
      // Bad on this socket before the scheme's additions: the factory mark stays.
      if (m_PrimaryCopy_p && (m_PrimaryCopy_p[b] & (1u << s))) continue;
      dbgprintf("DUT%d-%d, ", s, (int)b);

      u32 dieblocks[4];
      u32 die_of[4];
      BlockNumTranslate(b, nullptr, dieblocks, die_of);
      for (u32 d = 0; d < dies; ++d) {
        if (!CheckDieExist(d, die_of) || !SwitchToDie(d, die_of)) continue;
        for (u32 p = 0; p < pages; ++p) {
          bool disabled[4];
          m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
          DisableAllDutsExcept(s, disabled);
          m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
          // A page whose address phase cannot start is left out.
          if (BlkAddSet(CMD_SERIAL_INPUT, false, b, dieblocks, p, polls, false) == 0) {
            PageProgramGang(m_MarkBadBuf, m_PageWords);
            stdnand::CmdCycle(*m_nand_api_p, CMD_PROGRAM_CONFIRM);
            stdnand::SpinDelay(10);
            BusyWait((int)polls, AlgorithmTypes::PROGRAM, DeviceAddrCompute(b, p), true);
          }
          m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
          EnableDutsExcept(s, disabled);
          m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
        }
      }
    }
  }

  dbgprintf("\n");
  if (ResetDevice() != 0) Raise(553, __LINE__, kFile, "Unknown error calling ResetDie");
}

void StdNand::FillBadBlock() {
  stdnand::HostBuf buf(m_FlashProgAPI_p, m_PageBytes);
  if (!buf.get()) {
    Raise(553, __LINE__, kFile, kNoFillBuffer);
    return;
  }
  u8* zeros = buf.bytes();
  memset(zeros, 0x00, m_PageBytes);
  const u32 fill_pages = m_PagesPerBlk < 2 ? m_PagesPerBlk : 2;

  ForEachInitialBadBlock([&](u32 blk, u32 dieblocks[4]) {
    if (m_bb_mgr_p->EraseBadBlockBeforeFillWithZeros() == 1) {
      // Goes to every enabled socket; the busy wait of the next address
      // set-up lets it finish. Chip enable may still be high from the
      // reset that ended the previous step: select the devices first.
      m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
      m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
      BlkAddSet(CMD_ERASE_SETUP, false, blk, dieblocks, 0, m_read_timeout, true);
      stdnand::CmdCycle(*m_nand_api_p, CMD_ERASE_CONFIRM);
      stdnand::SpinDelay(100);
    }
    for (int n = 0; n < 4; ++n) {
      if (!IsBlockBad((u32)n, blk)) continue;
      for (u32 page = 0; page < fill_pages; ++page) {
        PageProgramDut(n, blk, dieblocks, page, zeros, m_PageWords);
        m_nand_api_p->PinSet(m_pinCE, PIN_HIGH);
        m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
      }
    }
  });
}

void StdNand::MarkBadBlock() {
  // The image is laid out for a 2048-byte main area on an 8-bit bus; on a
  // 16-bit bus the same word count is 4096 bytes and the zeros would land in
  // user data.
  if (m_MainAreaWords != 2048 || m_DataWidth != 8 || m_PageBytes <= kMarkOffsets[3]) {
    Raise(552, __LINE__, kFile, "MarkBadBlock() can only run with large page device!");
    return;
  }

  {
    stdnand::HostBuf buf(m_FlashProgAPI_p, m_PageBytes);
    if (!buf.get()) {
      Raise(553, __LINE__, kFile, kNoFillBuffer);
      return;
    }
    u8* image = buf.bytes();
    memset(image, 0xFF, m_PageBytes);
    for (u32 off : kMarkOffsets) image[off] = 0x00;

    ForEachInitialBadBlock([&](u32 blk, u32 dieblocks[4]) {
      for (int n = 0; n < 4; ++n) {
        if (!IsBlockBad((u32)n, blk)) continue;
        for (u32 p = 0; p < m_PagesPerBlk; ++p)
          PageProgramDut(n, blk, dieblocks, p, image, m_PageWords);
        m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
      }
    });
  }
  ResetDevice();
  m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
}

void StdNand::SetBadBlockMarks() {
  m_bb_mgr_p->NewDevicesNotify();
  BadBlockMemUpdate(m_PrimaryBadBlockInfo_p);
  for (u32 b = 0; b < m_DevBlocks; ++b) {
    const u8 entry = m_PrimaryBadBlockInfo_p[b];
    if (entry && m_bb_mgr_p->ReportBadBlock(entry, b) != 0)
      Raise(553, __LINE__, kFile, "Unknown error calling ReportBadBlock");
  }
  m_bb_mgr_p->PostBadBlockInfo();
  if (m_bb_mgr_p->BadBlocksReadNotify() != 0)
    Raise(553, __LINE__, kFile, "unexpected number or position of bad blocks see eventlog");
  Erase();
  m_nand_api_p->PinSet(m_pinCE, PIN_LOW);
  if (ResetDevice() != 0) Raise(553, __LINE__, kFile, "Unknown error calling ResetDie");
}
