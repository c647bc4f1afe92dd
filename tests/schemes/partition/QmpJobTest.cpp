// Whole QMP jobs on four sockets: each partition's data inside its own range
// on every socket past that socket's bad blocks, the blocks without data
// left alone, the read-back round trip, a socket short of good blocks, no
// socket left, the alias ids, the MSM6100 scheme next to Skip, this build's
// full device and refused host memory.
//
// The small device: 64 blocks of 8 pages of 2048 + 64 bytes, at most 4 bad
// blocks, the fully marked preset (DUT1 none, DUT2 block 3, DUT3 blocks 5
// and 17, DUT4 blocks 1 and 63).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "sim/Rtos.h"
#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

constexpr u32 kQmp = 0x1A;
constexpr u32 kNone = 0xFFFFFFFFu;

struct Part {
  u32 start, end, length;
};

// Image blocks [img, img + count) at physical blocks [phys, phys + count).
struct Span {
  u32 img, phys, count;
};

class QmpJob : public JobTest {
 protected:
  void Partitions(const std::vector<Part>& parts) {
    for (u32 n = 1; n <= 16; ++n) {
      Part p = n <= parts.size() ? parts[n - 1] : Part{kNone, kNone, 0};
      for (const char* family : {"QMP", "MMP", "IMP"}) {
        const std::string base = std::string(family) + " Partition " + std::to_string(n) + " ";
        Set(base + "Start", p.start);
        Set(base + "End", p.end);
        Set(base + "Length", p.length);
      }
    }
  }
  // The job of the small device: three partitions, the preset, and DUT3's
  // extra bad block 25.
  void SmallJob(u32 id = kQmp) {
    UseSmallJobDevice();
    Set("Bad block handling type", id);
    Partitions({{0, 19, 18}, {20, 39, 18}, {40, 63, 20}});
    UseMarkedPreset();
    MarkFully(2, 25);
    MakeImage();
  }
  static std::vector<Span> Runs(int dut) {
    switch (dut) {
      case 0:
        return {{0, 0, 18}, {20, 20, 18}, {40, 40, 20}};
      case 1:
        return {{0, 0, 3}, {3, 4, 15}, {20, 20, 18}, {40, 40, 20}};
      case 2:
        return {{0, 0, 5}, {5, 6, 11}, {16, 18, 2}, {20, 20, 5}, {25, 26, 13}, {40, 40, 20}};
      default:
        return {{0, 0, 1}, {1, 2, 17}, {20, 20, 18}, {40, 40, 20}};
    }
  }
  // Every block of the device: the runs' image blocks, nothing on the
  // others, the socket's bad blocks left out (checked for their marks).
  Layout LayoutOf(const std::vector<Span>& runs, const std::set<u32>& bad) {
    Layout l;
    for (u32 b = 0; b < Blocks(); ++b)
      if (!bad.count(b)) l[b] = Nothing();
    for (const Span& r : runs)
      for (u32 k = 0; k < r.count; ++k) l[r.phys + k] = Img(r.img + k);
    return l;
  }
  std::set<u32> Bad(int dut) {
    std::vector<u32> v = MarkedBlocks(dut);
    if (dut == 2) v.push_back(25);
    return std::set<u32>(v.begin(), v.end());
  }
  // Every page of every device, main and spare.
  std::vector<std::vector<u8>> Devices() {
    std::vector<std::vector<u8>> all;
    for (int d = 0; d < 4; ++d) {
      std::vector<u8> dev;
      for (u32 b = 0; b < Blocks(); ++b)
        for (u32 p = 0; p < Pages(); ++p) {
          const std::vector<u8> page = DevicePage(d, b, p);
          dev.insert(dev.end(), page.begin(), page.end());
        }
      all.push_back(std::move(dev));
    }
    return all;
  }
  // Each partition's data on the socket's good blocks of its range, in
  // order; the rest of the range never programmed (bad blocks left out).
  // With a data offset of d blocks the image blocks are Start + d on.
  static Layout PartitionLayout(const std::vector<Part>& parts, const std::set<u32>& bad,
                                u32 d = 0) {
    Layout l;
    for (const Part& part : parts) {
      u32 phys = part.start;
      for (u32 lb = part.start + d; lb < part.start + d + part.length; ++lb, ++phys) {
        while (bad.count(phys)) ++phys;
        l[phys] = Img(lb);
      }
      for (; phys <= part.end; ++phys)
        if (!bad.count(phys)) l[phys] = Nothing();
    }
    return l;
  }
  // The counted table: N partitions numbered from 0, a data offset of
  // d_blocks blocks (16896 bus words each on the small device).
  void Counted(const std::vector<Part>& parts, u32 d_blocks) {
    Set("QMP Max Partitions", (u32)parts.size());
    Set("QMP Data Offset", d_blocks * 8 * (2048 + 64));
    for (u32 i = 0; i < parts.size(); ++i) {
      const std::string base = "QMP Partition " + std::to_string(i) + " ";
      Set(base + "Start", parts[i].start);
      Set(base + "End", parts[i].end);
      Set(base + "Length", parts[i].length);
    }
  }
  static bool ErasedPage(const std::vector<u8>& page) {
    return std::all_of(page.begin(), page.end(), [](u8 v) { return v == 0xFF; });
  }
};

