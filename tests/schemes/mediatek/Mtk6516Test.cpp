// Scheme 0xEE (the 6516 Android NAND writer): the skip layout and the
// re-mark block in the device's last block, on the small device (64 blocks
// of 8 pages, at most 4 bad): logical 0..59 skip-mapped, logical 60 the
// re-mark block on block 63. The test's own picture of its pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/mediatek/BBMgr_MTK_Android_NAND_6516.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/Oracles.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace mtk6516test {

using Bytes = std::vector<u8>;
constexpr u32 k6516 = 0xEE;
const char* const kFile = "..\\BBMgr_MTK_Android_NAND_6516.cpp";
const char kText[] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";  // 40 bytes and its 0x00

// The mark page of a 2048 + 64 page: the text and its 0x00 at 0..40, 0x00
// at zero_at, FF elsewhere.
inline Bytes MarkPage(u32 page_bytes, u32 zero_at) {
  Bytes b(page_bytes, 0xFF);
  std::memcpy(b.data(), kText, 41);
  b[zero_at] = 0x00;
  return b;
}
// The list page of a socket: big-endian entries, then 00.
inline Bytes ListPage(u32 page_bytes, const std::vector<u32>& bad) {
  Bytes b(page_bytes, 0x00);
  for (size_t i = 0; i < bad.size(); ++i)
    for (int k = 0; k < 4; ++k) b[4 * i + k] = (u8)(bad[i] >> (24 - 8 * k));
  return b;
}
enum Kind { MARK, BLANK, LIST };
// Pages of an 8-page re-mark block.
const Kind kKinds[8] = {MARK, MARK, BLANK, BLANK, MARK, BLANK, MARK, LIST};

}  // namespace mtk6516test

