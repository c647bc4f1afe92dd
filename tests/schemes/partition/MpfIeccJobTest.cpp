// Whole jobs of "MPF IECC" (0x101) on the small device (64 blocks of 8 pages
// of 2048 + 64 bytes) with the fully marked preset (DUT2 block 3, DUT3 blocks
// 5 and 17, DUT4 blocks 1 and 63), partitions {0, 19, 18}, {20, 39, 18},
// {40, 62, 20} and on-chip ECC from block 8: the listing, the devices'
// contents, verify with on-chip ECC, and the scan's fallback from the table
// style.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "sim/NandFaults.h"
#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

constexpr u32 kIecc = 0x101;
constexpr u32 kNone = 0xFFFFFFFFu;

struct Part {
  u32 start, end, length;
};
const std::vector<Part> kParts = {{0, 19, 18}, {20, 39, 18}, {40, 62, 20}};

class IeccJob : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    UseSmallJobDevice();
    Set("Bad block handling type", kIecc);
    for (u32 n = 1; n <= 16; ++n) {
      const Part p = n <= kParts.size() ? kParts[n - 1] : Part{kNone, kNone, 0};
      const std::string base = "QMP Partition " + std::to_string(n) + " ";
      Set(base + "Start", p.start);
      Set(base + "End", p.end);
      Set(base + "Length", p.length);
    }
    Set("Internal ECC Starting Block #", 8);
    UseMarkedPreset();
    MakeImage();
  }
  // Each partition's data on the socket's good blocks of its range, in
  // order; every other block (the partitions' spares, block 63) never
  // programmed.
  Layout Expected(int dut) {
    const std::vector<u32> marked = MarkedBlocks(dut);
    const std::set<u32> bad(marked.begin(), marked.end());
    Layout l;
    for (u32 b = 0; b < Blocks(); ++b)
      if (!bad.count(b)) l[b] = Nothing();
    for (const Part& part : kParts) {
      u32 phys = part.start;
      for (u32 lb = part.start; lb < part.start + part.length; ++lb, ++phys) {
        while (bad.count(phys)) ++phys;
        l[phys] = Img(lb);
      }
    }
    return l;
  }
};

TEST_F(IeccJob, ListsThePartitionsAndLaysTheImageOut) {
  PoweredJob();
  bool banner = false;
  for (const std::string& l : host().EventLog())
    banner = banner || (l.rfind("BBMgr_MPF_IECC was built on ", 0) == 0 &&
                        l.find("  Int. ECC Block# :8 dbg:1") != std::string::npos);
  EXPECT_TRUE(banner);
  EXPECT_EQ(Logged("Skt P StartB EndB Size BB"), 4u);  // one header per socket
  for (const char* line :
       {"  1 0    0   19   18    1", "  1 1   20   39   18    0", "  1 2   40   62   20    0",
        "  2 0    0   19   18    2", "SKT:1, Blocks mapped 1 --> 2",
        "SKT:1, Blocks mapped 63 --> 63", "SKT:2, Blocks mapped 5 --> 6",
        "SKT:2, Blocks mapped 17 --> 19", "SKT:3, Blocks mapped 3 --> 4"})
    EXPECT_EQ(Logged(line), 1u) << line;
  EraseProgramVerify(64);
  EXPECT_EQ(FailedMask(), 0);
  EXPECT_TRUE(Untouched(3, 63));
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    EXPECT_TRUE(HoldsLayout(d, Expected(d)));
    for (const Part& p : kParts)
      EXPECT_TRUE(ReadsBack(d, p.start, p.length, [&](u32 lb, u32 pg) { return ImagePage(lb, pg); }));
  }
}

// A spare bit read back flipped: below block 8 the whole page is compared,
// from block 8 on (on-chip ECC) only the main area.
TEST_F(IeccJob, VerifyComparesTheMainAreaFromTheEccBlock) {
  struct Case {
    u32 block;
    u8 failed;
  };
  for (const Case& c : std::vector<Case>{{10, 0x00}, {3, 0x01}}) {
    SCOPED_TRACE(c.block);
    PoweredJob();
    ASSERT_TRUE(Erase().ok());
    ASSERT_TRUE(Program(0, 64).ok());
    ASSERT_TRUE(Programmed(0, c.block, 1));
    prog().Device(0)->AddFault(std::make_shared<sim::ReadFlip>(Row(c.block, 1), 2048 + 3, 0x01));
    sim::OpResult r = Verify(0, 64);
    EXPECT_TRUE(r.ok()) << r.Describe();
    EXPECT_EQ(FailedMask(), c.failed);
    Stop();
  }
}

TEST_F(IeccJob, SuperBoostOffForOnChipEcc) {
  cfg.fpga.version = 0xF117;
  cfg.fpga.revision = 0;
  PoweredJob();
  EXPECT_EQ(Logged("Disable SB as On-Chip ECC enabled.\n"), 1u);
  EraseProgramVerify(64);
  EXPECT_EQ(FailedMask(), 0);
}

// The table style names no table page: with detection 2 the scan falls back
// to the factory marks, with 1 it fails every socket.
TEST_F(IeccJob, ScanFallsBackFromTheTableStyle) {
  for (u32 detection : {2u, 1u}) {
    SCOPED_TRACE("bad block detection " + std::to_string(detection));
    Set("bad block detection", detection);
    StartJob();
    sim::OpResult r = PowerUp();
    if (detection == 2) {
      ASSERT_TRUE(r.ok()) << r.Describe();
      EXPECT_EQ(Logged("Use BBMARK_DEFAULT BB mark style As error met\n"), 1u);
      EXPECT_TRUE(FailReports().empty());
      EraseProgramVerify(64);
      EXPECT_EQ(FailedMask(), 0);
      for (int d = 0; d < 4; ++d) EXPECT_TRUE(HoldsLayout(d, Expected(d))) << d;
    } else {
      EXPECT_EQ(Logged("BB mark style As error met\n"), 1u);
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

}  // namespace
}  // namespace enginetest
