// Whole jobs of the QMP schemes that write their own pages into image block
// 0 or move the blocks into a target's view: "Skip ECC BL" (each socket's
// boot page), "BroadCom XOR Remapping" (the partitions in the reversed 4 MiB
// regions) and "Skip MPF BTSS" (list and status pages). Four sockets with the
// fully marked preset: DUT1 none, DUT2 block 3, DUT3 blocks 5 and 17, DUT4
// block 1 and the last block.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/partition/BootPagesOracle.h"

namespace enginetest {
namespace {

constexpr u32 kNone = 0xFFFFFFFFu;

struct Part {
  u32 start, end, length;
};

class QmpBootPagesJob : public JobTest {
 protected:
  void Partitions(const std::vector<Part>& parts, bool attributes = false) {
    for (u32 n = 1; n <= 16; ++n) {
      const Part p = n <= parts.size() ? parts[n - 1] : Part{kNone, kNone, 0};
      const std::string base = "QMP Partition " + std::to_string(n) + " ";
      Set(base + "Start", p.start);
      Set(base + "End", p.end);
      Set(base + "Length", p.length);
      if (attributes) Set(base + "Attribute", 0);
    }
  }
  std::set<u32> Bad(int dut) {
    const std::vector<u32> v = MarkedBlocks(dut);
    return std::set<u32>(v.begin(), v.end());
  }
  // The small job: three partitions, the preset, the pattern image.
  void SmallJob(u32 id, bool attributes = false) {
    UseSmallJobDevice();
    Set("Bad block handling type", id);
    Partitions(kParts, attributes);
    UseMarkedPreset();
    MakeImage();
  }
  // The QMP layout of kParts on dut: the data on the good blocks of each
  // range, the rest of each range never programmed.
  Layout QmpLayout(int dut) {
    const std::set<u32> bad = Bad(dut);
    Layout l;
    for (u32 b = 0; b < Blocks(); ++b)
      if (!bad.count(b)) l[b] = Nothing();
    const std::map<u32, u32> walk = bootoracle::SkipWalk({{0, 19}, {20, 39}, {40, 63}}, bad);
    for (const Part& part : kParts)
      for (u32 lb = part.start; lb < part.start + part.length; ++lb) l[walk.at(lb)] = Img(lb);
    return l;
  }
  // Block 0 with the given pages, the image's on the others.
  Content Block0(const std::map<u32, std::vector<u8>>& own) {
    std::map<u32, std::vector<u8>> pages;
    for (u32 p = 0; p < Pages(); ++p) pages[p] = own.count(p) ? own.at(p) : ImagePage(0, p);
    return Pages(pages);
  }

