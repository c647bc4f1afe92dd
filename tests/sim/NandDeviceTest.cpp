// The NAND device model, driven cycle by cycle: protocol, status, rules,
// factory marks and faults.
#include <gtest/gtest.h>

#include "sim/Checker.h"
#include "sim/Clock.h"
#include "sim/NandDevice.h"
#include "sim/NandFaults.h"
#include "tests/sim/NandScript.h"

namespace {

using sim::NandDevice;
using sim::NandGeometry;
using test::NandScript;

std::vector<u8> Bytes(size_t n, u8 v) { return std::vector<u8>(n, v); }

// GoogleTest builds a new fixture for every test, so contents, counters and faults do not carry
// over. dev stays ahead of s because members are built in declaration order and s is bound to dev.
class NandDeviceTest : public ::testing::Test {
 protected:
  NandDevice dev{NandGeometry::ThisBuild()};
  NandScript s{dev};
  static constexpr u32 kPage = 2112;
};

TEST_F(NandDeviceTest, IdReadGivesIdBytesThenZero) {
  EXPECT_EQ(s.Id(5), (std::vector<u8>{0x01, 0xF1, 0x80, 0x1D, 0x00}));
  EXPECT_EQ(dev.Counters().id_reads, 1u);
}

// Status bits: 0x80 write allowed, 0x40 and 0x20 ready, 0x01 failed. So 0x80 is busy, 0xE0 done,
// 0xE1 failed, and 0x61 failed under write protection. One 70h serves both reads, since the status
// output follows the clock.
TEST_F(NandDeviceTest, StatusTurnsReadyOnOneStatusCommand) {
  s.Cmd(0x80);
  s.Address(0, 3);
  s.In(0x00);
  s.Cmd(0x10);
  s.Cmd(0x70);
  EXPECT_EQ(s.Out(), 0x80);
  sim::Clock::Advance(dev.Timing().t_prog);
  EXPECT_EQ(s.Out(), 0xE0);
}

TEST_F(NandDeviceTest, ProgramAndsIntoThePageAndLeavesTheRestErased) {
  EXPECT_EQ(s.Program(5, Bytes(100, 0xF0)), 0xE0);
  // Programming can only clear bits: 0xF0 & 0x0F leaves 0x00 in byte 0, while bytes 1 to 99 keep
  // 0xF0.
  EXPECT_EQ(s.Program(5, {0x0F}), 0xE0);
  std::vector<u8> page = dev.ReadPage(5);
  EXPECT_EQ(page[0], 0x00);
  EXPECT_EQ(page[1], 0xF0);
  EXPECT_EQ(page[99], 0xF0);
  EXPECT_EQ(page[100], 0xFF);
  EXPECT_EQ(page[kPage - 1], 0xFF);
  EXPECT_EQ(s.Read(5, 3), (std::vector<u8>{0x00, 0xF0, 0xF0}));
}

TEST_F(NandDeviceTest, ProgramAtAColumnAndReadFromIt) {
  s.Program(7, {0x11, 0x22}, 2048);
  EXPECT_EQ(s.Read(7, 3, 2048), (std::vector<u8>{0x11, 0x22, 0xFF}));
  EXPECT_EQ(dev.Peek(7, 0, 1)[0], 0xFF);
}

TEST_F(NandDeviceTest, EraseGivesAllOnes) {
  // Pages are numbered across the device, 64 to a block, so page 65 is the second page of block 1.
  s.Program(64 + 1, Bytes(kPage, 0x00));
  EXPECT_EQ(s.Erase(1), 0xE0);
  EXPECT_FALSE(dev.Programmed(65));
  EXPECT_EQ(s.Read(65, 4), Bytes(4, 0xFF));
  EXPECT_EQ(dev.ErasesOf(1), 1u);
}

TEST_F(NandDeviceTest, ReadSetUpBrokenByStatusStartsNoRead) {
  // Reset, then "00h + address, 70h, 00h": the set-up is dropped quietly.
  s.Reset();
  s.Program(0, {0x5A});
  u64 reads = dev.Counters().pages_read;
  s.Cmd(0x00);
  s.Address(0, 0);
  // WaitReady issues the 70h of the sequence above. As no 30h confirms the address, the read count
  // must stay at the saved value.
  s.WaitReady();
  s.Cmd(0x00);
  EXPECT_EQ(dev.Counters().pages_read, reads);
  EXPECT_EQ(dev.Status(), 0xE0);
}

TEST_F(NandDeviceTest, DataOutResumesAfterStatusAndSecondConfirmDoesNothing) {
  s.Program(9, {1, 2, 3, 4});
  // Leaves the output at column 2, which is why the bare 30h is followed by 3 and 4. A restarted
  // read would give 1 and 2 and raise pages_read.
  EXPECT_EQ(s.Read(9, 2), (std::vector<u8>{1, 2}));
  s.Cmd(0x30);  // re-sent confirm with no address
  EXPECT_EQ(s.OutBytes(2), (std::vector<u8>{3, 4}));
  s.Cmd(0x70);
  s.Out();
  s.Cmd(0x00);  // back to data out, from the column of the last address
  EXPECT_EQ(s.OutBytes(1), (std::vector<u8>{1}));
  EXPECT_EQ(dev.Counters().pages_read, 1u);
}

TEST_F(NandDeviceTest, WriteProtectFailsProgramAndEraseAndChangesNothing) {
  s.Program(2, {0x00});
  // Page 2 is written before protection goes on. It lies in block 0, so it would lose its 0x00 if
  // the erase below went through.
  dev.SetWp(false);
  EXPECT_EQ(s.Program(3, {0x00}), 0x61);
  EXPECT_EQ(s.Erase(0), 0x61);
  EXPECT_FALSE(dev.Programmed(3));
  EXPECT_TRUE(dev.Programmed(2));
}

TEST_F(NandDeviceTest, PowerOffKeepsContentsAndResetsState) {
  s.Program(4, {0x42});
  s.Cmd(0x70);
  dev.SetPower(false);
  dev.SetPower(true);
  EXPECT_EQ(dev.Peek(4, 0, 1)[0], 0x42);
  EXPECT_EQ(s.Read(4, 1), (std::vector<u8>{0x42}));
}

TEST_F(NandDeviceTest, PowerOffWhileBusyIsAViolation) {
  sim::ExpectViolation("nand", "power-off while busy");
  s.Cmd(0x60);
  s.RowAddress(0);
  // Starts the erase; with no clock advance after it, the chip is still busy at power-off.
  s.Cmd(0xD0);
  dev.SetPower(false);
}

TEST_F(NandDeviceTest, FactoryMarkReadsBackAndSurvivesErase) {
  dev.DeclareFactoryBad({7});
  // The mark sits at column 2048 of the block's first page. Erase reports success yet leaves it
  // there, and the next page has none.
  EXPECT_EQ(s.Read(7 * 64, 2, 2048), (std::vector<u8>{0x00, 0xFF}));
  EXPECT_EQ(s.Erase(7), 0xE0);
  EXPECT_EQ(s.Read(7 * 64, 1, 2048), (std::vector<u8>{0x00}));
  EXPECT_EQ(s.Read(7 * 64 + 1, 1, 2048), (std::vector<u8>{0xFF}));
}

TEST_F(NandDeviceTest, FifthProgramOfAPageIsAViolation) {
  // The data are 0xFF, 0xFE, 0xFC and 0xF8. Program operations are what is counted, so the first
  // uses one up although it clears no bit.
  for (int i = 0; i < 4; ++i) s.Program(1, {(u8)(0xFF << i)});
  EXPECT_EQ(sim::checker::Count("nand", "partial-program limit"), 0u);
  sim::ExpectViolation("nand", "partial-program limit");
  s.Program(1, {0x00});
  EXPECT_EQ(dev.Peek(1, 0, 1)[0], 0x00);  // the data still ANDs in
  s.Erase(0);
  s.Program(1, {0x00});  // counted again from the erase
  EXPECT_EQ(sim::checker::Count("nand", "partial-program limit"), 1u);
}

TEST_F(NandDeviceTest, CommandWhileBusyIsIgnoredWithAViolation) {
  sim::ExpectViolation("nand", "busy");
  s.Cmd(0x60);
  s.RowAddress(0);
  s.Cmd(0xD0);
  // Were 90h accepted, the next byte out would be 0x01, the first ID byte. 70h is still honoured
  // while busy.
  s.Cmd(0x90);
  EXPECT_EQ(s.Out(), 0x00);  // still busy: a data read gives 0x00
  s.Cmd(0x70);
  EXPECT_EQ(s.Out(), 0x80);
}

TEST_F(NandDeviceTest, UnsupportedCommandAndWrongAddressCountsAreViolations) {
  sim::ExpectViolation("nand", "unsupported command");
  sim::ExpectViolation("nand", "address cycles");
  s.Cmd(0x85);
  s.Cmd(0x80);
  s.Addr(0);
  s.Addr(0);
  s.Cmd(0x10);  // two of four address cycles
  EXPECT_EQ(dev.Counters().pages_programmed, 0u);
}

TEST_F(NandDeviceTest, ChipEnableHighIgnoresCyclesAndKeepsState) {
  s.Program(3, {0xAB, 0xCD});
  s.Cmd(0x00);
  s.Address(0, 3);
  // Chip enable goes high between the address and 30h, so the read succeeds only if the latched
  // address survives.
  dev.SetCe(PIN_CE, true);
  EXPECT_FALSE(dev.Selected());
  dev.SetCe(PIN_CE, false);
  s.Cmd(0x30);
  s.WaitReady();
  // WaitReady left the chip on status output; 00h returns to data, from column 0.
  s.Cmd(0x00);
  EXPECT_EQ(s.OutBytes(2), (std::vector<u8>{0xAB, 0xCD}));
}

TEST_F(NandDeviceTest, ColumnPastThePageEndReadsAllOnes) {
  sim::ExpectViolation("nand", "column");
  EXPECT_EQ(s.Read(0, 1, 2112), (std::vector<u8>{0xFF}));
}

TEST_F(NandDeviceTest, CountersAndEstimatedTime) {
  for (u32 p = 0; p < 10; ++p) s.Program(p, {0x00});
  s.Erase(0);
  const sim::NandCounters& c = dev.Counters();
  EXPECT_EQ(c.pages_programmed, 10u);
  EXPECT_EQ(c.blocks_erased, 1u);
  // Status reads are cycles too, so the total is taken from the counters. Each cycle costs 25; ten
  // programs and one erase add 4000000.
  u64 cycles = c.cmd_cycles + c.addr_cycles + c.din_cycles + c.dout_cycles;
  EXPECT_EQ(c.cmd_cycles, 10u * 3 + 3);   // 80h 10h 70h per page, 60h D0h 70h
  EXPECT_EQ(c.addr_cycles, 10u * 4 + 2);
  EXPECT_EQ(dev.EstimatedTime(), cycles * 25 + 10 * 200000ull + 2000000ull);
}

TEST_F(NandDeviceTest, PokeAndPeekBypassCountersAndChecks) {
  dev.Poke(70, 2048, {0x00});
  EXPECT_EQ(dev.Peek(70, 2048, 2), (std::vector<u8>{0x00, 0xFF}));
  EXPECT_EQ(dev.Counters().pages_programmed, 0u);
  EXPECT_EQ(dev.ProgramsOf(70), 0u);
}

// --- faults -----------------------------------------------------------------

TEST_F(NandDeviceTest, ProgramFailureSetsStatusBitZeroUntilTheNextProgram) {
  dev.AddFault(std::make_shared<sim::ProgramFail>(0, 2, sim::Repeat::ONCE));
  // The fault sits at block 0, page 2. With the default data mode the page stays erased, and ONCE
  // lets the retry pass.
  EXPECT_EQ(s.Program(2, {0x00}), 0xE1);
  EXPECT_FALSE(dev.Programmed(2));
  EXPECT_EQ(s.WaitReady(), 0xE1);  // kept
  EXPECT_EQ(s.Program(2, {0x00}), 0xE0);
  EXPECT_TRUE(dev.Programmed(2));
}

TEST_F(NandDeviceTest, ProgramFailureDataModes) {
  dev.AddFault(std::make_shared<sim::ProgramFail>(0, 1, sim::Repeat::ALWAYS, sim::FailData::PROGRAMMED));
  dev.AddFault(std::make_shared<sim::ProgramFail>(0, 3, sim::Repeat::ALWAYS, sim::FailData::SCRAMBLED, 77));
  EXPECT_EQ(s.Program(1, {0x12}), 0xE1);
  EXPECT_EQ(dev.Peek(1, 0, 1)[0], 0x12);
  // All-ones data would leave an erased page unchanged, so a difference must come from the
  // scrambling.
  EXPECT_EQ(s.Program(3, Bytes(kPage, 0xFF)), 0xE1);
  std::vector<u8> p = dev.ReadPage(3);
  EXPECT_NE(p, Bytes(kPage, 0xFF));
  NandDevice other(NandGeometry::ThisBuild());
  NandScript o(other);
  other.AddFault(std::make_shared<sim::ProgramFail>(0, 3, sim::Repeat::ALWAYS, sim::FailData::SCRAMBLED, 77));
  o.Program(3, Bytes(kPage, 0xFF));
  EXPECT_EQ(other.ReadPage(3), p);  // deterministic from the seed
}

TEST_F(NandDeviceTest, EraseFailureKeepsOrScramblesContents) {
  s.Program(64, {0x00});
  s.Program(128, {0x00});
  dev.AddFault(std::make_shared<sim::EraseFail>(1));
  dev.AddFault(std::make_shared<sim::EraseFail>(2, sim::Repeat::ALWAYS, true, 5));
  EXPECT_EQ(s.Erase(1), 0xE1);
  EXPECT_EQ(dev.Peek(64, 0, 2), (std::vector<u8>{0x00, 0xFF}));
  EXPECT_EQ(s.Erase(2), 0xE1);
  // Page 129 was never written, so a change here shows that scrambling reaches beyond the page
  // programmed in block 2.
  EXPECT_NE(dev.ReadPage(129), Bytes(kPage, 0xFF));
}

TEST_F(NandDeviceTest, SilentProgramPassesAndStoresNothing) {
  dev.AddFault(std::make_shared<sim::SilentProgram>(0, 0));
  EXPECT_EQ(s.Program(0, {0x00}), 0xE0);
  EXPECT_FALSE(dev.Programmed(0));
}

TEST_F(NandDeviceTest, ReadFlipsOnOutputOnlyOrSticky) {
  s.Program(6, {0xFF, 0x00});
  // Mask 0x01 at column 1 turns 0x00 into 0x01 for one read, leaving the cell intact. The sticky
  // flip further down changes the cell itself, so Peek sees 0x7F too.
  dev.AddFault(std::make_shared<sim::ReadFlip>(6, 1, 0x01, false, sim::Repeat::ONCE));
  EXPECT_EQ(s.Read(6, 2), (std::vector<u8>{0xFF, 0x01}));
  EXPECT_EQ(s.Read(6, 2), (std::vector<u8>{0xFF, 0x00}));
  dev.AddFault(std::make_shared<sim::ReadFlip>(6, 0, 0x80, true, sim::Repeat::ONCE));
  EXPECT_EQ(s.Read(6, 1), (std::vector<u8>{0x7F}));
  EXPECT_EQ(dev.Peek(6, 0, 1)[0], 0x7F);
}

TEST_F(NandDeviceTest, RandomReadFlipsFollowTheSeed) {
  auto flips = [](u64 seed) {
    NandDevice d(NandGeometry::ThisBuild());
    NandScript x(d);
    d.AddFault(std::make_shared<sim::RandomReadFlips>(1e-3, seed));
    std::vector<u8> p = x.Read(0, 2112);
    u32 n = 0;
    // The page is erased, so every 0 bit is a flip. ~b is an int; without the cast its upper 24
    // bits would be counted as well.
    for (u8 b : p) n += (u32)__builtin_popcount((u8)~b);
    return std::make_pair(n, p);
  };
  auto a = flips(3), b = flips(3), c = flips(4);
  // 2112 * 8 bits at 1e-3 give about 17 flips; the wide bounds leave room for the spread between
  // seeds.
  EXPECT_GT(a.first, 2u);
  EXPECT_LT(a.first, 60u);
  EXPECT_EQ(a.second, b.second);
  EXPECT_NE(a.second, c.second);
}

TEST_F(NandDeviceTest, StuckBusyFromTheNextOperation) {
  s.Program(0, {0x00});
  // Added after the first program, so that one completes. The clock then moves by five times the
  // 200000 a program is charged, and the status is still busy.
  dev.AddFault(std::make_shared<sim::StuckBusy>());
  s.Cmd(0x80);
  s.Address(0, 1);
  s.Cmd(0x10);
  s.Cmd(0x70);
  sim::Clock::Advance(1000000);
  EXPECT_EQ(s.Out(), 0x80);
}

TEST_F(NandDeviceTest, WrongIdForTheSecondReadOnly) {
  // The 2 picks the second ID read; the third is normal again. The replacement has two bytes, so a
  // third byte reads 0x00.
  dev.AddFault(std::make_shared<sim::WrongId>(std::vector<u8>{0x98, 0xDA}, 2));
  EXPECT_EQ(s.Id(2), (std::vector<u8>{0x01, 0xF1}));
  EXPECT_EQ(s.Id(3), (std::vector<u8>{0x98, 0xDA, 0x00}));
  EXPECT_EQ(s.Id(2), (std::vector<u8>{0x01, 0xF1}));
}

TEST_F(NandDeviceTest, WearOutAfterErases) {
  dev.AddFault(std::make_shared<sim::WearOut>(2));
  EXPECT_EQ(s.Erase(3), 0xE0);
  EXPECT_EQ(s.Erase(3), 0xE0);
  // Two erases are allowed; the third fails, and so does programming block 3 afterwards. Wear is
  // counted per block, so block 4 still erases.
  EXPECT_EQ(s.Erase(3), 0xE1);
  EXPECT_EQ(s.Program(3 * 64, {0x00}), 0xE1);
  EXPECT_EQ(s.Erase(4), 0xE0);
}

TEST_F(NandDeviceTest, NthWriteOfTheJobFails) {
  dev.AddFault(std::make_shared<sim::NthWriteFails>(3));
  EXPECT_EQ(s.Program(0, {0x00}), 0xE0);
  EXPECT_EQ(s.Erase(5), 0xE0);
  // Programs and erases share one count: the erase of block 5 is the second write, this the third.
  // The fourth passes again.
  EXPECT_EQ(s.Program(1, {0x00}), 0xE1);
  EXPECT_EQ(s.Program(2, {0x00}), 0xE0);
}

TEST(NandBadBlockErase, FailOrClearMark) {
  NandGeometry g = NandGeometry::ThisBuild();
  g.bad_block_erase = sim::BadBlockErase::FAIL;
  NandDevice fail(g);
  NandScript f(fail);
  // Marks pages 0 and 1 of block 2 with 0xF0 at byte 5 of the spare area, hence page 129 and
  // column 2048 + 5 = 2053 below.
  fail.DeclareFactoryBad({2, {0, 1}, 5, 0xF0});
  EXPECT_EQ(f.Erase(2), 0xE1);
  EXPECT_EQ(fail.Peek(129, 2053, 1)[0], 0xF0);
  g.bad_block_erase = sim::BadBlockErase::CLEAR_MARK;
  NandDevice clear(g);
  NandScript c(clear);
  clear.DeclareFactoryBad({2});
  EXPECT_EQ(c.Erase(2), 0xE0);
  EXPECT_FALSE(clear.Programmed(128));
}

TEST(NandSequentialPages, ProgrammingBelowTheHighestPageIsAViolation) {
  NandGeometry g = NandGeometry::ThisBuild();
  g.sequential_pages = true;
  NandDevice d(g);
  NandScript s(d);
  s.Program(5, {0x00});
  sim::ExpectViolation("nand", "page order");
  // Page 5 is already written in block 0, so page 1 comes out of order.
  s.Program(1, {0x00});
}

TEST(NandOtp, EntryBytesSwitchToTheOtpPagesUntilReset) {
  NandGeometry g = NandGeometry::ThisBuild();
  g.otp.entry = {0x29, 0x17, 0x04, 0x19};
  g.otp.pages = 4;
  NandDevice d(g);
  NandScript s(d);
  // Sent as command cycles, these bytes direct later page addresses to the separate OTP store: the
  // array's page 2 stays erased, and reset switches back to it.
  for (u8 c : g.otp.entry) s.Cmd(c);
  s.Program(2, {0x33});
  EXPECT_EQ(s.Read(2, 1), (std::vector<u8>{0x33}));
  EXPECT_FALSE(d.Programmed(2));
  EXPECT_NE(d.OtpStore(0).Page(2), nullptr);
  s.Reset();
  EXPECT_EQ(s.Read(2, 1), (std::vector<u8>{0xFF}));
}

// --- geometry ------------------------------------------------------------------

struct BadGeometry {
  const char* field;
  void (*spoil)(NandGeometry&);
};

class NandGeometryRejects : public ::testing::TestWithParam<BadGeometry> {};

TEST_P(NandGeometryRejects, NamingTheField) {
  // Two dies give the cases a die[1] to spoil and a die to remove.
  NandGeometry g = NandGeometry::TwoDie();
  GetParam().spoil(g);
  try {
    NandDevice d(g);
    FAIL() << "accepted";
  } catch (const std::invalid_argument& e) {
    // The constructor's message must name the offending field; an exception of an unrelated type
    // would escape the catch and fail the test.
    EXPECT_NE(std::string(e.what()).find(GetParam().field), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, NandGeometryRejects,
    ::testing::Values(BadGeometry{"pages_per_block", [](NandGeometry& g) { g.pages_per_block = 0; }},
                      BadGeometry{"bus_width", [](NandGeometry& g) { g.bus_width = 12; }},
                      BadGeometry{"die[1].id", [](NandGeometry& g) { g.die[1].id.clear(); }},
                      BadGeometry{"die", [](NandGeometry& g) { g.die.pop_back(); }},
                      BadGeometry{"main_words", [](NandGeometry& g) { g.main_words = 0; }},
                      BadGeometry{"row_cycles", [](NandGeometry& g) { g.row_cycles = 1; }}));

}  // namespace