TEST_F(QmpJob, EachPartitionsDataStaysInItsRangeOnEverySocket) {
  SmallJob();
  StartJob();
  for (u32 b = 0; b < 64; ++b) {
    const bool data = b <= 17 || (b >= 20 && b <= 37) || (b >= 40 && b <= 59);
    EXPECT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), data) << "block " << b;
  }
  ASSERT_TRUE(PowerUp().ok());
  EraseProgramVerify(64);
  EXPECT_TRUE(FailReports().empty());

  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    const std::set<u32> bad = Bad(d);
    const Layout l = LayoutOf(Runs(d), bad);
    EXPECT_TRUE(HoldsLayout(d, l));
    for (const auto& e : l) {
      if (e.second.kind != Content::UNTOUCHED) continue;
      for (u32 p = 0; p < Pages(); ++p)
        EXPECT_TRUE(ErasedPage(DevicePage(d, e.first, p))) << "block " << e.first << " page " << p;
    }
    for (u32 b : bad) EXPECT_TRUE(KeepsFullMark(d, b));
    // The image comes back from each socket on every data block.
    for (const Span& r : std::vector<Span>{{0, 0, 18}, {20, 20, 18}, {40, 40, 20}})
      EXPECT_TRUE(ReadsBack(d, r.img, r.count, [&](u32 lb, u32 p) { return ImagePage(lb, p); }));
  }
}

TEST_F(QmpJob, ASocketShortOfGoodBlocksFailsAloneAndGetsNoData) {
  SmallJob();
  MarkFully(2, 19);  // DUT3: 5, 17 and 19 in partition 1, which has 2 spares
  PoweredJob();
  EXPECT_EQ(Logged("Not enough blocks in partition 0 on SKT 2 \n"), 1u);
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{6, 0x04, 0, 1}}));
  EraseProgramVerify(64);
  EXPECT_EQ(FailedMask(), 0x04);
  for (u32 b = 0; b < 64; ++b) EXPECT_TRUE(Untouched(2, b));
  for (int d : {0, 1, 3}) EXPECT_TRUE(HoldsLayout(d, LayoutOf(Runs(d), Bad(d))));
}

TEST_F(QmpJob, NoSocketLeftEndsThePowerUpWithTheBaseError) {
  UseSmallJobDevice();
  Set("Bad block handling type", kQmp);
  Partitions({{0, 5, 6}});  // no spare block: DUT2-DUT4 each have a bad block in it
  UseMarkedPreset();
  cfg.host.job_sockets = 0xE;
  MakeImage(8);
  StartJob();
  sim::OpResult r = PowerUp();
  EXPECT_EQ(ErrorOf(r), "553 unexpected number or position of bad blocks see eventlog");
  std::vector<std::string> lines;
  for (const std::string& l : EventLog())
    if (l.rfind("Not enough", 0) == 0) lines.push_back(l);
  EXPECT_EQ(lines, (std::vector<std::string>{"Not enough blocks in partition 0 on SKT 3 \n",
                                             "Not enough blocks in partition 0 on SKT 2 \n",
                                             "Not enough blocks in partition 0 on SKT 1 \n"}));
}