  const std::vector<Part> kParts = {{0, 19, 18}, {20, 39, 18}, {40, 63, 20}};
};

TEST_F(QmpBootPagesJob, SkipEccBlWritesEachSocketsBootPage) {
  SmallJob(0x105);
  Set("Check BB Marker In DataFile", 0);
  PoweredJob();
  EraseProgramVerify(64);
  EXPECT_TRUE(FailReports().empty());
  const std::vector<std::vector<u8>> heads = {
      {1, 2, 3, 4, 5}, {1, 2, 4, 5, 6}, {1, 2, 3, 4, 6}, {2, 3, 4, 5, 6}};
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    const std::vector<u8> record =
        bootoracle::Record(bootoracle::SkipWalk({{0, 19}, {20, 39}, {40, 63}}, Bad(d)));
    EXPECT_EQ(std::vector<u8>(record.begin(), record.begin() + 5), heads[d]);
    const std::vector<u8> boot = bootoracle::BootPage(ImagePage(0, 0), 2048, record);
    EXPECT_EQ(DevicePage(d, 0, 0), boot);
    Layout l = QmpLayout(d);
    l[0] = Block0({{0, boot}});
    EXPECT_TRUE(HoldsLayout(d, l));
    EXPECT_TRUE(ReadsBack(d, 0, 18, [&](u32 lb, u32 p) {
      return lb == 0 && p == 0 ? boot : ImagePage(lb, p);
    }));
  }
}

// Spare byte 0 of the boot page is ecc2 of unit 0, where this device keeps
// its factory mark: the engine's check of the image's marks stops the job.
TEST_F(QmpBootPagesJob, SkipEccBlStopsOnTheImageMarkCheck) {
  SmallJob(0x105);
  PoweredJob();
  ASSERT_TRUE(Erase().ok());
  EXPECT_EQ(ErrorOf(Program(0, 64)).rfind("553 m_DataWidth = 8", 0), 0u);
}

TEST_F(QmpBootPagesJob, BroadcomXorPutsThePartitionsInTheReversedRegions) {
  Set("Bad block handling type", 0x56);
  Partitions({{0, 31, 30}, {32, 63, 30}});
  UseMarkedPreset();
  MarkFully(1, 1000);
  MarkFully(2, 960);
  MakeImage(64);
  StartJob();
  for (u32 b = 0; b < 64; ++b)
    EXPECT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), b < 30 || (b >= 32 && b < 62)) << b;
  ASSERT_TRUE(PowerUp().ok());
  EraseProgramVerify(64);
  EXPECT_TRUE(FailReports().empty());
  // Image block -> device block on each DUT: view block v is device v ^ 0x3E0.
  auto runs = [](int d) {
    std::map<u32, u32> m;
    for (u32 j = 0; j < 30; ++j) {
      m[j] = 992 + j;
      m[32 + j] = 960 + j;
    }
    if (d == 1)
      for (u32 j = 8; j < 30; ++j) m[j] = 993 + j;  // device 1000 is view 8
    if (d == 2)
      for (u32 j = 0; j < 30; ++j) m[32 + j] = 961 + j;  // device 960 is view 32
    return m;
  };
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    std::set<u32> bad = Bad(d);
    if (d == 1) bad.insert(1000);
    if (d == 2) bad.insert(960);
    Layout l;
    for (u32 b = 0; b < Blocks(); ++b)
      if (!bad.count(b)) l[b] = Nothing();
    for (const auto& e : runs(d)) {
      // Verify compared every page; the layout checks the first and the last.
      l[e.second] = Pages({{0, ImagePage(e.first, 0)}, {Pages() - 1, ImagePage(e.first, Pages() - 1)}});
    }
    EXPECT_TRUE(HoldsLayout(d, l));
    for (u32 b : bad) EXPECT_TRUE(KeepsFullMark(d, b)) << b;
    EXPECT_TRUE(ReadsBack(d, 6, 4, [&](u32 lb, u32 p) { return ImagePage(lb, p); }));
    EXPECT_TRUE(ReadsBack(d, 58, 4, [&](u32 lb, u32 p) { return ImagePage(lb, p); }));
  }
}

TEST_F(QmpBootPagesJob, BtssWritesTheListAndStatusPagesIntoBlock0) {
  SmallJob(0xED, true);
  PoweredJob();
  EraseProgramVerify(64);
  EXPECT_TRUE(FailReports().empty());
  const std::vector<std::vector<u8>> after_signature = {
      {0x00, 0x00, 0x34, 0xF7},
      {0x00, 0x01, 0x00, 0x03, 0xAA, 0x32},
      {0x00, 0x02, 0x00, 0x05, 0x00, 0x11, 0x69, 0x2F},
      {0x00, 0x02, 0x00, 0x01, 0x00, 0x3F, 0xDE, 0xAF}};
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    const std::vector<u32> marked = MarkedBlocks(d);
    const std::vector<u8> list = bootoracle::ListPage(marked);
    const std::vector<u8> status = bootoracle::StatusPage((u32)marked.size());
    const std::vector<u8> got = DevicePage(d, 0, 0);
    const size_t n = after_signature[d].size();
    EXPECT_EQ(std::vector<u8>(got.begin() + 4, got.begin() + 4 + n), after_signature[d]);
    EXPECT_TRUE(std::all_of(got.begin() + 4 + n, got.begin() + 2048, [](u8 v) { return v == 0xFF; }));
    Layout l = QmpLayout(d);
    l[0] = Block0({{0, list}, {1, list}, {2, list}, {3, status}});
    EXPECT_TRUE(HoldsLayout(d, l));
    EXPECT_TRUE(ReadsBack(d, 0, 2, [&](u32 lb, u32 p) {
      if (lb == 0 && p < 3) return list;
      if (lb == 0 && p == 3) return status;
      return ImagePage(lb, p);
    }));
  }
}

}  // namespace
}  // namespace enginetest
