// Whole jobs of the Xilinx (0x121) and MPC8313 (0x123) table schemes on four
// sockets with the bench's marked preset (DUT1 none, DUT2 block 3, DUT3
// blocks 5 and 17, DUT4 block 1 and the last block): the skip layout of the
// partitions, the main and mirror tables decoded from the devices, their
// spare bytes and codes, the event lines, verify and the read-back, tables
// off, a socket short of blocks, and a device that already holds a table.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "frame/DevRecords.h"
#include "tests/schemes/bbt/Bbt0Oracle.h"
#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

using bbt0test::AllAre;
using bbt0test::Bytes;
using bbt0test::Decode;
using bbt0test::Partitions;

const Partitions kParts = {{0, 29, 27}, {30, 59, 28}, {60, 63, 2}};

class TableJob : public JobTest {
 protected:
  void UseScheme(u32 id, const Partitions& parts) {
    Set("Bad block handling type", id);
    for (const auto& s : bbt0test::PartitionSettings(parts)) Set(s.first, s.second);
  }
  size_t Index(const std::string& line) {
    const std::vector<std::string>& log = EventLog();
    return (size_t)(std::find(log.begin(), log.end(), line) - log.begin());
  }
  bool Logged(const std::string& line) { return Index(line) < EventLog().size(); }
  // The image's pages of logical block l, with page 0 as given.
  std::map<u32, std::vector<u8>> TableBlock(u32 l, const std::vector<u8>& page0) {
    std::map<u32, std::vector<u8>> pages;
    pages[0] = page0;
    for (u32 p = 1; p < Pages(); ++p) pages[p] = ImagePage(l, p);
    return pages;
  }
  std::set<u32> Factory(int dut) {
    const std::vector<u32> b = MarkedBlocks(dut);
    return std::set<u32>(b.begin(), b.end());
  }
};

// ---- Xilinx on the small description ----

class XilinxJob : public TableJob {
 protected:
  void SetUp() override {
    TableJob::SetUp();
    UseScheme(0x121, kParts);
    UseSmallJobDevice();
    UseMarkedPreset();
  }
  // Physical block of the main table, and of the mirror (none: 0).
  static u32 MainBlock(int d) { return d == 3 ? 62 : 63; }
  static u32 MirrorBlock(int d) { return d == 3 ? 0 : 62; }
  // Partition 1 skip-mapped past the socket's bad blocks, partition 2 in place,
  // nothing else below the table blocks.
  Layout SkipLayout(int d) {
    Layout l;
    const std::set<u32> bad = Factory(d);
    u32 phys = 0;
    for (u32 img = 0; img < 27; ++img, ++phys) {
      while (bad.count(phys)) l[phys++] = Nothing();
      l[phys] = Img(img);
    }
    for (++phys; phys < 30; ++phys) l[phys] = Nothing();
    for (u32 b = 30; b < 58; ++b) l[b] = Img(b);
    for (u32 b = 58; b < 62; ++b) l[b] = Nothing();
    return l;
  }
};