namespace mtk6516test {
namespace {

using bbmtest::BbmTest;
using bbmtest::Geometry;
using bbmtest::Raised;

static_assert(sizeof(BBMgr_MTK6516) <= LM_Phapi::kPsHeapSize, "the scheme fits the pool");

class Mtk6516Rig : public BbmTest {
 protected:
  Bytes Delivered(BadBlockMgr* m, bbmtest::Window& w, u32 page, int s,
                  BadBlockMgr::DATA_MODE_E* mode = nullptr) {
    const BbmTest::Delivered d = PageData(m, w, 60, page);
    if (mode != nullptr) *mode = d.mode;
    return d.data[s] == nullptr ? Bytes() : Bytes(d.data[s], d.data[s] + w.geo.PageBytes());
  }
};

// The re-mark block on every socket's last block; its pages by the table,
// the list page per socket from the current lists, rebuilt after a new scan
// with fewer blocks.
TEST_F(Mtk6516Rig, ReMarkBlockPagesFollowTheTableAndTheCurrentLists) {
  const Geometry g = Geometry::Small();
  BadBlockMgr* m = Make(k6516, g);
  EXPECT_EQ(m->NumBlocksProgGet(), 61u);
  EXPECT_EQ(m->NumBlocksReadGet(), 61u);
  EXPECT_EQ(m->NeedBBMStyleErase(), 1);
  const std::vector<u32> bad[4] = {{}, {3}, {17, 5}, {1}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  for (u32 l : {0u, 59u}) {
    const Placed p = Translate(m, l);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(p.phys[s], kit::KthGood(bad[s], l)) << l << "/" << s;
  }
  const Placed mark = Translate(m, 60);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(mark.phys[s], 63u);

  bbmtest::Window w(g, 60, 1);
  const std::vector<u32> sorted[4] = {{}, {3}, {5, 17}, {1}};
  for (u32 p = 0; p < 8; ++p)
    for (int s = 0; s < 4; ++s) {
      BadBlockMgr::DATA_MODE_E mode;
      const Bytes got = Delivered(m, w, p, s, &mode);
      const Bytes want = kKinds[p] == MARK    ? MarkPage(2112, 2048)
                         : kKinds[p] == BLANK ? Bytes(2112, 0xFF)
                                              : ListPage(2112, sorted[s]);
      EXPECT_EQ(got, want) << "page " << p << " socket " << s;
      EXPECT_EQ(mode, kKinds[p] == LIST ? BadBlockMgr::DATA_MODE_PER_SOCKET
                                        : BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
    }
  // Other logical blocks: the image.
  bbmtest::Window w0(g, 0, 1);
  EXPECT_EQ(PageData(m, w0, 0, 7).data[0], w0.At(0, 7));

  const std::vector<u32> fewer[4] = {{}, {}, {9}, {}};
  ASSERT_EQ(PowerUpSeries(m, fewer), 0);
  EXPECT_EQ(Delivered(m, w, 7, 2), ListPage(2112, {9}));
  EXPECT_EQ(Delivered(m, w, 7, 1), ListPage(2112, {}));
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

// Before any scan the list page is the image's.
TEST_F(Mtk6516Rig, BeforeAScanTheLastPageIsTheImages) {
  const Geometry g = Geometry::Small();
  BadBlockMgr* m = Make(k6516, g);
  bbmtest::Window w(g, 60, 1);
  EXPECT_EQ(PageData(m, w, 60, 7).data[0], w.At(60, 7));
}

// The mark position moves the 0x00; 0x0FFFFFFF stands for 24; a 16-bit
// device gets the first 42 bytes exchanged in pairs.
struct MarkCase {
  const char* name;
  Geometry g;
  int position;  // -1: absent
  u32 zero_at;
  bool swapped;
};
void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

class Mtk6516Mark : public Mtk6516Rig, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(Mtk6516Mark, MarkPageCarriesTheZeroAtTheMarkPosition) {
  const MarkCase& c = GetParam();
  if (c.position >= 0) Config().settings["BB: mark position"] = (u32)c.position;
  BadBlockMgr* m = Make(k6516, c.g);
  bbmtest::Window w(c.g, m->NumBlocksProgGet() - 1, 1);
  const u32 bytes = c.g.PageBytes();
  Bytes want = MarkPage(bytes, c.zero_at);
  if (c.swapped)
    for (u32 i = 0; i < 42; i += 2) std::swap(want[i], want[i + 1]);
  EXPECT_EQ(Delivered(m, w, 0, 0).size(), bytes);
  const BbmTest::Delivered d = PageData(m, w, m->NumBlocksProgGet() - 1, 1);
  EXPECT_EQ(Bytes(d.data[3], d.data[3] + bytes), want);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, Mtk6516Mark,
    ::testing::Values(MarkCase{"Absent", Geometry::Small(), -1, 2048, false},
                      MarkCase{"TheDefaultWord", Geometry::Small(), 0x0FFFFFFF, 2096, false},
                      MarkCase{"LastSpareByte", Geometry::Small(), 31, 2110, false},
                      MarkCase{"Wide16", Geometry::With(64, 8, 1024, 32, 16, 4), 3, 2054, true}),
    [](const ::testing::TestParamInfo<MarkCase>& i) { return std::string(i.param.name); });

// What Initialize refuses, before it takes any memory or touches the map.
struct RefusalCase {
  const char* name;
  Geometry g;
  int position;
  u32 code;
  const char* text;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Mtk6516Refusal : public Mtk6516Rig, public ::testing::WithParamInterface<RefusalCase> {};

Geometry ShortImage() {
  Geometry g = Geometry::Small();
  g.img_blocks = 59;
  return g;
}

TEST_P(Mtk6516Refusal, RefusesAndLeavesNothing) {
  const RefusalCase& c = GetParam();
  if (c.position >= 0) Config().settings["BB: mark position"] = (u32)c.position;
  Raised r;
  BadBlockMgr* m = MakeCaught(k6516, c.g, &r);
  ASSERT_TRUE(r.raised);
  EXPECT_EQ(r.code, c.code);
  EXPECT_EQ(r.file, kFile);
  EXPECT_EQ(r.text, c.text);
  EXPECT_EQ(host().BlockFlagSets(), 0u);
  EXPECT_EQ(host().LiveBlocks(), 0u);
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Mtk6516Refusal,
    ::testing::Values(
        RefusalCase{"PositionPastThePage", Geometry::Small(), 32, 553,
                    "Parameter out of range: BB: mark position"},
        RefusalCase{"PositionForty", Geometry::Small(), 40, 553,
                    "Parameter out of range: BB: mark position"},
        RefusalCase{"PositionWrapping", Geometry::Small(), 0x7FFFFFFF, 553,
                    "Parameter out of range: BB: mark position"},
        RefusalCase{"ImageOfFiftyNine", ShortImage(), -1, 552,
                    "MTK6516 needs an image of at least 60 blocks"},
        RefusalCase{"SeventeenBitMarkBlock", Geometry::With(70000, 2, 2048, 64, 8, 4), -1, 552,
                    "MTK6516 re-mark block number exceeds 16 bits"},
        RefusalCase{"ListLongerThanAPage", Geometry::With(1024, 8, 512, 16, 8, 133), -1, 552,
                    "Bad block list does not fit one page"}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

// Each of the scheme's host allocations refused in turn: the error, and
// DeleteObj gives back what was taken.
TEST_F(Mtk6516Rig, ARefusedListBufferRaisesAndLeaksNothing) {
  for (u32 n = 1; n <= 5; ++n) {
    SCOPED_TRACE("allocation " + std::to_string(n));
    BadBlockMgr* m = Construct(k6516, Geometry::Small());
    host().SetAllocFailure(host().AllocCalls() + n, false);
    const Raised r = Catch([&] { m->Initialize(); });
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.file, kFile);
    EXPECT_EQ(r.text, "Allocation of BB list page Failed.");
    EXPECT_EQ(Delete(m), 0u);
    EXPECT_EQ(PoolLive(), 0);
  }
}

}  // namespace
}  // namespace mtk6516test

namespace enginetest {
namespace {

using mtk6516test::Bytes;
using mtk6516test::kKinds;

class Mtk6516Job : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    UseSmallJobDevice();
    Set("Bad block handling type", mtk6516test::k6516);
    // The mark page carries 0x00 at the mark byte on purpose: the target
    // takes the block as bad after it has read its list.
    Set("Check BB Marker In DataFile", 0);
    for (sim::SocketConfig& sc : cfg.sockets) sc.factory_bad.clear();
  }
  void MarkLists(const std::vector<u32> (&bad)[4]) {
    for (int d = 0; d < 4; ++d)
      for (u32 b : bad[d]) MarkFully(d, b);
  }
  // Block 63 of dut after a job with the list bad.
  ::testing::AssertionResult HoldsReMarkBlock(int dut, const std::vector<u32>& bad) {
    for (u32 p = 0; p < 8; ++p) {
      const Bytes want = kKinds[p] == mtk6516test::MARK  ? mtk6516test::MarkPage(PageBytes(), 2048)
                         : kKinds[p] == mtk6516test::LIST ? mtk6516test::ListPage(PageBytes(), bad)
                                                          : Bytes(PageBytes(), 0xFF);
      const Bytes got = DevicePage(dut, 63, p);
      if (got != want) {
        size_t i = 0;
        while (got[i] == want[i]) ++i;
        return ::testing::AssertionFailure()
               << "DUT " << dut + 1 << " block 63 page " << p << " byte " << i << ": "
               << (int)got[i] << " for " << (int)want[i];
      }
    }
    return ::testing::AssertionSuccess();
  }
};

// A first job skips each socket's bad blocks and writes the re-mark block;
// the next power-up finds block 63 marked on every socket, and the next job
// rewrites it with 63 at the end of each list.
TEST_F(Mtk6516Job, WritesTheReMarkBlockAndRewritesItWhenItIsListedBad) {
  const std::vector<u32> bad[4] = {{}, {3}, {5, 17}, {1}};
  MarkLists(bad);
  MakeImage();
  PoweredJob();
  EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_PROGRAM, 60));
  EraseProgramVerify(61);
  EXPECT_TRUE(FailReports().empty());
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    Layout l;
    for (u32 i = 0; i < 60; ++i) l[kit::KthGood(bad[d], i)] = Img(i);
    EXPECT_TRUE(HoldsLayout(d, l));
    EXPECT_TRUE(HoldsReMarkBlock(d, bad[d]));
  }
  const Bytes s2 = DevicePage(2, 63, 7);
  EXPECT_EQ(Bytes(s2.begin(), s2.begin() + 9), (Bytes{0, 0, 0, 5, 0, 0, 0, 0x11, 0}));

  ASSERT_TRUE(PowerUp().ok());
  for (int d = 0; d < 4; ++d) {
    std::vector<u32> listed = Listed(d);
    ASSERT_FALSE(listed.empty()) << "DUT " << d + 1;
    EXPECT_EQ(listed.back(), 63u) << "DUT " << d + 1;
  }
  EraseProgramVerify(61);
  EXPECT_TRUE(FailReports().empty());
  for (int d = 0; d < 4; ++d) {
    std::vector<u32> now = bad[d];
    now.push_back(63);
    EXPECT_TRUE(HoldsReMarkBlock(d, now));
  }
}

// Four bad blocks below the top on one socket put its last data block on
// block 63: that socket is failed after the scan, the others go on.
TEST_F(Mtk6516Job, ASocketWhoseDataReachesTheReMarkBlockIsFailed) {
  const std::vector<u32> bad[4] = {{}, {2, 10, 20, 30}, {5, 17}, {1}};
  MarkLists(bad);
  MakeImage();
  StartJob();
  ASSERT_TRUE(PowerUp().ok());
  EXPECT_EQ(Logged("Re-mark block 63 is needed for data on DUT3 \n"), 1u);
  EXPECT_EQ(FailedMask(), 0x2);
}

}  // namespace
}  // namespace enginetest
