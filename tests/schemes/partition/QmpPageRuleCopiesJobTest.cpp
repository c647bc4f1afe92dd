// Whole jobs of the QMP copies with their own rules, on the small device (64
// blocks of 8 pages of 2048 + 64 bytes) with the fully marked preset (DUT2
// block 3, DUT3 blocks 5 and 17, DUT4 blocks 1 and 63): the devices they
// leave next to those of "Qualcomm Multiple Partition style", the MLC
// member's erased pages, the on-chip ECC of "Skip with mixed ECC".
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sim/NandFaults.h"
#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

constexpr u32 kQmp = 0x1A, kMlc = 0x99, kVisteon = 0x109, kSam = 0x127, kMixed = 0x103,
              kUbi = 0x114;
constexpr u32 kNone = 0xFFFFFFFFu;

struct Part {
  u32 start, end, length;
};
const std::vector<Part> kThree = {{0, 19, 18}, {20, 39, 18}, {40, 63, 20}};
const std::vector<Part> kUbiParts = {{0, 19, 18}, {20, 39, 18}, {40, 49, 9}};

class PageRuleCopyJob : public JobTest {
 protected:
  // The QMP names of all 256 partitions: kThree, the rest -1 / -1 / 0.
  void Partitions(const std::vector<Part>& parts = kThree) {
    for (u32 n = 1; n <= 256; ++n) {
      const Part p = n <= parts.size() ? parts[n - 1] : Part{kNone, kNone, 0};
      const std::string base = "QMP Partition " + std::to_string(n) + " ";
      Set(base + "Start", p.start);
      Set(base + "End", p.end);
      Set(base + "Length", p.length);
    }
  }
  void SmallJob(u32 id) {
    UseSmallJobDevice();
    Set("Bad block handling type", id);
    Partitions();
    UseMarkedPreset();
    MakeImage();
  }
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
  std::set<u32> Bad(int dut) {
    const std::vector<u32> v = MarkedBlocks(dut);
    return std::set<u32>(v.begin(), v.end());
  }
  // Each partition's data on the socket's good blocks of its range, in
  // order; the rest of the range never programmed.
  static Layout PartitionLayout(const std::set<u32>& bad,
                                const std::vector<Part>& parts = kThree) {
    Layout l;
    for (const Part& part : parts) {
      u32 phys = part.start;
      for (u32 lb = part.start; lb < part.start + part.length; ++lb, ++phys) {
        while (bad.count(phys)) ++phys;
        l[phys] = Img(lb);
      }
      for (; phys <= part.end; ++phys)
        if (!bad.count(phys)) l[phys] = Nothing();
    }
    return l;
  }
  // The physical block of image block lb on a socket with these bad blocks.
  static u32 PhysOf(const std::set<u32>& bad, u32 lb) {
    for (const auto& e : PartitionLayout(bad))
      if (e.second.kind == Content::IMAGE && e.second.img_block == lb) return e.first;
    return kNone;
  }
  void SetImagePage(u32 block, u32 page, u8 value) {
    const size_t off = (size_t)Row(block, page) * PageBytes();
    std::fill(cfg.host.image.begin() + off, cfg.host.image.begin() + off + PageBytes(), value);
  }
};

TEST_F(PageRuleCopyJob, CopiesLeaveTheDevicesOfQmp) {
  std::vector<std::vector<u8>> reference;
  for (u32 id : {kQmp, kVisteon, kSam, kMixed}) {
    SCOPED_TRACE(id);
    SmallJob(id);
    PoweredJob();
    EraseProgramVerify(64);
    EXPECT_EQ(FailedMask(), 0);
    if (reference.empty()) {
      reference = Devices();
      for (int d = 0; d < 4; ++d) EXPECT_TRUE(HoldsLayout(d, PartitionLayout(Bad(d))));
    } else {
      EXPECT_TRUE(Devices() == reference);
      for (int d = 0; d < 4; ++d)
        for (const Part& p : kThree)
          EXPECT_TRUE(ReadsBack(d, p.start, p.length,
                                [&](u32 lb, u32 pg) { return ImagePage(lb, pg); }));
    }
    Stop();  // checks the pool and the host memory
  }
}