// The aliases and the renamed copies (each on its own setting names) leave
// the devices of 0x1A. Reading back goes through the body's translation
// that the first test reads back from every socket.
TEST_F(QmpJob, AliasesAndCopiesLeaveTheDevicesOfQmp) {
  const std::vector<std::pair<u32, const char*>> ids = {
      {kQmp, "Qualcomm Multiple Partition style"},
      {0x100, "Harman Multiple Partition V3 Qoros"},
      {0xA7, "Harman Multiple Partition V2.1"},
      {0x124, "Harman Multiple Partition v4"},
      {0x126, "Harman Multiple Partition v4.1"},
      {0x128, "MP with MX6 BCH ECC"},
      {0xD9, "Qualcomm Multiple Partition style"},
      {0x69, "Marvell File System"},
      {0x11B, "Marvell Multiple Partition style"},
      {0x88, "Infinion Multiple Partitions style"},
      {0xBE, "Harman Multiple Partition style"},
      {0x9A, "Humax Multiple Partition style"},
      {0xDD, "Harman Multiple Partition V2 style"},  // three partitions: no count read
      {0xE7, "QMP with BRCM ECC"},
  };
  std::vector<std::vector<u8>> reference;
  for (const auto& id : ids) {
    SCOPED_TRACE(id.second);
    SmallJob(id.first);
    PoweredJob();
    EXPECT_EQ(Logged(std::string("Bad blocking scheme = ") + id.second), 1u);
    EraseProgramVerify(64);
    if (reference.empty()) {
      reference = Devices();
    } else {
      EXPECT_TRUE(Devices() == reference);
    }
    Stop();
  }
}

TEST_F(QmpJob, Msm6100LaysTheImageOutAsSkip) {
  std::vector<std::vector<u8>> skip;
  for (u32 id : {0x1u, 0x6u}) {
    SCOPED_TRACE(id);
    UseSmallJobDevice();
    Set("Bad block handling type", id);
    PresetJob(60);
    if (id == 0x1) {
      skip = Devices();
      Stop();
      continue;
    }
    EXPECT_TRUE(Devices() == skip);
    sim::ClearDebugLines();
    Stop();
    const int qualcomm = DebugIndex("BBMgr_Qualcomm: dtor\n");
    const int skip_dtor = DebugIndex("BBMgr_Skip: dtor\n");
    const int base = DebugIndex("BadBlockMgr: dtor\n");
    EXPECT_GE(qualcomm, 0);
    EXPECT_GT(skip_dtor, qualcomm);
    EXPECT_GT(base, skip_dtor);
  }
}

TEST_F(QmpJob, FullDeviceKeepsBothPartitionsInPlace) {
  Set("Bad block handling type", kQmp);
  Partitions({{0, 99, 90}, {100, 1023, 900}});
  UseMarkedPreset();
  MakeImage();
  StartJob();
  for (u32 b = 0; b < 1024; ++b)
    ASSERT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), b < 90 || (b >= 100 && b < 1000)) << b;
  ASSERT_TRUE(PowerUp().ok());
  EraseProgramVerify(1024);
  EXPECT_TRUE(FailReports().empty());
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    const std::vector<u32> marked = MarkedBlocks(d);
    // Skip positions inside each partition. Verify has compared every page;
    // the layout checks the first and last page of each block.
    Layout l = PartitionLayout({{0, 99, 90}, {100, 1023, 900}},
                               std::set<u32>(marked.begin(), marked.end()));
    for (auto& e : l) {
      if (e.second.kind != Content::IMAGE) continue;
      const u32 lb = e.second.img_block;
      e.second = Pages({{0, ImagePage(lb, 0)}, {Pages() - 1, ImagePage(lb, Pages() - 1)}});
    }
    EXPECT_TRUE(HoldsLayout(d, l));
    // Reading is the slow part of the bench: the round trip covers the
    // blocks every preset bad block shifts and the top of partition 2 (the
    // small-device job reads every data block back).
    EXPECT_TRUE(ReadsBack(d, 0, 20, [&](u32 lb, u32 p) { return ImagePage(lb, p); }));
    EXPECT_TRUE(ReadsBack(d, 990, 10, [&](u32 lb, u32 p) { return ImagePage(lb, p); }));
  }
}

