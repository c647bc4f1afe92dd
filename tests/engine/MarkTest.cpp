// Bad-block marking and filling on the simulated programmer: the scheme's
// new marks, the zero fill, the mark image of every page, and the rescan
// with erase. The program operation runs the first three at its first pass;
// here they are run directly after PowerUp.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "sim/NandFaults.h"
#include "sim/Rtos.h"
#include "tests/engine/EraseFixture.h"

namespace enginetest {
namespace {

using Strings = std::vector<std::string>;

const char kHeader[] = "StdNand::WriteNewBadBlocks(): Marking New Bad Blocks:";

// A device that stays busy after every page program.
class BusyAfterProgram : public sim::NandFault {
 public:
  bool KeepsBusy(const sim::NandOp& op) override { return op.kind == sim::NandOp::PROGRAM; }
};

class MarkJob : public MarkEraseTest {
 protected:
  // Socket 2 has factory marks in blocks 5 and 17.
  void SetUp() override {
    Mark(2, 5);
    Mark(2, 17);
  }
  sim::OpResult Write() { return Do(&StdNand::WriteNewBadBlocks, AlgorithmTypes::PROGRAM); }
  // Every page of a block, main and spare, as the device holds it.
  std::vector<u8> PageOf(int dut, u32 block, u32 page) {
    return Dev(dut).ReadPage(block * PagesPerBlock() + page);
  }
  // The scheme names block 17 for sockets 0 and 2; its mark page has 0x00 at
  // spare byte 0 and 0xA5 at byte 7.
  void SchemeMarks17(int pages) {
    UseMarkEraseScheme();
    MarkEraseKnobs& k = MarkEraseScheme::knobs;
    k.mark_result = 0;
    k.mark_lists[0] = {17};
    k.mark_lists[2] = {17};
    k.mark_pages = pages;
    k.mark_page_bytes = {{2048, 0x00}, {7, 0xA5}};
  }
  std::vector<u8> MarkPage() {
    std::vector<u8> p(2048 + 64, 0xFF);
    p[2048] = 0x00;
    p[7] = 0xA5;
    return p;
  }
};

TEST_F(MarkJob, WritesTheSchemesMarkPageOnlyWhereTheBlockWasNotBadBefore) {
  SchemeMarks17(2);
  StartPowered();
  sim::ClearDebugLines();
  sim::OpResult r = Write();
  ASSERT_TRUE(r.ok()) << r.Describe();

  EXPECT_EQ(Written(0, 17), (Strings{"DUT1 blk 17 page 0", "DUT1 blk 17 page 1"}));
  EXPECT_EQ(PageOf(0, 17, 0), MarkPage());
  EXPECT_EQ(PageOf(0, 17, 1), MarkPage());
  // Socket 2 keeps its factory mark and nothing more; the others see nothing.
  EXPECT_EQ(Written(2, 17), (Strings{"DUT3 blk 17 page 0"}));
  EXPECT_EQ(Dev(2).ProgramsOf(17 * PagesPerBlock()), 0u);
  EXPECT_TRUE(Written(1, 17).empty());
  EXPECT_TRUE(Written(3, 17).empty());
  for (int d = 0; d < 4; ++d)
    EXPECT_EQ(Dev(d).Counters().pages_programmed, d == 0 ? 2u : 0u) << "DUT" << d + 1;

  const int h = DebugIndex(kHeader);
  ASSERT_GE(h, 0);
  std::vector<std::string> lines = sim::DebugLines();
  std::vector<int> marks = DebugAll("DUT0-17, ");
  ASSERT_EQ(marks.size(), 1u);
  const int end = DebugIndex("\n", marks[0]);
  EXPECT_GT(marks[0], h);
  EXPECT_EQ(lines[(size_t)end], "\n");
  EXPECT_EQ(DebugAll("DUT2-17, ").size(), 0u);
  EXPECT_EQ(Active(), 0xF);
  EXPECT_TRUE(host().SocketsFailCalls().empty());
}

// Page counts from the scheme, listed blocks and inactive sockets.
struct WriteCase {
  const char* name;
  int pages;
  std::vector<u32> list;   // socket 0's list
  u8 disabled;             // sockets inactive in the job
  u32 programmed;          // pages programmed on socket 0
  bool traced;             // "DUT0-<block>, " written
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class WriteNewBadBlocksCase : public MarkJob, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteNewBadBlocksCase, WritesOnlyInsideTheDevice) {
  const WriteCase& c = GetParam();
  SchemeMarks17(c.pages);
  MarkEraseScheme::knobs.mark_lists[0] = c.list;
  MarkEraseScheme::knobs.mark_lists[2].clear();
  cfg.host.disabled_sockets = c.disabled;
  StartPowered();
  sim::ClearDebugLines();
  const u64 resets = Dev(1).Counters().resets;
  sim::OpResult r = Write();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(Dev(0).Counters().pages_programmed, c.programmed);
  EXPECT_EQ(Written(0, 17).size(), std::min<u32>(c.programmed, 64));
  EXPECT_TRUE(Written(0, 18).empty());
  EXPECT_EQ(DebugAll("DUT0-" + std::to_string(c.list[0]) + ", ").size(), c.traced ? 1u : 0u);
  EXPECT_GE(DebugIndex(kHeader), 0);
  // Reset before and after, whatever was written.
  EXPECT_GE(Dev(1).Counters().resets - resets, 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WriteNewBadBlocksCase,
    ::testing::Values(WriteCase{"NoPages", 0, {17}, 0, 0, true},
                      WriteCase{"SeventyPagesStopAtTheBlockEnd", 70, {17}, 0, 64, true},
                      WriteCase{"BlockOutsideTheDevice", 2, {5000}, 0, 0, false},
                      WriteCase{"InactiveSocket", 2, {17}, 0x1, 0, false}),
    [](const ::testing::TestParamInfo<WriteCase>& i) { return std::string(i.param.name); });

TEST_F(MarkJob, ListedBlockOutsideTheDeviceIsTraced) {
  SchemeMarks17(2);
  MarkEraseScheme::knobs.mark_lists[0] = {5000, 17};
  StartPowered();
  sim::OpResult r = Write();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(sim::DebugContains("block 5000 on DUT0 is outside the device"));
  EXPECT_EQ(Written(0, 17).size(), 2u);
}

// A socket that stays busy after a mark page is reported as a program
// failure at the page's address; the pages go on.
TEST_F(MarkJob, BusyAfterAMarkPageIsAProgramFailureAtThatPage) {
  SchemeMarks17(2);
  StartPowered();
  Dev(0).AddFault(std::make_shared<BusyAfterProgram>());
  sim::OpResult r = Write();
  ASSERT_FALSE(r.error_raised) << r.Describe();
  ASSERT_GE(host().SocketsFailCalls().size(), 1u);
  const sim::SocketsFailCall& f = host().SocketsFailCalls()[0];
  EXPECT_EQ(f.op, (u32)AlgorithmTypes::PROGRAM);
  EXPECT_EQ(f.mask, 0x01);
  EXPECT_EQ(f.addr, 17u << 12 | 0);
  // The others are back in the job; socket 0 failed.
  EXPECT_EQ(Active(), 0xE);
}

TEST_F(MarkJob, FillBadBlockZeroesPagesZeroAndOneWhereTheBlockIsBad) {
  StartPowered();
  sim::OpResult r = Do(&StdNand::FillBadBlock, AlgorithmTypes::PROGRAM);
  ASSERT_TRUE(r.ok()) << r.Describe();
  const std::vector<u8> zeros(2048 + 64, 0x00);
  for (u32 b : {5u, 17u})
    for (u32 p : {0u, 1u}) EXPECT_EQ(PageOf(2, b, p), zeros) << "blk " << b << " page " << p;
  for (int d = 0; d < 4; ++d) {
    EXPECT_EQ(Dev(d).Counters().pages_programmed, d == 2 ? 4u : 0u) << "DUT" << d + 1;
    EXPECT_EQ(Dev(d).Store().ProgrammedPages(), d == 2 ? 4u : 0u) << "DUT" << d + 1;
  }
  EXPECT_EQ(Active(), 0xF);
}

// A scheme that wants the block erased first: the erase goes to every
// enabled socket, then the zeros to the sockets where the block is bad.
TEST_F(MarkJob, FillBadBlockErasesFirstOnEverySocketWhenTheSchemeAsks) {
  UseMarkEraseScheme();
  MarkEraseScheme::knobs.erase_before_fill = 1;
  for (int d = 0; d < 4; ++d) Fill(d, 5, 3);
  StartPowered();
  sim::OpResult r = Do(&StdNand::FillBadBlock, AlgorithmTypes::PROGRAM);
  ASSERT_TRUE(r.ok()) << r.Describe();
  for (int d : {0, 1, 3}) EXPECT_TRUE(Written(d, 5).empty()) << "DUT" << d + 1;
  EXPECT_EQ(Written(2, 5), (Strings{"DUT3 blk 5 page 0", "DUT3 blk 5 page 1"}));
  EXPECT_EQ(PageOf(2, 5, 1), std::vector<u8>(2048 + 64, 0x00));
}

TEST_F(MarkJob, FillBadBlockWithoutItsBufferRaisesAndWritesNothing) {
  StartPowered();
  host().SetAllocFailure(host().AllocCalls() + 1, false);
  sim::OpResult r = Do(&StdNand::FillBadBlock, AlgorithmTypes::PROGRAM);
  EXPECT_EQ(ErrorOf(r), "553 No enough memory for fill buffer");
  for (int d = 0; d < 4; ++d) EXPECT_EQ(Dev(d).Counters().pages_programmed, 0u);
}

TEST_F(MarkJob, MarkBadBlockWritesTheMarkImageIntoEveryPage) {
  Mark(1, 9);
  Mark(3, 9);
  StartPowered();
  sim::OpResult r = Do(&StdNand::MarkBadBlock, AlgorithmTypes::PROGRAM);
  ASSERT_TRUE(r.ok()) << r.Describe();
  for (int d : {1, 3}) {
    for (u32 p = 0; p < 64; ++p) {
      std::vector<u8> want(2048 + 64, 0xFF);
      for (u32 off : {2053u, 2069u, 2085u, 2101u}) want[off] = 0x00;
      if (p == 0) want[2048] = 0x00;  // the factory mark stays
      ASSERT_EQ(PageOf(d, 9, p), want) << "DUT" << d + 1 << " page " << p;
      EXPECT_EQ(Dev(d).ProgramsOf(9 * 64 + p), 1u);
    }
  }
  // Socket 2's blocks 5 and 17 get it too; nothing else is programmed.
  EXPECT_EQ(Dev(1).Counters().pages_programmed, 64u);
  EXPECT_EQ(Dev(3).Counters().pages_programmed, 64u);
  EXPECT_EQ(Dev(2).Counters().pages_programmed, 128u);
  EXPECT_EQ(Dev(0).Counters().pages_programmed, 0u);
}

// The mark image fits a 2048-byte main area only: a small-page device and a
// 16-bit device of 2048 words are refused before anything is written.
struct GeometryCase {
  const char* name;
  u32 main_words;
  u32 spare_words;
  u8 width;
};

void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class MarkBadBlockRefused : public MarkEraseTest,
                            public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(MarkBadBlockRefused, RaisesBeforeWritingAnything) {
  const GeometryCase& c = GetParam();
  rec.params.mainarea_sz = c.main_words;
  rec.params.spare_sz = c.spare_words;
  rec.parms.data_width = c.width;
  StartJob();
  sim::OpResult r = Do(&StdNand::MarkBadBlock, AlgorithmTypes::PROGRAM);
  EXPECT_EQ(ErrorOf(r), "552 MarkBadBlock() can only run with large page device!");
  for (int d = 0; d < 4; ++d) EXPECT_EQ(Dev(d).Counters().pages_programmed, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MarkBadBlockRefused,
    ::testing::Values(GeometryCase{"SmallPage", 512, 16, 8}, GeometryCase{"Wide16", 2048, 64, 16}),
    [](const ::testing::TestParamInfo<GeometryCase>& i) { return std::string(i.param.name); });

TEST_F(MarkJob, SetBadBlockMarksRescansReportsAndErases) {
  UseSmallDevice();
  UseMarkEraseScheme();
  Fill(0, 3, 1);
  StartPowered();
  MarkEraseScheme::knobs.new_devices = 0;
  MarkEraseScheme::knobs.reports.clear();
  sim::OpResult r = Do(&StdNand::SetBadBlockMarks, AlgorithmTypes::ERASE);
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(MarkEraseScheme::knobs.new_devices, 1);
  EXPECT_EQ(MarkEraseScheme::knobs.reports,
            (std::vector<std::pair<u16, u32>>{{0x04, 5}, {0x04, 17}}));
  EXPECT_TRUE(Written(0, 3).empty());
  EXPECT_EQ(Written(2, 5), (Strings{"DUT3 blk 5 page 0"}));
}

TEST_F(MarkJob, SetBadBlockMarksStopsWhenTheSchemeRefusesTheDevices) {
  UseSmallDevice();
  UseMarkEraseScheme();
  Fill(0, 3, 1);
  StartPowered();
  MarkEraseScheme::knobs.read_notify = 1;
  sim::OpResult r = Do(&StdNand::SetBadBlockMarks, AlgorithmTypes::ERASE);
  EXPECT_EQ(ErrorOf(r), "553 unexpected number or position of bad blocks see eventlog");
  EXPECT_FALSE(Written(0, 3).empty());
}

}  // namespace
}  // namespace enginetest