TEST_F(PageRuleCopyJob, MlcLeavesErasedImagePagesUnprogrammed) {
  SmallJob(kMlc);
  for (u32 p = 4; p < 8; ++p) SetImagePage(2, p, 0xFF);
  SetImagePage(30, 0, 0xFF);
  cfg.host.image[(size_t)Row(30, 0) * PageBytes() + 100] = 0x00;
  PoweredJob();
  EraseProgramVerify(64);
  EXPECT_EQ(FailedMask(), 0);
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    const std::set<u32> bad = Bad(d);
    const u32 at2 = PhysOf(bad, 2);
    ASSERT_EQ(at2, d == 3 ? 3u : 2u);
    for (u32 p = 0; p < 8; ++p) EXPECT_EQ(Programmed(d, at2, p), p < 4) << "page " << p;
    EXPECT_TRUE(Programmed(d, 30, 0));
    EXPECT_EQ(DevicePage(d, 30, 0)[100], 0x00);
    Layout l = PartitionLayout(bad);
    std::map<u32, std::vector<u8>> first4;
    for (u32 p = 0; p < 4; ++p) first4[p] = ImagePage(2, p);
    l[at2] = Pages(first4);
    EXPECT_TRUE(HoldsLayout(d, l));
  }
}

TEST_F(PageRuleCopyJob, MixedEccVerifiesOnlyTheMainAreaFromPartition2) {
  struct Case {
    u32 block;  // physical block on DUT2, page 1, first spare byte + 3
    u8 failed;
  };
  for (const Case& c : std::vector<Case>{{25, 0x00}, {10, 0x02}}) {
    SCOPED_TRACE(c.block);
    SmallJob(kMixed);
    PoweredJob();
    ASSERT_TRUE(Erase().ok());
    ASSERT_TRUE(Program(0, 64).ok());
    ASSERT_TRUE(Programmed(1, c.block, 1));
    prog().Device(1)->AddFault(std::make_shared<sim::ReadFlip>(Row(c.block, 1), 2048 + 3, 0x01));
    sim::OpResult r = Verify(0, 64);
    EXPECT_TRUE(r.ok()) << r.Describe();
    EXPECT_EQ(FailedMask(), c.failed);
    Stop();
  }
}

TEST_F(PageRuleCopyJob, MixedEccTurnsSuperBoostOff) {
  cfg.fpga.version = 0xF117;
  cfg.fpga.revision = 0;
  SmallJob(kMixed);
  PoweredJob();
  EXPECT_EQ(Logged("Disable SB as On-Chip ECC enabled.\n"), 1u);
  EraseProgramVerify(64);
  EXPECT_EQ(FailedMask(), 0);
}

// Partition 3 {40, 49, 9} with DUT3's blocks 42 and 44 also bad: one good
// block short there.
TEST_F(PageRuleCopyJob, VisteonUbiDropsTheLastImageBlockOnTheShortSocket) {
  for (bool mtd1 : {true, false}) {
    SCOPED_TRACE(mtd1 ? "MTD1 40" : "no MTD1");
    UseSmallJobDevice();
    Set("Bad block handling type", kUbi);
    Partitions(kUbiParts);
    if (mtd1)
      Set("MTD1 Start block", 40);
    else
      cfg.host.settings.erase("MTD1 Start block");
    UseMarkedPreset();
    MarkFully(2, 42);
    MarkFully(2, 44);
    MakeImage();
    PoweredJob();
    EXPECT_EQ(Logged("Not enough blocks in partition 2 on SKT 2 \n"), mtd1 ? 0u : 1u);
    EraseProgramVerify(64);
    EXPECT_EQ(FailedMask(), mtd1 ? 0x00 : 0x04);
    if (!mtd1) {
      for (u32 b = 0; b < 64; ++b) EXPECT_TRUE(Untouched(2, b)) << b;
      Stop();
      continue;
    }
    for (int d : {0, 1, 3}) {
      SCOPED_TRACE("DUT " + std::to_string(d + 1));
      EXPECT_TRUE(HoldsLayout(d, PartitionLayout(Bad(d), kUbiParts)));
      EXPECT_TRUE(Holds(d, 48, 48));
    }
    std::set<u32> bad3 = Bad(2);
    Layout l = PartitionLayout(bad3, {{0, 19, 18}, {20, 39, 18}});
    const std::vector<u32> at = {40, 41, 43, 45, 46, 47, 48, 49};
    for (u32 k = 0; k < at.size(); ++k) l[at[k]] = Img(40 + k);
    EXPECT_TRUE(HoldsLayout(2, l));
    Stop();
  }
}

}  // namespace
}  // namespace enginetest