TEST_F(XilinxJob, WritesEachSocketsTablesAboveItsSkipLayout) {
  MakeImage();
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify(64);

  // The event lines of the set-up and the scan.
  EXPECT_TRUE(Logged("Bad blocking scheme = Generic MPF NFC BBT ECC"));
  size_t banners = 0;
  for (const std::string& l : EventLog()) banners += l.rfind("BBMgr_GMPF_Xilinx_ECC_BBT was built on ", 0) == 0;
  EXPECT_EQ(banners, 1u);
  EXPECT_TRUE(Logged("Mapped socket: 1  BB/PP-table blocks to: 62 "));
  const size_t listing = Index("  1 0    0   29   27    1");
  ASSERT_LT(listing, EventLog().size());
  EXPECT_EQ(EventLog()[listing - 1], "Skt P StartB EndB Size BB");
  EXPECT_EQ(EventLog()[listing + 1], "  1 1   30   59   28    0");
  EXPECT_EQ(EventLog()[listing + 2], "  1 2   60   63    2    1");
  for (const char* l : {"SKT:1, Blocks mapped 1 --> 2", "SKT:1, Blocks mapped 63 --> 62", "SKT:2, Blocks mapped 5 --> 6",
                        "SKT:2, Blocks mapped 17 --> 19", "SKT:3, Blocks mapped 3 --> 4"})
    EXPECT_TRUE(Logged(l)) << l;
  const size_t left_out = Index("BB-table partition block 62 left out on DUT1");
  EXPECT_GT(left_out, Index("SKT:3, Blocks mapped 3 --> 4")) << "after the listings";
  EXPECT_LT(left_out, EventLog().size());

  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    // Data at the skip positions, the tables on top, image pages 1..7 in the
    // table blocks; DUT4's block 63 is never programmed.
    const std::vector<u8> main = DevicePage(d, MainBlock(d), 0);
    Layout l = SkipLayout(d);
    l[MainBlock(d)] = Pages(TableBlock(63, main));
    if (MirrorBlock(d) != 0) l[MirrorBlock(d)] = Pages(TableBlock(62, DevicePage(d, MirrorBlock(d), 0)));
    if (d == 3) l[63] = Nothing();
    EXPECT_TRUE(HoldsLayout(d, l));

    // Each table page, read from the format alone.
    std::vector<std::vector<u8>> tables = {main};
    if (MirrorBlock(d) != 0) tables.push_back(DevicePage(d, MirrorBlock(d), 0));
    for (size_t t = 0; t < tables.size(); ++t) {
      const std::vector<u8>& page = tables[t];
      EXPECT_EQ(Decode(page, 0, 2048), Factory(d)) << "table " << t;
      EXPECT_TRUE(AllAre(page, 2048, 2056, 0xFF));
      std::vector<u8> marker = t == 0 ? bbt0test::kMainSig : bbt0test::kMirrorSig;
      marker.insert(marker.end(), {0x01, 0xFF, 0xFF});
      EXPECT_EQ(Bytes(page, 2056, 7), marker) << "table " << t;
      EXPECT_TRUE(AllAre(page, 2063, 2100, 0xFF));
      for (u32 k = 0; k < 4; ++k) {
        const std::vector<u8> code = d == 1 && k == 0 ? std::vector<u8>{0xFE, 0xEF, 0xFF} : std::vector<u8>{0xFF, 0xFF, 0xFF};
        EXPECT_EQ(Bytes(page, 2100 + 3 * k, 3), code) << "table " << t << " unit " << k;
      }
      if (t == 1) {
        EXPECT_EQ(Bytes(page, 0, 2056), Bytes(tables[0], 0, 2056)) << "the mirror's bitmap";
      }
    }
    // The bitmap bytes themselves.
    std::vector<u8> bitmap(2048, 0xFF);
    if (d == 1) bitmap[0] = 0x3F;
    if (d == 2) bitmap[1] = bitmap[4] = 0xF3;
    if (d == 3) {
      bitmap[0] = 0xF3;
      bitmap[15] = 0x3F;
    }
    EXPECT_EQ(Bytes(main, 0, 2048), bitmap);

    // Round trip: every data block, and page 0 of logical 63 and 62 reads the
    // socket's main page and mirror (on DUT4 both read its main page).
    const std::vector<u8> mirror = MirrorBlock(d) != 0 ? DevicePage(d, MirrorBlock(d), 0) : main;
    auto want = [&](u32 lb, u32 p) {
      if (p == 0 && lb == 63) return main;
      if (p == 0 && lb == 62) return mirror;
      // DUT4's logical 62 reads block 62, the main table block.
      return ImagePage(d == 3 && lb == 62 ? 63 : lb, p);
    };
    EXPECT_TRUE(ReadsBack(d, 0, 27, want));
    EXPECT_TRUE(ReadsBack(d, 30, 28, want));
    EXPECT_TRUE(ReadsBack(d, 62, 2, want));
  }
}

