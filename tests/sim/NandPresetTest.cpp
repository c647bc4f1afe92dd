// Every geometry preset through a program / read / erase round trip with its
// own address cycles, pointers, bus width and chip enables; and raw dumps.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "sim/Checker.h"
#include "sim/NandDevice.h"
#include "tests/sim/NandScript.h"

namespace {

using sim::NandDevice;
using sim::NandGeometry;
using test::NandScript;

// The i >> 8 term keeps 256-byte blocks apart: i * 7 alone repeats modulo 256. With seed 1, byte 0
// is 13 and byte 256 is 14, so data read from the wrong 256-byte area shows up.
std::vector<u8> Pattern(u32 n, u32 seed) {
  std::vector<u8> v(n);
  for (u32 i = 0; i < n; ++i) v[i] = (u8)(i * 7 + seed * 13 + (i >> 8));
  return v;
}

// make is called inside the test, so a geometry is built per case; the two cycle counts are the
// expected values, written by hand and not taken from the geometry.
struct Preset {
  const char* name;
  NandGeometry (*make)();
  int col_cycles, row_cycles;
};

class NandPresetRoundTrip : public ::testing::TestWithParam<Preset> {};

// The highest row of the die is used next to row 1 so that the upper row address bits are
// exercised too; a lost row cycle would land the second page elsewhere.
TEST_P(NandPresetRoundTrip, ProgramReadErase) {
  NandGeometry g = GetParam().make();
  EXPECT_EQ(g.ColCycles(), GetParam().col_cycles);
  EXPECT_EQ(g.RowCycles(), GetParam().row_cycles);
  NandDevice d(g);
  NandScript s(d);
  u32 last_row = g.PagesPerDie() - 1;
  std::vector<u8> a = Pattern(g.PageBytes(), 1), b = Pattern(g.PageBytes(), 2);
  if (g.SmallPage()) s.Cmd(0x00);  // pointer to area A for the program
  // 0xE0 has ready (0x40) and not write-protected (0x80) set and the fail bit 0 clear.
  // NandScript's constructor raised write protect, which bit 7 depends on.
  EXPECT_EQ(s.Program(1, a), 0xE0);
  if (g.SmallPage()) s.Cmd(0x00);
  EXPECT_EQ(s.Program(last_row, b), 0xE0);
  // ReadPage looks into the device without bus cycles, so storage is checked apart from the read
  // sequence that follows.
  EXPECT_EQ(d.ReadPage(1), a);
  EXPECT_EQ(d.ReadPage(last_row), b);
  EXPECT_EQ(s.Read(1, g.PageBytes()), a);
  EXPECT_EQ(s.Read(last_row, g.PageBytes()), b);
  // Block 0 holds row 1 but not the last row: the first must now read erased and the other must
  // keep its data.
  EXPECT_EQ(s.Erase(0), 0xE0);
  EXPECT_EQ(s.Read(1, 16), std::vector<u8>(16, 0xFF));
  EXPECT_EQ(s.Read(last_row, 4), std::vector<u8>(b.begin(), b.begin() + 4));
  // Six operations send a full address (two programs, four reads) and the erase sends row cycles
  // alone. ThisBuild gives 6 * (2 + 2) + 2 = 26, Page4k 6 * (2 + 3) + 3 = 33.
  EXPECT_EQ(d.Counters().addr_cycles, 6u * (GetParam().col_cycles + GetParam().row_cycles) +
                                          GetParam().row_cycles);
}

INSTANTIATE_TEST_SUITE_P(Presets, NandPresetRoundTrip,
                         ::testing::Values(Preset{"ThisBuild", NandGeometry::ThisBuild, 2, 2},
                                           Preset{"SmallPage", NandGeometry::SmallPage512, 1, 2},
                                           Preset{"Page4k", NandGeometry::Page4k, 2, 3},
                                           Preset{"Wide16", NandGeometry::Wide16, 2, 2}),
                         [](const ::testing::TestParamInfo<Preset>& i) { return std::string(i.param.name); });

TEST(NandSmallPage, PointersSelectAreasAndTheSpare) {
  NandDevice d(NandGeometry::SmallPage512());
  NandScript s(d);
  s.Cmd(0x01);  // area B, for the next operation only
  // The column sent is 0 in both programs; the pointer alone moves the data, to byte 256 for area
  // B and byte 512 for the spare.
  s.Program(3, {0xB0});
  s.Cmd(0x50);  // spare area, persists
  s.Program(3, {0xC0});
  EXPECT_EQ(d.Peek(3, 256, 1)[0], 0xB0);
  EXPECT_EQ(d.Peek(3, 512, 1)[0], 0xC0);
  s.Cmd(0x50);
  s.Address(0, 3);  // the read starts at the last address cycle
  // WaitReady leaves the device giving status, so a pointer command is needed before data can be
  // read out again.
  EXPECT_EQ(s.WaitReady() & 0x40, 0x40);
  s.Cmd(0x50);      // pointer with no address: data out again
  // The second byte is spare offset 1, which was not programmed and reads 0xFF.
  EXPECT_EQ(s.OutBytes(2), (std::vector<u8>{0xC0, 0xFF}));
  s.Cmd(0x01);
  s.Address(0, 3);
  s.WaitReady();
  s.Cmd(0x00);  // resumes data out where the read of area B started
  EXPECT_EQ(s.OutBytes(1), (std::vector<u8>{0xB0}));
  s.Cmd(0x01);
  s.Address(0, 3);
  s.WaitReady();
  s.Program(4, {0xA0});  // area B held for one operation: back to area A
  EXPECT_EQ(d.Peek(4, 0, 1)[0], 0xA0);
}

TEST(NandWide16, WordsAreHighByteFirstAndStatusIsOnTheLowByte) {
  NandDevice d(NandGeometry::Wide16());
  NandScript s(d);
  s.Cmd(0x80);
  // Columns count 16-bit words here, so column 1024 is byte 2048, the first spare byte that Peek
  // looks at below.
  s.Address(1024, 0);  // spare, in words
  s.In(0x1234);
  s.In(0xABCD);
  s.Cmd(0x10);
  EXPECT_EQ(s.WaitReady(), 0xE0);
  // WaitReady cuts the status to 8 bits; this further read checks that the high byte of the word
  // is 0.
  EXPECT_EQ(s.Out(), 0x00E0);
  EXPECT_EQ(d.Peek(0, 2048, 4), (std::vector<u8>{0x12, 0x34, 0xAB, 0xCD}));
  s.Cmd(0x90);
  s.Addr(0);
  // ID bytes arrive one per word on the low byte, unlike page data, which packs two bytes into a
  // word.
  EXPECT_EQ(s.Out(), 0x0001);
  EXPECT_EQ(s.Out(), 0x00C1);
}

TEST(NandTwoDie, ChipEnablesSelectDiesWithDieRelativeRows) {
  NandDevice d(NandGeometry::TwoDie());
  NandScript die0(d, PIN_CE);
  EXPECT_EQ(die0.Id(2), (std::vector<u8>{0x01, 0xF1}));
  die0.Program(5, {0xD0});
  // Chip enables are active low: true releases the first die, false selects the second. The script
  // object goes on driving the same device, so its later calls reach the second die despite its
  // name.
  d.SetCe(PIN_CE, true);
  d.SetCe(PIN_CE_ALT, false);
  EXPECT_EQ(die0.Id(2), (std::vector<u8>{0x01, 0xF2}));
  die0.Program(5, {0xD1});
  EXPECT_EQ(d.Peek(5, 0, 1)[0], 0xD0);
  // Peek and Programmed count pages across both dies, so row 5 of the second die is page 65536 +
  // 5.
  EXPECT_EQ(d.Peek(65536 + 5, 0, 1)[0], 0xD1);
  die0.Erase(0);
  EXPECT_TRUE(d.Programmed(5));
  EXPECT_FALSE(d.Programmed(65536 + 5));
  sim::ExpectViolation("nand", "two dies selected");
  // Both enables are now low; the violation comes with the next command.
  d.SetCe(PIN_CE, false);
  die0.Cmd(0x70);
}

// --- dump and load -------------------------------------------------------------

class NandDumpTest : public ::testing::Test {
 protected:
  // The test's own name is part of the file name, so tests that use the same tag do not share a
  // file.
  std::string Path(const char* tag) {
    return ::testing::TempDir() + "nand_" + tag + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".bin";
  }
  void TearDown() override {
    for (const std::string& p : m_paths) std::remove(p.c_str());
  }
  // Registers the path before the file is written, so TearDown removes it even when an ASSERT ends
  // the test early. Removing a file that was never made does no harm.
  std::string Keep(const std::string& p) {
    m_paths.push_back(p);
    return p;
  }
  std::vector<std::string> m_paths;
};

TEST_F(NandDumpTest, DumpLoadRoundTripPageForPage) {
  NandGeometry g = NandGeometry::ThisBuild();
  g.blocks_per_die = 8;
  NandDevice a(g);
  NandScript s(a);
  // The rows sit on block edges: first and last page of block 0, first of block 1, and the last
  // page of the 8-block device. The rest stay erased.
  for (u32 p : {0u, 1u, 63u, 64u, 511u}) s.Program(p, Pattern(g.PageBytes(), p));
  std::string path = Keep(Path("all"));
  std::string err;
  // A block count of 0 dumps from the start block to the end, as the size check shows: all 512
  // pages.
  ASSERT_TRUE(a.Dump(path, 0, 0, sim::WordOrder::HIGH_FIRST, &err)) << err;
  std::ifstream f(path, std::ios::binary | std::ios::ate);
  EXPECT_EQ((u64)f.tellg(), 512ull * 2112);
  NandDevice b(g);
  ASSERT_TRUE(b.Load(path, 0, sim::WordOrder::HIGH_FIRST, &err)) << err;
  for (u32 p = 0; p < g.Pages(); ++p) {
    EXPECT_EQ(b.ReadPage(p), a.ReadPage(p)) << "page " << p;
    // Erased pages are all 0xFF in the file and must not count as programmed after the load.
    EXPECT_EQ(b.Programmed(p), a.Programmed(p)) << "page " << p;
  }
  EXPECT_EQ(b.ProgramsOf(63), 1u);
}

TEST_F(NandDumpTest, PartialDumpAndLoadAtABlock) {
  NandGeometry g = NandGeometry::Wide16();
  g.blocks_per_die = 4;
  NandDevice a(g);
  NandScript s(a);
  s.Program(64 + 2, {0x12, 0x34});
  std::string path = Keep(Path("part"));
  ASSERT_TRUE(a.Dump(path, 1, 1, sim::WordOrder::LOW_FIRST));
  std::ifstream f(path, std::ios::binary);
  u8 head[2];
  f.read((char*)head, 2);
  EXPECT_EQ(head[0], 0xFF);
  // The dump starts at block 1, so page 64 + 2 is the third page of the file.
  f.seekg(2 * 2112 * 1);
  f.read((char*)head, 2);
  EXPECT_EQ(head[0], 0x34);  // low byte first
  NandDevice b(g);
  // A dump may be loaded at another block: page 2 of the dumped block becomes page 3 * 64 + 2 =
  // 194.
  ASSERT_TRUE(b.Load(path, 3, sim::WordOrder::LOW_FIRST));
  EXPECT_EQ(b.Peek(3 * 64 + 2, 0, 2), (std::vector<u8>{0x12, 0x34}));
}

TEST_F(NandDumpTest, WrongSizeIsRefusedAndChangesNothing) {
  NandGeometry g = NandGeometry::ThisBuild();
  g.blocks_per_die = 2;
  NandDevice d(g);
  d.Poke(0, 0, {0x00});
  std::string path = Keep(Path("bad"));
  {
    std::ofstream f(path, std::ios::binary);
    // 2117 bytes is not a whole number of pages. The error must name the file, its size and the
    // page size.
    std::vector<char> junk(2112 + 5, 0);
    f.write(junk.data(), junk.size());
  }
  std::string err;
  EXPECT_FALSE(d.Load(path, 0, sim::WordOrder::HIGH_FIRST, &err));
  EXPECT_NE(err.find(path), std::string::npos) << err;
  EXPECT_NE(err.find("2117"), std::string::npos) << err;
  EXPECT_NE(err.find("2112"), std::string::npos) << err;
  EXPECT_EQ(d.Peek(0, 0, 2), (std::vector<u8>{0x00, 0xFF}));
  // A whole number of pages that does not fit.
  {
    std::ofstream f(path, std::ios::binary);
    // Three blocks for a two-block device. The data is all zero, so even a partly done load would
    // mark page 1 as programmed.
    std::vector<char> big(2112 * 64 * 3, 0);
    f.write(big.data(), big.size());
  }
  EXPECT_FALSE(d.Load(path, 0, sim::WordOrder::HIGH_FIRST, &err));
  EXPECT_NE(err.find("does not fit"), std::string::npos) << err;
  EXPECT_FALSE(d.Programmed(1));
}

TEST_F(NandDumpTest, FailedDumpLeavesNothingUnderTheName) {
  NandDevice d(NandGeometry::ThisBuild());
  std::string path = ::testing::TempDir() + "no_such_dir/x.bin";
  std::string err;
  EXPECT_FALSE(d.Dump(path, 0, 0, sim::WordOrder::HIGH_FIRST, &err));
  EXPECT_FALSE(std::ifstream(path).good());
  // Blocks 1020 to 1027 run past the end of the device. The range is refused without leaving a
  // file, and the path is registered in case one appears.
  EXPECT_FALSE(d.Dump(Keep(Path("range")), 1020, 8, sim::WordOrder::HIGH_FIRST, &err));
  EXPECT_FALSE(std::ifstream(Path("range")).good());
}

}  // namespace
