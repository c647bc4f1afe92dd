// Blank check on the simulated programmer: the walk over the scheme's
// program range in standard mode and through the sequencer, the failure
// addresses, the map, the participation rule of a scheme and the verify
// level. Each job is Initialize, PowerUp, then BlankCheck on 64 blocks of 8
// pages; socket 2 carries factory marks in blocks 5 and 17.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/Rtos.h"
#include "tests/engine/EraseFixture.h"
#include "tests/engine/JobScheme.h"

namespace enginetest {
namespace {

constexpr u32 kBlank = AlgorithmTypes::BLANK_CHECK;

class BlankCheckJob : public MarkEraseTest {
 protected:
  BlankCheckJob() {
    UseSmallDevice();
    Mark(2, 5);
    Mark(2, 17);
  }
  void UseSequencer(u16 version = 0xF110, u8 revision = 3) {
    cfg.fpga.version = version;
    cfg.fpga.revision = revision;
  }
  // One byte written into a device page before the job.
  void Byte(int dut, u32 block, u32 page, u32 column, u8 value) {
    m_bytes.push_back({dut, block * 8 + page, column, value});
  }
  void StartBlank() {
    StartPowered();
    for (const PendingByte& b : m_bytes) prog().Device(b.dut)->Poke(b.row, b.column, {b.value});
  }
  int Blank() { return PowerTest::Do([&] { return eng->BlankCheck(); }); }
  // Whether DUT dut was sent a read of the block's page 0 (00h, two column
  // cycles, the row).
  bool SawRead(int dut, u32 block) {
    const u32 row = block * 8;
    std::vector<sim::NandCycle> c = Cycles(dut);
    for (size_t i = 0; i + 4 < c.size(); ++i)
      if (c[i].kind == sim::CycleKind::CMD && c[i].value == 0x00 &&
          c[i + 1].kind == sim::CycleKind::ADDR && c[i + 3].value == (row & 0xFF) &&
          c[i + 4].value == ((row >> 8) & 0xFF))
        return true;
    return false;
  }

 private:
  struct PendingByte {
    int dut;
    u32 row, column;
    u8 value;
  };
  std::vector<PendingByte> m_bytes;
};

TEST_F(BlankCheckJob, StandardWalkReportsTheFirstNonBlankWordAndSkipsBadBlocks) {
  Byte(0, 3, 2, 100, 0x12);
  StartBlank();
  TraceOn();
  EXPECT_EQ(Blank(), 0);
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{kBlank, 0x01, 0x3066, 0xFFFF}}));
  EXPECT_EQ(Active(), 0xE);
  EXPECT_TRUE(sim::DebugContains("StdNand::BlankCheck_Std()\n"));
  // The skip scheme places the image around socket 2's bad blocks.
  EXPECT_TRUE(SawRead(2, 4));
  EXPECT_FALSE(SawRead(2, 5));
  EXPECT_FALSE(SawRead(2, 17));
  EXPECT_TRUE(SawRead(1, 5));
}

TEST_F(BlankCheckJob, LastSocketNotBlankFails) {
  Byte(0, 3, 2, 100, 0x12);
  cfg.host.job_sockets = 0x1;
  StartBlank();
  EXPECT_EQ(Blank(), 3);
}

TEST_F(BlankCheckJob, SchemeNoneReadsTheFactoryMark) {
  Set("Bad block handling type", 0);
  StartBlank();
  EXPECT_EQ(Blank(), 0);
  // The mark is the first spare byte: word 2048 of page 0.
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{kBlank, 0x04, 0x5800, 0xFFFF}}));
}

TEST_F(BlankCheckJob, UnselectedBlockIsNeitherReadNorReported) {
  Byte(0, 3, 2, 100, 0x12);
  StartBlank();
  host().BlockSelect(BLOCK_MAP_PROGRAM, 3, false);
  TraceOn();
  EXPECT_EQ(Blank(), 0);
  EXPECT_TRUE(Fails().empty());
  EXPECT_FALSE(SawRead(0, 3));
  EXPECT_TRUE(SawRead(0, 4));
}

// The sequencer compares each page with a BRAM page of 0xFF and reports the
// page; "Verify Level" 25 looks at the first quarter of each block.
TEST_F(BlankCheckJob, SequencerReportsThePageAndHonoursTheVerifyLevel) {
  UseSequencer();
  Set("Verify Level", 25);
  Byte(0, 3, 1, 100, 0x12);
  Byte(1, 3, 2, 100, 0x12);  // beyond the checked pages
  StartBlank();
  EXPECT_EQ(Blank(), 0);
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{kBlank, 0x01, 0x3001, 0xFFFF}}));
  EXPECT_TRUE(sim::DebugContains("StdNand::BlankCheck_SM()\n"));
  EXPECT_TRUE(sim::DebugContains(
      "StdNand::BlankCheck_SM() - Checking 2 device pages per device block\n"));
  EXPECT_TRUE(sim::DebugContains("BlankCheck fail, blk 3, page 1\n"));
}

TEST_F(BlankCheckJob, SequencerChecksEveryPageAtFullLevel) {
  UseSequencer();
  Byte(2, 7, 7, 2100, 0x7F);  // the spare area of the last page
  StartBlank();
  EXPECT_EQ(Blank(), 0);
  // Socket 2's physical block 7 holds logical block 6 (block 5 is skipped).
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{kBlank, 0x04, 0x6007, 0xFFFF}}));
  EXPECT_FALSE(sim::DebugContains("device pages per device block"));
}

// A scheme that takes part in the blank check: its page-0 data decides which
// sockets check a block. Null for socket 1 in block 9 leaves socket 1 out of
// that block only (its non-blank byte there goes unreported); null for every
// socket skips block 11. Every page checked is compared with the erased
// value, not with the scheme's data.
TEST_F(BlankCheckJob, TheSchemesPageZeroDataDecidesWhoTakesPart) {
  JobScheme::hooks = JobSchemeHooks();
  JobScheme::Register();
  JobScheme::hooks.disturb_blank = true;
  JobScheme::hooks.page_data = [](u32 blk, u32 page, BadBlockMgr::DATA_MODE_E& mode, u8* data[4]) {
    if (page != 0 || (blk != 9 && blk != 11)) return;
    mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    for (int s = 1; s < 4; ++s) data[s] = blk == 9 && s != 1 ? data[0] : nullptr;
    if (blk == 11) data[0] = nullptr;
  };
  Set("Bad block handling type", kJobSchemeId);
  Byte(1, 9, 3, 7, 0x00);
  Byte(1, 10, 3, 7, 0x00);
  StartBlank();
  TraceOn();
  EXPECT_EQ(Blank(), 0);
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{kBlank, 0x02, 0xA00A, 0xFFFF}}));
  // Socket 1 came back after block 9: its byte in block 10 failed it.
  EXPECT_EQ(Active(), 0xD);
  EXPECT_FALSE(SawRead(1, 9));
  EXPECT_TRUE(SawRead(0, 9));
  // Logical 11 is physical 12 on socket 2.
  for (int d = 0; d < 4; ++d) EXPECT_FALSE(SawRead(d, d == 2 ? 12 : 11)) << "DUT " << d + 1;
  EXPECT_TRUE(SawRead(0, 12));
}

}  // namespace
}  // namespace enginetest