// Harman V2 with six partitions: partition 5's count of 10 pages leaves
// pages 3..7 of its last data block (45) unprogrammed on every socket;
// partition 6's count covers its data.
TEST_F(QmpJob, HarmanV2LeavesThePagesPastTheCountErased) {
  UseSmallJobDevice();
  Set("Bad block handling type", 0xDD);
  const std::vector<Part> parts = {{0, 9, 8},    {10, 19, 8}, {20, 29, 8},
                                   {30, 43, 12}, {44, 47, 2}, {48, 63, 14}};
  Partitions(parts);
  Set("QMP Partition 5 validpagecnt", 10);
  Set("QMP Partition 6 validpagecnt", 112);
  UseMarkedPreset();
  MakeImage();
  PoweredJob();
  EraseProgramVerify(64);
  EXPECT_TRUE(FailReports().empty());
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    const std::vector<u32> marked = MarkedBlocks(d);
    Layout l = PartitionLayout(parts, std::set<u32>(marked.begin(), marked.end()));
    ASSERT_EQ(l[45].img_block, 45u);
    l[45] = Pages({{0, ImagePage(45, 0)}, {1, ImagePage(45, 1)}, {2, ImagePage(45, 2)}});
    EXPECT_TRUE(HoldsLayout(d, l));
    for (u32 p = 3; p < Pages(); ++p) {
      EXPECT_FALSE(Programmed(d, 45, p)) << "page " << p;
      EXPECT_TRUE(ErasedPage(DevicePage(d, 45, p))) << "page " << p;
    }
  }
}

// "QMP with Special BB Mark" with the page-check scan: marks at main byte 0
// of page 1 only make blocks bad; a spare-only mark does not.
TEST_F(QmpJob, SpecialMarkFindsTheMainAreaMarks) {
  UseSmallJobDevice();
  Set("Bad block handling type", 0xDB);
  Set("bad block detection", 1);
  const std::vector<Part> parts = {{0, 19, 18}, {20, 39, 18}, {40, 63, 20}};
  Partitions(parts);
  for (sim::SocketConfig& sc : cfg.sockets) sc.factory_bad.clear();
  Mark(3, 10);  // spare byte 0 of page 0 only
  ClearMarksOnErase(3);
  MakeImage();
  StartJob();
  prog().Device(1)->Poke(Row(3, 1), 0, {0x00});
  prog().Device(2)->Poke(Row(5, 1), 0, {0x00});
  prog().Device(2)->Poke(Row(17, 1), 0, {0x00});
  ASSERT_TRUE(PowerUp().ok());
  EXPECT_EQ(Listed(1), (std::vector<u32>{3}));
  EXPECT_EQ(Listed(2), (std::vector<u32>{5, 17}));
  EXPECT_TRUE(Listed(3).empty());
  EraseProgramVerify(64);
  EXPECT_TRUE(FailReports().empty());
  const std::vector<std::set<u32>> bad = {{}, {3}, {5, 17}, {}};
  for (int d = 0; d < 4; ++d)
    EXPECT_TRUE(HoldsLayout(d, PartitionLayout(parts, bad[d]))) << "DUT " << d + 1;
}

// ---- the counted (v2.1) tables ----

TEST_F(QmpJob, CountedTableLeavesTheDevicesOfQmp) {
  SmallJob();
  PoweredJob();
  EraseProgramVerify(64);
  const std::vector<std::vector<u8>> qmp = Devices();
  Stop();
  for (const auto& id :
       std::vector<std::pair<u32, const char*>>{{0x73, "Qualcomm Multiple Partition v2.1"},
                                                {0x10A, "QMP v2.1 Enhance"},
                                                {0x125, "QMP with Partial OOB Region"}}) {
    SCOPED_TRACE(id.second);
    SmallJob(id.first);
    Counted({{0, 19, 18}, {20, 39, 18}, {40, 63, 20}}, 0);
    PoweredJob();
    EXPECT_EQ(Logged(std::string("Bad blocking scheme = ") + id.second), 1u);
    EraseProgramVerify(64);
    EXPECT_TRUE(Devices() == qmp);
    Stop();
  }
}

// A data offset of one block: image blocks Start + 1 on go onto each
// socket's good blocks counted from Start.
TEST_F(QmpJob, CountedTableWithADataOffset) {
  SmallJob(0x73);
  const std::vector<Part> parts = {{0, 29, 20}, {30, 59, 20}};
  Counted(parts, 1);
  StartJob();
  for (u32 b = 0; b < 64; ++b)
    EXPECT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b),
              (b >= 1 && b <= 20) || (b >= 31 && b <= 50))
        << b;
  ASSERT_TRUE(PowerUp().ok());
  EraseProgramVerify(64);
  EXPECT_TRUE(FailReports().empty());
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    const Layout l = PartitionLayout(parts, Bad(d), 1);
    EXPECT_TRUE(HoldsLayout(d, l));
    for (u32 b = 60; b < 64; ++b) EXPECT_TRUE(Bad(d).count(b) || Untouched(d, b)) << b;
    EXPECT_TRUE(ReadsBack(d, 1, 20, [&](u32 lb, u32 p) { return ImagePage(lb, p); }));
    EXPECT_TRUE(ReadsBack(d, 31, 20, [&](u32 lb, u32 p) { return ImagePage(lb, p); }));
  }
  // DUT3's image 17..20 sit at 18..21, past its bad block 17.
  const Layout dut3 = PartitionLayout(parts, Bad(2), 1);
  EXPECT_EQ(dut3.at(21).img_block, 20u);
  Stop();

  SmallJob(0x73);
  Counted({{0, 29, 20}, {30, 59, 20}, {60, 63, 4}}, 1);  // 60 + 1 + 4 > 64
  StartHost();
  ASSERT_TRUE(Run([&] {
                eng = Create();
                return eng ? 0 : 1;
              }).ok());
  view()->ProgApiPtrSet(&host());
  EXPECT_EQ(ErrorOf(Initialize()), "553 Partition length exceeds device size.");
}