TEST_F(XilinxJob, PostsTheTablePageLines) {
  MakeImage();
  PoweredJob();
  EraseProgramVerify(64);
  const std::vector<std::string>& log = EventLog();
  const size_t first = Index("PageDataGet Blk:63 P:0 S:2112 BBT-enabled? 0");
  ASSERT_LT(first, log.size());
  std::vector<std::string> ecc;
  size_t i = first + 1;
  for (; i < log.size() && log[i].rfind("Added BB-TABLE", 0) != 0; ++i)
    if (log[i].rfind("ecc-tbl0Check ", 0) == 0) ecc.push_back(log[i]);
  ASSERT_LT(i, log.size());
  EXPECT_EQ(log[i], "Added BB-TABLE in image.bin 63 0 ff ff");
  ASSERT_EQ(ecc.size(), 16u) << "four per socket";
  EXPECT_EQ(ecc[0], "ecc-tbl0Check FF FF FF FF   FF FF FF");
  EXPECT_EQ(ecc[4], "ecc-tbl0Check 3F FF FF FF   FE EF FF") << "DUT2's first";
  EXPECT_TRUE(Logged("PageDataGet Blk:62 P:0 S:2112 BBT-enabled? 0"));
}

// "BBT Enabled" 1: no table anywhere, and the last partition is skip-mapped
// like the others.
TEST_F(XilinxJob, TablesOffSkipMapTheLastPartition) {
  Set("BBT Enabled", 1);
  MakeImage();
  PoweredJob();
  EraseProgramVerify(64);
  for (int d = 0; d < 4; ++d) {
    Layout l = SkipLayout(d);
    l[60] = Img(60);
    l[61] = Img(61);
    l[62] = Nothing();
    l[63] = Nothing();
    EXPECT_TRUE(HoldsLayout(d, l)) << "DUT " << d + 1;
    for (u32 b = 0; b < 64; ++b)
      ASSERT_NE(Bytes(DevicePage(d, b, 0), 2056, 4), bbt0test::kMainSig) << "DUT " << d + 1 << " block " << b;
  }
}

// DUT3 with four bad blocks in partition 1 (three spares) is failed at power
// up; the other three sockets program and verify.
TEST_F(XilinxJob, SocketShortOfBlocksFailsAlone) {
  MarkFully(2, 20);
  MarkFully(2, 21);
  MakeImage();
  PoweredJob();
  EXPECT_TRUE(Logged("Not enough blocks in partition 0 on DUT2 \n"));
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{6, 0x04, 0, 1}}));
  EraseProgramVerify(64);
  EXPECT_EQ(FailedMask(), 0x04);
  for (u32 b = 0; b < 64; ++b) ASSERT_TRUE(Untouched(2, b)) << b;
  for (int d : {0, 1, 3}) EXPECT_TRUE(Holds(d, 40, 40)) << "DUT " << d + 1;
}

// DUT1 already holds a Xilinx table in block 63 that lists block 10. The
// scheme never reads it: with detection 2 the factory marks decide and
// block 10 is programmed; with 1 the scan fails every socket.
TEST_F(XilinxJob, FactoryMarksDecideOverAnOldTable) {
  for (u32 detection : {2u, 1u}) {
    SCOPED_TRACE("bad block detection " + std::to_string(detection));
    Set("bad block detection", detection);
    MakeImage();
    StartJob();
    std::vector<u8> old(2112, 0xFF);
    old[2] = 0xF3;  // block 10
    const std::vector<u8> marker = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF};
    std::copy(marker.begin(), marker.end(), old.begin() + 2056);
    prog().Device(0)->Poke(Row(63, 0), 0, old);
    sim::OpResult r = PowerUp();
    if (detection == 2) {
      ASSERT_TRUE(r.ok()) << r.Describe();
      EXPECT_TRUE(Logged("Use BBMARK_DEFAULT BB mark style As error met\n"));
      EXPECT_TRUE(FailReports().empty());
      EXPECT_TRUE(Listed(0).empty());
      EraseProgramVerify(64);
      EXPECT_TRUE(Holds(0, 10, 10));
    } else {
      EXPECT_TRUE(Logged("BB mark style As error met\n"));
      ASSERT_FALSE(FailReports().empty());
      u8 failed = 0;
      for (const FailReport& f : FailReports()) {
        EXPECT_EQ(f.op, 7u);
        failed |= f.mask;
      }
      EXPECT_EQ(failed, 0x0F);
    }
    Stop();
  }
}

