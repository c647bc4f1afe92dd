// The MLC page-skipping schemes on the scheme rig: which pages each hands
// out as null (left unprogrammed), what Read is given, their block layout,
// the blank page of 0x8B and its allocation, and what each leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "sim/Rtos.h"
#include "tests/schemes/kit/Traces.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/skip/MlcOracle.h"

namespace bbmtest {
namespace {

constexpr u32 kMlc = 0x62, kMlc2 = 0x8A, kMlc3 = 0x8B, kMlc4 = 0xB0, kMlc5 = 0xBA;

using kit::TraceCount;

// Debug lines of 0x8B's page rule, for any block and page.
size_t SkipTraces() { return kit::TracesStartingWith("Page Skip on Blk = "); }

// ---- the fixed pages of 0x62, 0x8A, 0xB0 and 0xBA ----

struct FixedCase {
  u32 id;
  Geometry geo;
  std::set<u32> left_out;  // pages of logical block 0 that must come back null
};

void PrintTo(const FixedCase& c, std::ostream* os) {
  *os << "id 0x" << std::hex << c.id << std::dec << ", " << c.geo.pages << " pages";
}

using mlcoracle::kMlc2Out;
using mlcoracle::kMlcOut;

class FixedPages : public BbmTest, public ::testing::WithParamInterface<FixedCase> {};

// Every page of logical blocks 0 and 1: the listed pages of block 0 are null
// on all four sockets, every other page (block 1 wholly) points at its place
// in the window, whatever the data; Read is given every page's place.
TEST_P(FixedPages, LeaveOutOnlyTheirPagesOfLogicalBlock0) {
  const FixedCase& c = GetParam();
  BadBlockMgr* m = Make(c.id, c.geo);
  ASSERT_EQ(PowerUpSeries(m, {{}, {}, {}, {}}), 0);
  Window w(c.geo, 0, 2);
  for (u32 l = 0; l < 2; ++l)
    for (u32 p = 0; p < c.geo.pages; ++p) {
      SCOPED_TRACE("logical " + std::to_string(l) + " page " + std::to_string(p));
      BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
      u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
      ASSERT_FALSE(Catch([&] { m->PageDataGet(l, p, mode, data, w.impi); }).raised);
      EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
      u8* want = (l == 0 && c.left_out.count(p)) ? nullptr : w.At(l, p);
      for (int s = 0; s < 4; ++s) EXPECT_EQ(data[s], want) << "socket " << s;
      u8* dst = nullptr;
      m->PageDataGetRead(l, p, dst, w.impi);
      EXPECT_EQ(dst, w.At(l, p));
    }
}

Geometry Pages128() { return Geometry::With(64, 128, 2048, 64, 8, 4); }

INSTANTIATE_TEST_SUITE_P(
    Schemes, FixedPages,
    ::testing::Values(FixedCase{kMlc, Geometry::ThisBuild(), kMlcOut},
                      FixedCase{kMlc, Pages128(), kMlcOut},
                      FixedCase{kMlc2, Geometry::ThisBuild(), kMlc2Out},
                      FixedCase{kMlc2, Pages128(), kMlc2Out},
                      FixedCase{kMlc4, Pages128(), kMlc2Out},
                      FixedCase{kMlc5, Pages128(), kMlc2Out}));

// ---- 0x8B: all-0xFF pages under a program operation ----

struct BlankCase {
  const char* what;
  Geometry geo;
  int changed;  // byte of page 12 set to 0x00; -1: none (all 0xFF)
  bool left_out;
};

void PrintTo(const BlankCase& c, std::ostream* os) {
  *os << c.what << ", " << (int)c.geo.bus_width << "-bit";
}

class BlankPages : public BbmTest, public ::testing::WithParamInterface<BlankCase> {};

// Page 12 of logical block 7 is compared whole, main and spare, in bytes.
TEST_P(BlankPages, OnlyAWhollyErasedPageIsLeftOutWhileProgramming) {
  const BlankCase& c = GetParam();
  BadBlockMgr* m = Make(kMlc3, c.geo);
  ASSERT_EQ(PowerUpSeries(m, {{}, {}, {}, {}}), 0);
  Window w(c.geo, 7, 1);
  w.Fill(7, 12, 0xFF);
  if (c.changed >= 0) w.At(7, 12)[c.changed] = 0x00;
  sim::ClearDebugLines();
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
  u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
  sim::OpResult r = host().Run(AlgorithmTypes::PROGRAM, [&] {
    m->PageDataGet(7, 12, mode, data, w.impi);
    return 0;
  });
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  u8* want = c.left_out ? nullptr : w.At(7, 12);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(data[s], want) << "socket " << s;
  EXPECT_EQ(TraceCount("Page Skip on Blk = 7, Page = 12\n"), c.left_out ? 1u : 0u);
  EXPECT_EQ(SkipTraces(), c.left_out ? 1u : 0u);
}

// Both geometries have 2048 main bytes and 2112 bytes a page.
INSTANTIATE_TEST_SUITE_P(
    Bytes, BlankPages,
    ::testing::Values(BlankCase{"all 0xFF", Geometry::ThisBuild(), -1, true},
                      BlankCase{"first main byte", Geometry::ThisBuild(), 0, false},
                      BlankCase{"last main byte", Geometry::ThisBuild(), 2047, false},
                      BlankCase{"first spare byte", Geometry::ThisBuild(), 2048, false},
                      BlankCase{"last spare byte", Geometry::ThisBuild(), 2111, false},
                      BlankCase{"all 0xFF", Geometry::Wide16(), -1, true},
                      BlankCase{"first main byte", Geometry::Wide16(), 0, false},
                      BlankCase{"last main byte", Geometry::Wide16(), 2047, false},
                      BlankCase{"first spare byte", Geometry::Wide16(), 2048, false},
                      BlankCase{"last spare byte", Geometry::Wide16(), 2111, false}));

// Under any operation but a program the erased page is handed out as it is
// (a verify compares it with the erased device page; op 10 programs it).
TEST_F(BbmTest, Mlc3HandsOutAnErasedPageUnderEveryOtherOperation) {
  BadBlockMgr* m = Make(kMlc3);
  ASSERT_EQ(PowerUpSeries(m, {{}, {}, {}, {}}), 0);
  Window w(Geometry::ThisBuild(), 7, 1);
  w.Fill(7, 12, 0xFF);
  sim::ClearDebugLines();
  for (AlgorithmTypes::DEV_OP_E op : {AlgorithmTypes::VERIFY, AlgorithmTypes::DEV_OP_10,
                                      AlgorithmTypes::READ, AlgorithmTypes::DEV_OP_NONE}) {
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
    sim::OpResult r = host().Run(op, [&] {
      m->PageDataGet(7, 12, mode, data, w.impi);
      return 0;
    });
    ASSERT_TRUE(r.ok()) << r.Describe();
    for (int s = 0; s < 4; ++s) EXPECT_EQ(data[s], w.At(7, 12)) << "op " << op << " socket " << s;
  }
  EXPECT_EQ(SkipTraces(), 0u);
}

// Read is given the place of every page, erased or not, also while the host
// runs a program operation, and nothing is reported as left out.
TEST_F(BbmTest, Mlc3ReadIsGivenEveryPage) {
  BadBlockMgr* m = Make(kMlc3);
  ASSERT_EQ(PowerUpSeries(m, {{}, {}, {}, {}}), 0);
  Window w(Geometry::ThisBuild(), 7, 1);
  for (u32 p = 0; p < kPages; p += 2) w.Fill(7, p, 0xFF);
  sim::ClearDebugLines();
  sim::OpResult r = host().Run(AlgorithmTypes::PROGRAM, [&] {
    for (u32 p = 0; p < kPages; ++p) {
      u8* dst = nullptr;
      m->PageDataGetRead(7, p, dst, w.impi);
      EXPECT_EQ(dst, w.At(7, p)) << "page " << p;
    }
    return 0;
  });
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(SkipTraces(), 0u);
}

// A host that refuses the blank page: the constructor raises, and neither the
// pool nor host memory keeps anything.
TEST_F(BbmTest, Mlc3RefusedBlankPageRaisesAndLeavesNothing) {
  Set("Bad block handling type", kMlc3);
  const int pool = PoolLive();
  const size_t live = host().LiveBlocks();
  host().SetAllocFailure(host().AllocCalls() + 1, false);
  Raised e = Catch([&] { Construct(kMlc3, Geometry::ThisBuild()); });
  ASSERT_TRUE(e.raised);
  EXPECT_EQ(e.code, 553u);
  EXPECT_EQ(e.text, "Allocation of blank page Failed.");
  EXPECT_EQ(e.file, "..\\BBMgr_Skip_MLC3");
  EXPECT_EQ(host().FailedAllocs(), 1u);
  EXPECT_EQ(PoolLive(), pool);
  EXPECT_EQ(host().LiveBlocks(), live);
}

// ---- what all five share ----

struct SchemeCase {
  u32 id;
  const char* file;
  const char* dtor;
};

void PrintTo(const SchemeCase& c, std::ostream* os) { *os << c.file; }

class AllFive : public BbmTest, public ::testing::WithParamInterface<SchemeCase> {};

// The plain skip from block 0 on each socket's own list; a block past the
// device raises 40 (no text) in the scheme's own name, on a socket out of
// the job too.
TEST_P(AllFive, SkipFromBlock0RaisesPastTheDeviceOnAnySocket) {
  const SchemeCase& c = GetParam();
  SetActive(0xE);  // socket 0 out of the job
  BadBlockMgr* m = Make(c.id);
  ASSERT_EQ(PowerUpSeries(m, {{1021, 1022}, {2}, {1}, {}}), 0);
  EXPECT_EQ(m->NumBlocksProgGet(), kBlocks - kBadMax);
  EXPECT_EQ(m->NumBlocksReadGet(), kBlocks - kBadMax);
  Placed p = Translate(m, 2);
  ASSERT_FALSE(p.error.raised);
  EXPECT_EQ(p.phys[0], 2u);
  EXPECT_EQ(p.phys[1], 3u);
  EXPECT_EQ(p.phys[2], 3u);
  EXPECT_EQ(p.phys[3], 2u);
  Placed past = Translate(m, 1022);
  ASSERT_TRUE(past.error.raised);
  EXPECT_EQ(past.error.code, 40u);
  EXPECT_EQ(past.error.text, "");
  EXPECT_EQ(past.error.file, c.file);
}

TEST_P(AllFive, CountIsTheImageWhenItIsSmaller) {
  BadBlockMgr* m = Make(GetParam().id, 50);
  EXPECT_EQ(m->NumBlocksProgGet(), 50u);
  EXPECT_EQ(m->NumBlocksReadGet(), 50u);
}

// After DeleteObj neither the pool nor host memory holds anything, and the
// scheme's own destructor line was written.
TEST_P(AllFive, DeleteObjLeavesNothing) {
  const SchemeCase& c = GetParam();
  BadBlockMgr* m = Make(c.id);
  ASSERT_EQ(PowerUpSeries(m, {{3}, {}, {5, 17}, {1}}), 0);
  sim::ClearDebugLines();
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
  EXPECT_EQ(TraceCount(c.dtor), 1u);
  EXPECT_EQ(TraceCount("BadBlockMgr: dtor\n"), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, AllFive,
    ::testing::Values(SchemeCase{kMlc, "..\\BBMgr_Skip_MLC", "BBMgr_Skip_MLC: dtor\n"},
                      SchemeCase{kMlc2, "..\\BBMgr_Skip_MLC2", "BBMgr_Skip_MLC2: dtor\n"},
                      SchemeCase{kMlc4, "..\\BBMgr_Skip_MLC4", "BBMgr_Skip_MLC4: dtor\n"},
                      SchemeCase{kMlc5, "..\\BBMgr_Skip_MLC5", "BBMgr_Skip_MLC5: dtor\n"},
                      SchemeCase{kMlc3, "..\\BBMgr_Skip_MLC3", "BBMgr_Skip_MLC3: dtor\n"}));

}  // namespace
}  // namespace bbmtest
