// The factory bad-block scan on the simulated programmer: mark values and
// pages, special mark tables on a 16-bit device, the scheme styles and their
// fall-backs, the per-block safety ID check, the zero fill of initial bad
// blocks, the image's own marks, and blocks a scheme names.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "sim/NandFault.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/PowerFixture.h"
#include "tests/engine/TestScheme.h"

namespace enginetest {
namespace {

// Replaces the maker byte of one ID read (the n-th since power-on).
struct WrongMaker : sim::NandFault {
  explicit WrongMaker(u64 n) : at(n) {}
  bool OnIdRead(u64 n, std::vector<u8>& id) override {
    if (n != at) return false;
    id[0] = 0x2C;
    return true;
  }
  u64 at;
};

class Scan : public PowerTest {
 protected:
  void SetUp() override {
    TestScheme::Register();
    TestScheme::answers = TestSchemeAnswers();
  }
  void UseTestScheme() { Set("Bad block handling type", kTestSchemeId); }
  // A 16-bit small device: 64 blocks of 8 pages of 1024 + 32 words.
  void UseWideDevice() {
    UseSmallDevice();
    for (sim::SocketConfig& s : cfg.sockets) {
      s.geometry = sim::NandGeometry::Wide16();
      s.geometry.blocks_per_die = 64;
      s.geometry.pages_per_block = 8;
    }
    rec.parms.data_width = 16;
    rec.parms.device_id = 0xC1;
    rec.params.mainarea_sz = 1024;
    rec.params.spare_sz = 32;
  }
};

struct MarkCase {
  std::vector<u32> pages;
  u8 value;
  bool zero_bad;  // MODEF_BBMARK_ZERO_BAD
  bool bad;
  const char* trace;  // "" for none
};

void PrintTo(const MarkCase& c, std::ostream* os) {
  *os << "mark 0x" << std::hex << (int)c.value << std::dec << " in page " << c.pages[0]
      << (c.zero_bad ? ", zero-bad" : "");
}

class ScanMark : public Scan, public ::testing::WithParamInterface<MarkCase> {};

// Socket 2, block 5 of the small device; the marks are read in pages 0 and 1.
TEST_P(ScanMark, MarkValueAndPageDecideTheBlock) {
  const MarkCase& c = GetParam();
  UseSmallDevice();
  if (c.zero_bad) rec.parms.mode_flags |= MODEF_BBMARK_ZERO_BAD;
  Mark(2, 5, c.pages, c.value);
  StartJob();
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  for (u32 b = 0; b < 64; ++b) EXPECT_EQ(BadOn(b), b == 5 && c.bad ? 0x04 : 0) << "block " << b;
  if (*c.trace)
    EXPECT_TRUE(sim::DebugContains(c.trace));
  else
    EXPECT_FALSE(sim::DebugContains("StdNand::BadBlockMemUpdate(): read 0x"));
}

INSTANTIATE_TEST_SUITE_P(
    Values, ScanMark,
    ::testing::Values(
        MarkCase{{0}, 0x00, false, true, ""},
        MarkCase{{0}, 0xF0, false, true,
                 "StdNand::BadBlockMemUpdate(): read 0xF0 on blk 5, page 0 on DUT3\n"},
        MarkCase{{1}, 0x00, false, true, ""},   // the pages are ORed
        MarkCase{{2}, 0x00, false, false, ""},  // not a mark page
        MarkCase{{0}, 0x7F, true, false, ""},   // zero-bad: only 0x00 is a mark
        MarkCase{{1}, 0x00, true, true, ""}));

// The mark-page list is worked out once per module load, so this test runs
// in a process of its own (as ctest runs every test).
TEST_F(Scan, MarkPageFlagsChooseTheFirstAndLastPage) {
  rec.parms.mode_flags |= MODEF_BBPAGE_FIRST | MODEF_BBPAGE_LAST;
  Mark(1, 9, {63});
  Mark(1, 10, {1});
  StartJob();
  ASSERT_TRUE(PowerUp().ok());
  EXPECT_EQ(BadOn(9), 0x02);
  EXPECT_EQ(BadOn(10), 0);
  EXPECT_EQ(eng->GetBBMarkPages(9), 2);
  EXPECT_EQ(eng->GetRealBBMarkPage(9, 0), 0);
  EXPECT_EQ(eng->GetRealBBMarkPage(9, 1), 63);
  EXPECT_FALSE(sim::DebugContains("GetRealBBMarkPage non right condition met!\n"));
  EXPECT_EQ(eng->GetRealBBMarkPage(9, 2), 2);
  EXPECT_TRUE(sim::DebugContains("GetRealBBMarkPage non right condition met!\n"));
}

struct TableCase {
  std::vector<u16> table;
  std::vector<u32> zero_bytes;  // spare bytes of page 0 set to 0x00
  bool bad;
};

void PrintTo(const TableCase& c, std::ostream* os) {
  *os << "table";
  for (u16 code : c.table) *os << " " << code;
  *os << ", zero bytes";
  for (u32 b : c.zero_bytes) *os << " " << b;
}

class ScanTable : public Scan, public ::testing::WithParamInterface<TableCase> {};

// A 16-bit device, 64 blocks of 8 pages of 1024 + 32 words; the scheme's
// table is walked over the spare words of socket 2, block 5. A 0x00 at
// spare byte 0 makes word 0x00FF.
TEST_P(ScanTable, SchemeTableComparesTheSpareWords) {
  const TableCase& c = GetParam();
  UseWideDevice();
  for (u32 b : c.zero_bytes) Mark(2, 5, {0}, 0x00, b);
  std::vector<u16> table = c.table;
  TestScheme::answers.special_table = table.data();
  UseTestScheme();
  StartJob();
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(BadOn(5), c.bad ? 0x04 : 0);
  EXPECT_EQ(BadOn(4), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, ScanTable,
    ::testing::Values(TableCase{{1, 3, 15}, {0}, false},  // word marked, low byte erased: AND
                      TableCase{{2, 4, 15}, {0}, true},   // OR
                      TableCase{{0, 0, 2, 15}, {4}, true},  // the third word
                      TableCase{{0, 0, 2, 15}, {0, 1, 2, 3}, false},
                      TableCase{{15}, {0}, false}));  // no compare code

// "Bad Block Flag Type": the table looks for the flag word instead of an
// erased one. Socket 2, block 5 holds 0x00FF.
TEST_F(Scan, SpecialFlagModeMarksTheSocketsHoldingTheFlag) {
  UseWideDevice();
  Set("Bad Block Flag Type", 1);
  Set("Special BB flag", 0x00FF);
  Mark(2, 5);
  u16 table[] = {2, 15};
  TestScheme::answers.special_table = table;
  UseTestScheme();
  StartJob();
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  for (u32 b = 0; b < 64; ++b) EXPECT_EQ(BadOn(b), b == 5 ? 0x04 : 0) << "block " << b;
}

TEST_F(Scan, SpecialFlagModeWithoutTheFlagIsAnError) {
  UseWideDevice();
  Set("Bad Block Flag Type", 1);
  u16 table[] = {2, 15};
  TestScheme::answers.special_table = table;
  UseTestScheme();
  StartJob();
  EXPECT_EQ(ErrorOf(PowerUp()), "552 Cannot find Special BB mark");
}

// A table without its end code: the walk stops after one code per spare
// word (32), so no read goes past the page.
TEST_F(Scan, TableWithoutEndStopsAtTheEndOfTheSpare) {
  UseWideDevice();
  std::vector<u16> table(40, 0);
  TestScheme::answers.special_table = table.data();
  UseTestScheme();
  StartJob();
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(BadOn(5), 0);
}

// "bad block detection" 1: a page-check scheme without a result fails every
// socket; 2: the engine's own scan follows.
TEST_F(Scan, PageCheckWithoutResultFailsEverySocket) {
  UseSmallDevice();
  UseTestScheme();
  Set("bad block detection", 1);
  TestScheme::answers.style = StdNand::BBMARK_PAGECHECK;
  TestScheme::answers.mark_pages = 1;
  StartJob();
  sim::OpResult r = PowerUp();
  EXPECT_EQ(ErrorOf(r), "553 Unknown error calling BadBlockMemUpdate");
  EXPECT_EQ(TestScheme::answers.mark_analyzed, 64);
  EXPECT_EQ(Logged("BB mark style As error met\n"), 1u);
  EXPECT_EQ(FailReports(),
            (std::vector<FailReport>{{AlgorithmTypes::BB_DETECT, 0x0F, 0, 0}}));
}

TEST_F(Scan, DetectionTwoFallsBackToTheEnginesScan) {
  UseSmallDevice();
  UseTestScheme();
  Set("bad block detection", 2);
  TestScheme::answers.style = StdNand::BBMARK_PAGECHECK;
  TestScheme::answers.mark_pages = 1;
  TestScheme::answers.mark_query_page = 70;  // outside the block: ends its checks
  Mark(2, 5);
  StartJob();
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(TestScheme::answers.mark_analyzed, 0);
  EXPECT_EQ(Logged("Use BBMARK_DEFAULT BB mark style As error met\n"), 1u);
  EXPECT_EQ(BadOn(5), 0x04);
  EXPECT_TRUE(Fails().empty());
}

// The table style reads whole pages the scheme names, one buffer per socket;
// a page outside the device ends the walk. The scheme then gives the result.
TEST_F(Scan, TableStyleReadsTheNamedPagesOfEverySocket) {
  UseSmallDevice();
  UseTestScheme();
  Set("bad block detection", 1);
  TestScheme::answers.style = StdNand::BBMARK_TABLE;
  TestScheme::answers.bad_block_info = 1;
  TestScheme::answers.table_pages = {{3, 2}, {64, 0}, {4, 0}};
  StartJob();
  for (int d = 0; d < 4; ++d) prog().Device(d)->Poke(3 * 8 + 2, 0, {(u8)(0x10 + d), (u8)(0x20 + d)});
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(TestScheme::answers.table_words,
            (std::vector<std::vector<u16>>{{0x10, 0x20, 0x11, 0x21, 0x12, 0x22, 0x13, 0x23}}));
  EXPECT_TRUE(sim::DebugContains("BBMARK_TABLE: scheme page 1 is blk 64, page 0, outside the device\n"));
  EXPECT_TRUE(sim::DebugContains("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n"));
  EXPECT_TRUE(Fails().empty());
}

// The n-th ID read of socket 1: 256 in the power-up loop, then one per block.
TEST_F(Scan, IdFailureAtABlockFailsThatSocketAndTheBlockIsScanned) {
  cfg.sockets[1].faults.push_back(std::make_shared<WrongMaker>(256 + 100 + 1));
  Mark(0, 100);
  StartJob();
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(Logged("StdNand::BadBlockMemUpdate(): ID read failed at blk=100 on socket(s): 3, "), 1u);
  EXPECT_EQ(FailReports(),
            (std::vector<FailReport>{{AlgorithmTypes::ID_CHECK, 0x02, 0, 0x0001}}));
  EXPECT_EQ(BadOn(100), 0x01);
  EXPECT_EQ(host().StateOf(3), sim::SocketState::Failed);
}

TEST_F(Scan, ZeroFillProgramsTheMarkPagesOfInitialBadBlocksOnTheirSocket) {
  UseSmallDevice();
  Set("Fill00 to Initial BB", 1);
  Mark(2, 5);
  Mark(2, 17, {1});
  StartJob();
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  const std::vector<u8> zeros(2112, 0x00);
  for (int d = 0; d < 4; ++d) {
    for (u32 row = 0; row < 64 * 8; ++row) {
      const bool filled = d == 2 && (row / 8 == 5 || row / 8 == 17) && row % 8 < 2;
      ASSERT_EQ(prog().Device(d)->Programmed(row), filled) << "DUT " << d + 1 << " row " << row;
      if (filled) {
        EXPECT_EQ(prog().Device(d)->ReadPage(row), zeros) << "row " << row;
      }
    }
  }
  EXPECT_EQ(BadOn(5), 0x04);
  EXPECT_EQ(BadOn(17), 0x04);
}

// Socket 0's list names block 9 and block 5000, which lies outside the device.
TEST_F(Scan, BlocksTheSchemeNamesAreAddedWithinTheDevice) {
  UseSmallDevice();
  UseTestScheme();
  TestScheme::answers.mark_bad_result = 0;
  TestScheme::answers.mark_bad_list = {5000, 9};
  StartJob();
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(BadOn(9), 0x01);
  EXPECT_TRUE(sim::DebugContains("block 5000 on DUT1 is outside the device"));
  EXPECT_EQ(Logged("Skt4 bad blocks= < 1> 9,"), 1u);
  // A second power-up while the copy of the first scan is still held.
  EXPECT_EQ(ErrorOf(PowerUp()), "553 Memory Leak Detected");
  ASSERT_TRUE(PowerDown().ok());
}

TEST_F(Scan, BadBlockQueryOutsideTheDeviceIsAnAssertion) {
  UseSmallDevice();
  Mark(3, 63);
  StartJob();
  ASSERT_TRUE(PowerUp().ok());
  EXPECT_EQ(BadOn(63), 0x08);
  EXPECT_EQ(ErrorOf(Run([&] { return eng->IsBlockBad(3, 64) ? 1 : 0; })),
            "32 assert failed: nBlockNum<m_DevBlocks");
}

class ImageMarks : public Scan {
 protected:
  // Calls the check on the page buffers of data, raising what it raises.
  sim::OpResult Check(u32 words, std::vector<u8>* data[4], BadBlockMgr::DATA_MODE_E mode,
                      u16* table = nullptr) {
    u8* p[4];
    for (int s = 0; s < 4; ++s) p[s] = data[s] ? data[s]->data() : nullptr;
    return Run([&] {
      eng->CheckImageBadBlkmark(words, p, mode, 3, 1, table);
      return 0;
    });
  }
  std::vector<u8> Page(u32 spare_byte = 0, u8 value = 0xFF) {
    std::vector<u8> v(2112, 0xFF);
    v[2048 + spare_byte] = value;
    return v;
  }
};

TEST_F(ImageMarks, AMarkInTheImageSpareRaises) {
  StartJob();
  std::vector<u8> bad = Page(0, 0xF0), clean = Page();
  std::vector<u8>* same[4] = {&bad, &bad, &bad, &bad};
  const char text[] =
      "m_DataWidth = 8, m_bUse8BitBadBlockMarking = 0, adjustedBBMarkOffset = 0, "
      "m_BadBlkmarkOffset = 0\n";
  EXPECT_EQ(ErrorOf(Check(2112, same, BadBlockMgr::DATA_MODE_SAME_FOR_ALL)),
            std::string("553 ") + text);
  EXPECT_EQ(Logged("Datafile has invalid bad block mark: blk=3, page=1\n"), 1u);
  EXPECT_EQ(Logged(text), 1u);
  // Without its spare area the page carries no mark.
  EXPECT_TRUE(Check(2048, same, BadBlockMgr::DATA_MODE_SAME_FOR_ALL).ok());
  // One buffer for all sockets is the first entry.
  std::vector<u8>* first_clean[4] = {&clean, &bad, &bad, &bad};
  EXPECT_TRUE(Check(2112, first_clean, BadBlockMgr::DATA_MODE_SAME_FOR_ALL).ok());
  std::vector<u8>* first_bad[4] = {&bad, &clean, &clean, &clean};
  EXPECT_TRUE(Check(2112, first_bad, BadBlockMgr::DATA_MODE_SAME_FOR_ALL).error_raised);
  std::vector<u8>* per_socket[4] = {&clean, nullptr, &bad, &clean};
  EXPECT_TRUE(Check(2112, per_socket, BadBlockMgr::DATA_MODE_PER_SOCKET).error_raised);
}

TEST_F(ImageMarks, OnlyMarksInsideTheWordsHandedOverAreChecked) {
  Set("BB: mark position", 10);
  StartJob();
  std::vector<u8> bad = Page(10, 0x00);
  std::vector<u8>* same[4] = {&bad, nullptr, nullptr, nullptr};
  EXPECT_TRUE(Check(2048 + 10, same, BadBlockMgr::DATA_MODE_SAME_FOR_ALL).ok());
  EXPECT_EQ(ErrorOf(Check(2048 + 11, same, BadBlockMgr::DATA_MODE_SAME_FOR_ALL)),
            "553 m_DataWidth = 8, m_bUse8BitBadBlockMarking = 0, adjustedBBMarkOffset = 0, "
            "m_BadBlkmarkOffset = 10\n");
}

TEST_F(ImageMarks, TableWalkNamesTheSocketAndTheCode) {
  StartJob();
  u16 table[] = {1, 15};
  std::vector<u8> clean = Page(), bad = Page(0, 0x00);
  std::vector<u8>* bufs[4] = {&clean, nullptr, &bad, &clean};
  const char text[] = "Datafile has invalid bad block mark: blk=3, page=1 skt=2 BBmark != NULL i =  1\n";
  EXPECT_EQ(ErrorOf(Check(2112, bufs, BadBlockMgr::DATA_MODE_PER_SOCKET, table)),
            std::string("553 ") + text);
  EXPECT_EQ(Logged(text), 1u);
  u16 or_table[] = {2, 15};  // an OR code on an erased word: erased
  std::vector<u8>* clean4[4] = {&clean, &clean, &clean, &clean};
  EXPECT_TRUE(Check(2112, clean4, BadBlockMgr::DATA_MODE_PER_SOCKET, or_table).ok());
}

}  // namespace
}  // namespace enginetest