// ---- MPC8313 on a small-page device ----

class Mpc8313Job : public TableJob {
 protected:
  void SetUp() override {
    TableJob::SetUp();
    UseScheme(0x123, {{0, 63, 60}, {64, 251, 180}, {252, 255, 2}});
    UseSmallPageDevice();
    UseMarkedPreset();
  }
  // 256 blocks of 32 pages of 512 + 16 bytes, at most 4 bad blocks, with
  // the small-page command set.
  void UseSmallPageDevice() {
    rec.params.ale_style = 0;  // one column and two row cycles
    UseGeometry(bbmtest::Geometry::With(256, 32, 512, 16, 8, 4));
    rec.parms.bus_flags &= ~(BUSF_LARGE_PAGE | BUSF_LARGE_PAGE_X);
  }
};

TEST_F(Mpc8313Job, WritesSmallPageTables) {
  MakeImage();
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify(256);
  // One code line per table page built: four main pages, and three mirrors
  // (DUT4 has none), in program and in verify.
  size_t ecc_lines = 0, mains = 0, mirrors = 0;
  for (const std::string& l : EventLog()) {
    ecc_lines += l.rfind("ecc-tbl0Check ", 0) == 0;
    mains += l == "PageDataGet Blk:255 P:0 S:528 BBT-enabled? 0";
    mirrors += l == "PageDataGet Blk:254 P:0 S:528 BBT-enabled? 0";
  }
  EXPECT_EQ(mains, 2u);
  EXPECT_EQ(mirrors, 2u);
  EXPECT_EQ(ecc_lines, 4 * mains + 3 * mirrors);
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    const u32 main_blk = d == 3 ? 254 : 255;
    std::vector<std::vector<u8>> tables = {DevicePage(d, main_blk, 0)};
    if (d != 3) tables.push_back(DevicePage(d, 254, 0));
    if (d == 3) {
      EXPECT_TRUE(Untouched(3, 255));
    }
    for (size_t t = 0; t < tables.size(); ++t) {
      const std::vector<u8>& page = tables[t];
      std::vector<u8> bitmap(64, 0xFF);
      if (d == 1) bitmap[0] = 0x3F;
      if (d == 2) bitmap[1] = bitmap[4] = 0xF3;
      if (d == 3) {
        bitmap[0] = 0xF3;
        bitmap[63] = 0x3F;
      }
      EXPECT_EQ(Bytes(page, 0, 64), bitmap) << "table " << t;
      EXPECT_EQ(Decode(page, 0, 512), Factory(d));
      EXPECT_TRUE(AllAre(page, 64, 518, 0xFF));
      EXPECT_EQ(Bytes(page, 518, 3), d == 1 ? (std::vector<u8>{0xFF, 0xFF, 0xF3}) : (std::vector<u8>{0xFF, 0xFF, 0xFF}));
      EXPECT_TRUE(AllAre(page, 521, 523, 0xFF));
      std::vector<u8> marker = t == 0 ? bbt0test::kMainSig : bbt0test::kMirrorSig;
      marker.push_back(0x01);
      EXPECT_EQ(Bytes(page, 523, 5), marker);
    }
    const std::vector<u8> main = tables[0], mirror = tables.back();
    auto want = [&](u32 lb, u32 p) {
      if (p == 0 && lb == 255) return main;
      if (p == 0 && lb == 254) return mirror;
      return ImagePage(d == 3 && lb == 254 ? 255 : lb, p);
    };
    EXPECT_TRUE(ReadsBack(d, 0, 60, want));
    EXPECT_TRUE(ReadsBack(d, 64, 180, want));
    EXPECT_TRUE(ReadsBack(d, 254, 2, want));
  }
}

}  // namespace
}  // namespace enginetest