TEST_F(QmpJob, NComputingRefusesABadBlockSeven) {
  SmallJob(0xB6);
  const std::vector<Part> parts = {{8, 15, 7}, {16, 47, 28}};
  Counted(parts, 0);
  MarkFully(1, 7);
  PoweredJob();
  EXPECT_EQ(Logged("Block#7 is bad on DUT3 \n"), 1u);
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{6, 0x02, 0, 1}}));
  EraseProgramVerify(64);
  for (u32 b = 0; b < 64; ++b) EXPECT_TRUE(Untouched(1, b)) << b;
  for (int d : {0, 2, 3}) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    EXPECT_TRUE(HoldsLayout(d, PartitionLayout(parts, Bad(d))));
  }
  EXPECT_EQ(PartitionLayout(parts, Bad(2)).at(45).img_block, 43u);
}

// The bad-block-limit table: data lengths Size - maximum give the devices
// of 0x1A's job; a socket over a maximum ends the power-up.
TEST_F(QmpJob, BadBlockLimitTableLeavesTheDevicesOfQmp) {
  SmallJob();
  PoweredJob();
  EraseProgramVerify(64);
  const std::vector<std::vector<u8>> qmp = Devices();
  Stop();
  const std::vector<Part> bbl = {{0, 19, 2}, {20, 39, 2}, {40, 63, 4}};  // {Start, End, maximum}
  auto set_bbl = [&] {
    for (u32 i = 0; i < bbl.size(); ++i) {
      const std::string base = "BBL Partition " + std::to_string(i + 1) + " ";
      Set(base + "Start", bbl[i].start);
      Set(base + "End", bbl[i].end);
      Set(base + "Maximum Num of BB Allowed", bbl[i].length);
    }
  };
  SmallJob(0x12A);
  set_bbl();
  PoweredJob();
  EraseProgramVerify(64);
  EXPECT_TRUE(Devices() == qmp);
  Stop();

  SmallJob(0x12A);
  set_bbl();
  MarkFully(2, 19);  // DUT3: 5, 17 and 19 in partition 1, maximum 2
  StartJob();
  EXPECT_EQ(ErrorOf(PowerUp()),
            "553 the Actual numbers of BB are greater than max number of BB allowed in the BB "
            "Partition.");
  EXPECT_EQ(Logged("Actual numbers of BB are over max number of BB allowed in the Special Area  1 "
                   "on DUT2 \n"),
            1u);
}

// The scheme's first own host allocation is its first map: the first
// injected failure that the scheme reports, going up from the first call.
TEST_F(QmpJob, RefusedMemoryForTheFirstMapIsAnErrorAndNoLeak) {
  UseSmallJobDevice();
  Set("Bad block handling type", kQmp);
  Partitions({{0, 63, 60}});
  bool found = false;
  for (u32 at = 1; at < 40 && !found; ++at) {
    cfg.host.alloc_fail_at = at;
    StartHost();
    if (Run([&] {
          eng = Create();
          return eng ? 0 : 1;
        }).ok()) {
      view()->ProgApiPtrSet(&host());
      sim::OpResult r = Initialize();
      if (r.error_raised && r.error.file == std::string("..\\BBMgr_QualcommMPF")) {
        found = true;
        EXPECT_EQ(ErrorOf(r), "553 Malloc is not successful.");
        // Three maps and the mark table were never asked for.
        EXPECT_EQ(host().AllocCalls(), at);
      }
    }
    Stop();  // the pool empty and no host memory left
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace enginetest
