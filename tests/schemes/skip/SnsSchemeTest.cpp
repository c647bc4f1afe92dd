// The SNS skip scheme (0x10D) on the scheme rig: how the sixteen settings
// become ranges (and their trace lines), which pages of a hand-built window
// are re-encoded and how, the devices it serves, the codec members, and what
// it leaves behind after DeleteObj, also after a refused Initialize.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "ecc/bch.h"
#include "frame/LM_Phapi.h"
#include "schemes/skip/BBMgr_Skip_SNS.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/Traces.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_Skip_SNS) <= LM_Phapi::kPsHeapSize, "pool");

constexpr u32 kSns = 0x10D;
constexpr u32 kOff = 0xFFFFFFFFu;
const char* const kFileName = "..\\BBMgr_Skip_SNS";

std::string StartName(int n) { return "SNS Partition " + std::to_string(n) + " Start"; }
std::string SizeName(int n) { return "SNS Partition " + std::to_string(n) + " Size"; }

using kit::TraceCount;

// The page as the target expects it: every 1056-byte unit keeps its 1024
// data bytes, its 32 spare bytes become nine 0xFF, the 21 parity bytes of
// (data, nine 0xFF) and two 0xFF.
std::vector<u8> Encoded(std::vector<u8> page) {
  for (size_t u = 0; u + 1056 <= page.size(); u += 1056) {
    u8 spare[32];
    std::fill(spare, spare + 32, 0xFF);
    ecc::SnsCode(page.data() + u, spare);
    std::copy(spare, spare + 32, page.begin() + (long)u + 1024);
  }
  return page;
}

class SnsTest : public BbmTest {
 protected:
  // All sixteen settings: ranges[i] = {start, size} of range i + 1; the
  // ranges not given are disabled.
  void Ranges(const std::map<int, std::pair<u32, u32>>& ranges) {
    for (int n = 1; n <= 8; ++n) {
      auto it = ranges.find(n);
      Config().settings[StartName(n)] = it == ranges.end() ? kOff : it->second.first;
      Config().settings[SizeName(n)] = it == ranges.end() ? 0 : it->second.second;
    }
  }
  BBMgr_Skip_SNS* MakeSns(const Geometry& g = Geometry()) {
    return static_cast<BBMgr_Skip_SNS*>(Make(kSns, g));
  }
  // The page the scheme hands out for (logical, page) of the window.
  struct Given {
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[4];
  };
  static Given Get(BadBlockMgr* m, Window& w, u32 logical, u32 page) {
    Given g{BadBlockMgr::DATA_MODE_PER_SOCKET, {nullptr, nullptr, nullptr, nullptr}};
    m->PageDataGet(logical, page, g.mode, g.data, w.impi);
    return g;
  }
  std::vector<u8> Out(const Given& g, const Geometry& geo = Geometry()) {
    return std::vector<u8>(g.data[0], g.data[0] + geo.PageBytes());
  }
};

// ---- ranges from the settings ----

struct RangeCase {
  const char* name;
  u32 start, size;
  u32 sb, eb, sp, ep;  // the record: StartBlock, EndBlock, StartPage, EndPage
};

void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class SnsRanges : public SnsTest, public ::testing::WithParamInterface<RangeCase> {};

// The range goes into record 2 (range 3), whose four trace lines give its
// fields; the other seven records are disabled and say so.
TEST_P(SnsRanges, RecordAndTraceLines) {
  const RangeCase& c = GetParam();
  Ranges({{3, {c.start, c.size}}});
  sim::ClearDebugLines();
  BBMgr_Skip_SNS* m = MakeSns();
  const BBMgr_Skip_SNS::SN_UPDATE_INFO& r = m->SnUpdateinfo[2];
  EXPECT_EQ(r.StartBlock, c.sb);
  EXPECT_EQ(r.EndBlock, c.eb);
  EXPECT_EQ(r.StartPage, c.sp);
  EXPECT_EQ(r.EndPage, c.ep);
  auto hex = [](u32 v) {
    char b[16];
    snprintf(b, sizeof b, "%X", (unsigned)v);
    return std::string(b);
  };
  std::vector<std::string> want;
  for (int i = 0; i < 8; ++i) {
    const u32 f[4] = {i == 2 ? c.sb : kOff, i == 2 ? c.eb : kOff, i == 2 ? c.sp : kOff,
                      i == 2 ? c.ep : kOff};
    const char* names[4] = {"StartBlock", "EndBlock", "StartPage", "EndPage"};
    for (int k = 0; k < 4; ++k)
      want.push_back("SnUpdateinfo[" + std::to_string(i) + "]." + names[k] + " = " + hex(f[k]) +
                     "\n");
  }
  std::vector<std::string> got;
  for (const std::string& l : sim::DebugLines())
    if (l.rfind("SnUpdateinfo[", 0) == 0) got.push_back(l);
  EXPECT_EQ(got, want);
}

// This build's device: 2048 words per page, 64 pages, so 131072 per block.
INSTANTIATE_TEST_SUITE_P(
    ThisBuild, SnsRanges,
    ::testing::Values(
        RangeCase{"WithinOnePage", 272384, 100, 2, 2, 5, 5},
        RangeCase{"OnePageFromABoundaryTakesTheNextToo", 262144, 2048, 2, 2, 0, 1},
        RangeCase{"FromWord0", 0, 2048, 0, 0, 0, 1},
        RangeCase{"EmptyRangeIsItsPage", 0, 0, 0, 0, 0, 0},
        RangeCase{"MidPage", 5 * 2048 + 100, 2048, 0, 0, 5, 6},
        RangeCase{"IntoTheNextBlock", 3 * 131072 + 63 * 2048, 2048, 3, 4, 63, 0},
        RangeCase{"LastPageOfTheDevice", 1023 * 131072 + 63 * 2048 + 2000, 47, 1023, 1023, 63, 63},
        RangeCase{"StartAllOnesDisables", 0xFFFFFFFFu, 100, kOff, kOff, kOff, kOff},
        RangeCase{"MoreThanAPageDisables", 262144, 2049, kOff, kOff, kOff, kOff},
        RangeCase{"TwoPagesDisable", 262144, 4096, kOff, kOff, kOff, kOff}),
    [](const ::testing::TestParamInfo<RangeCase>& i) { return std::string(i.param.name); });

// Every one of the sixteen settings is required, and the first one missing
// is named; the host memory stays untouched.
TEST_F(SnsTest, MissingSettingRaisesWithItsName) {
  for (const std::string& name : {StartName(1), SizeName(4), SizeName(8)}) {
    Ranges({});
    Config().settings.erase(name);
    Stop();
    BadBlockMgr* m = Construct(kSns, Geometry());
    Raised r = Catch([&] { m->Initialize(); });
    ASSERT_TRUE(r.raised) << name;
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.text, "Missing parameter: " + name);
    EXPECT_EQ(r.file, kFileName);
    EXPECT_EQ(host().LiveBlocks(), 0u);
  }
}

// The scheme closes an (empty) series of program-map edits, and edits no
// block flag itself.
TEST_F(SnsTest, InitializeAppliesTheMapsUnchanged) {
  Ranges({{1, {272384, 100}}});
  MakeSns();
  EXPECT_EQ(host().Applies().size(), 1u);
  EXPECT_EQ(host().BlockFlagSets(), 0u);
}

// ---- the devices served ----

struct GeoCase {
  const char* name;
  Geometry g;
  bool served;
};

void PrintTo(const GeoCase& c, std::ostream* os) { *os << c.name; }

class SnsGeometry : public SnsTest, public ::testing::WithParamInterface<GeoCase> {};

// A page must be k units of 1024 data bytes and 32 spare bytes. A served
// device gets every unit of a page re-encoded, and nothing outside the page
// is written (the sanitizer build watches the buffers).
TEST_P(SnsGeometry, ServesOnlyWholeUnits) {
  const GeoCase& c = GetParam();
  Ranges({{1, {c.g.main_words * c.g.pages * 2, 1}}});  // logical 2, page 0
  BadBlockMgr* m = Construct(kSns, c.g);
  Raised r = Catch([&] { m->Initialize(); });
  if (!c.served) {
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.code, 552u);
    EXPECT_EQ(r.text, "SNS needs 1024-byte units with 32 spare bytes each");
    EXPECT_EQ(r.file, kFileName);
    EXPECT_EQ(host().LiveBlocks(), 0u);
    return;
  }
  ASSERT_FALSE(r.raised) << r.code << " " << r.text;
  Window w(c.g, 2, 1);
  const std::vector<u8> in = w.Page(2, 0);
  Given g = Get(m, w, 2, 0);
  EXPECT_EQ(Out(g, c.g), Encoded(in));
  EXPECT_EQ(w.Page(2, 0), in) << "the image window must not change";
}

INSTANTIATE_TEST_SUITE_P(
    Pages, SnsGeometry,
    ::testing::Values(
        GeoCase{"ThisBuild", Geometry::ThisBuild(), true},
        GeoCase{"Large4K", Geometry::Large4K(), true},
        GeoCase{"Wide16", Geometry::Wide16(), true},
        GeoCase{"Small512", Geometry::With(1024, 32, 512, 16, 8, 20), false},
        GeoCase{"HalfUnit", Geometry::With(1024, 64, 1536, 48, 8, 20), false},
        GeoCase{"SpareTooLarge", Geometry::With(1024, 64, 2048, 128, 8, 20), false},
        GeoCase{"SpareTooSmall", Geometry::With(1024, 64, 2048, 32, 8, 20), false},
        GeoCase{"Wide16Small", Geometry::With(1024, 32, 256, 8, 16, 20), false}),
    [](const ::testing::TestParamInfo<GeoCase>& i) { return std::string(i.param.name); });

// ---- the pages handed out ----

// The page inside the range is a re-encoded copy: the image window keeps
// its bytes, and every socket's entry counts only through data[0].
TEST_F(SnsTest, PageInTheRangeIsReEncodedCopy) {
  Ranges({{1, {272384, 100}}});
  BBMgr_Skip_SNS* m = MakeSns();
  Window w(Geometry(), 1, 3);
  const std::vector<u8> in = w.Page(2, 5);
  sim::ClearDebugLines();
  Given g = Get(m, w, 2, 5);
  EXPECT_EQ(g.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  EXPECT_EQ(g.data[0], m->m_work_page_p);
  EXPECT_EQ(Out(g), Encoded(in));
  EXPECT_EQ(w.Page(2, 5), in);
  EXPECT_EQ(TraceCount("update ECC : block = 2, page = 5\n"), 1u);

  // Bytes 1024..1055 of the image's main area give way to unit 0's spare.
  const std::vector<u8> out = Out(g);
  EXPECT_TRUE(std::equal(in.begin(), in.begin() + 1024, out.begin()));
  EXPECT_TRUE(std::equal(in.begin() + 1056, in.begin() + 2080, out.begin() + 1056));
  for (u32 i : {1024u, 1032u, 1054u, 1055u, 2080u, 2088u, 2110u, 2111u}) EXPECT_EQ(out[i], 0xFF) << i;

  // The neighbours and the same page of other blocks are the image's own.
  for (auto lp : {std::pair<u32, u32>{2, 4}, {2, 6}, {1, 5}, {3, 5}}) {
    Given o = Get(m, w, lp.first, lp.second);
    EXPECT_EQ(o.data[0], w.At(lp.first, lp.second)) << lp.first << "/" << lp.second;
  }
  EXPECT_EQ(TraceCount("update ECC : block = 2, page = 5\n"), 1u);
}

// Which pages of a range that crosses a block boundary are re-encoded:
// (3, 63) and (4, 0), none of their neighbours.
TEST_F(SnsTest, RangeAcrossABlockBoundary) {
  Ranges({{1, {3 * 131072 + 63 * 2048, 2048}}});
  BBMgr_Skip_SNS* m = MakeSns();
  Window w(Geometry(), 3, 2);
  const std::map<std::pair<u32, u32>, bool> pages = {
      {{3, 62}, false}, {{3, 63}, true}, {{4, 0}, true}, {{4, 1}, false}, {{3, 0}, false},
      {{4, 63}, false}};
  for (const auto& e : pages) {
    Given g = Get(m, w, e.first.first, e.first.second);
    const bool changed = g.data[0] != w.At(e.first.first, e.first.second);
    EXPECT_EQ(changed, e.second) << e.first.first << "/" << e.first.second;
  }
}

// An all-0xFF page is handed out as it is; the blank line is traced when the
// range lies in one block, and not when it spans two.
TEST_F(SnsTest, BlankPageIsHandedOutUnchanged) {
  Ranges({{1, {272384, 100}}, {2, {3 * 131072 + 63 * 2048, 2048}}});
  BBMgr_Skip_SNS* m = MakeSns();
  Window w(Geometry(), 2, 3);
  std::fill(w.At(2, 5), w.At(2, 5) + kPageBytes, 0xFF);
  std::fill(w.At(4, 0), w.At(4, 0) + kPageBytes, 0xFF);
  sim::ClearDebugLines();
  EXPECT_EQ(Get(m, w, 2, 5).data[0], w.At(2, 5));
  EXPECT_EQ(Get(m, w, 4, 0).data[0], w.At(4, 0));
  EXPECT_EQ(sim::DebugLines(), std::vector<std::string>{"SN Data is blank : block = 2, page = 5\n"});

  // One byte of data makes it a page to re-encode.
  w.At(2, 5)[2111] = 0xFE;
  const std::vector<u8> in = w.Page(2, 5);
  EXPECT_EQ(Out(Get(m, w, 2, 5)), Encoded(in));
}

// Two ranges over one page: the first decides and the page is encoded once,
// from the image's bytes. Encoding an encoded page again changes nothing.
TEST_F(SnsTest, OverlappingRangesEncodeOnceAndEncodingIsStable) {
  Ranges({{2, {272384, 100}}, {5, {262144 + 4 * 2048, 2048}}});
  BBMgr_Skip_SNS* m = MakeSns();
  Window w(Geometry(), 2, 1);
  const std::vector<u8> in = w.Page(2, 5);
  sim::ClearDebugLines();
  const std::vector<u8> once = Out(Get(m, w, 2, 5));
  EXPECT_EQ(TraceCount("update ECC : block = 2, page = 5\n"), 1u);
  EXPECT_EQ(once, Encoded(in));
  std::vector<u8> twice = once;
  m->SetSpareAreaValues(twice.data());
  EXPECT_EQ(twice, once);
  // Page 4 belongs to the second range only.
  EXPECT_EQ(Out(Get(m, w, 2, 4)), Encoded(w.Page(2, 4)));
}

// The skip layout and its count are BBMgr_Skip's.
TEST_F(SnsTest, TranslatesAsTheSkip) {
  Ranges({});
  BadBlockMgr* m = MakeSns();
  std::vector<u32> bad[4] = {{2, 3}, {}, {1}, {1023}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  Placed p = Translate(m, 2);
  EXPECT_EQ(std::vector<u32>(p.phys, p.phys + 4), (std::vector<u32>{4, 2, 3, 2}));
  EXPECT_EQ(m->NumBlocksProgGet(), 1004u);
  EXPECT_EQ(m->NumBlocksReadGet(), 1004u);
  Placed past = Translate(m, 1023);
  EXPECT_TRUE(past.error.raised);
  EXPECT_EQ(past.error.code, 40u);
}

// ---- the codec members ----

// The bit-serial path through the members gives the parity iGenBch writes:
// the unit's 1033 message bytes in reverse order, one bit per int, the
// remainder, and the 21 bytes packed from the end. iGenBch sets the sizes.
TEST_F(SnsTest, CodecMembersAgreeWithIGenBch) {
  Ranges({});
  BBMgr_Skip_SNS* m = MakeSns();
  EXPECT_FALSE(m->encode_bch()) << "no sizes before iGenBch";
  std::vector<u8> unit(1056, 0xFF);
  for (u32 i = 0; i < 1024; ++i) unit[i] = (u8)(i * 31 + 7);
  unit[1024] = 0x5A;  // spare byte 0 belongs to the message too
  std::vector<u8> spare(unit.begin() + 1024, unit.end());
  EXPECT_EQ(m->iGenBch(unit.data(), spare.data()), 0);
  EXPECT_EQ(m->m_bch_code_len, 8432u);
  EXPECT_EQ(m->m_bch_msg_len, 8264u);
  EXPECT_EQ(spare[0], 0x5A);

  std::vector<u8> reversed(1033);
  m->iChangeToBch(unit.data(), reversed.data());
  EXPECT_EQ(reversed[0], unit[1032]);
  EXPECT_EQ(reversed[1032], unit[0]);
  m->vByte2Bit(reversed.data(), m->m_bch_msg_bits_p, 1033);
  ASSERT_TRUE(m->encode_bch());
  std::vector<int> par(m->m_bch_par_bits_p, m->m_bch_par_bits_p + 168);
  std::vector<u8> packed(21, 0xFF);
  m->vBit2ByteMem(par.data(), packed.data(), 168);
  EXPECT_EQ(packed, std::vector<u8>(spare.begin() + 9, spare.begin() + 30));
}

// ---- memory ----

// Two work arrays of 33056 and 672 bytes and two pages, all freed by
// DeleteObj; the destructor's trace lines in order.
TEST_F(SnsTest, DeleteObjFreesEveryBuffer) {
  Ranges({{1, {272384, 100}}});
  BadBlockMgr* m = MakeSns();
  EXPECT_EQ(host().LiveBlocks(), 4u);
  EXPECT_EQ(host().LiveBytes(), 33056u + 672u + 2u * kPageBytes);
  m->Initialize();  // a second Initialize keeps the buffers it has
  EXPECT_EQ(host().LiveBlocks(), 4u);
  sim::ClearDebugLines();
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
  EXPECT_EQ(sim::DebugLines(), (std::vector<std::string>{"BBMgr_Skip: dtor\n", "BBMgr_Skip: dtor\n",
                                                         "BadBlockMgr: dtor\n"}));
  host().EndJob();
  EXPECT_TRUE(host().Leaks().empty());
}

// The host refuses the n-th of the four allocations: 553 with the scheme's
// text, and DeleteObj returns the buffers taken before it.
TEST_F(SnsTest, RefusedAllocationRaisesAndDeleteLeavesNothing) {
  for (u32 n = 1; n <= 4; ++n) {
    Ranges({{1, {272384, 100}}});
    Stop();
    BadBlockMgr* m = Construct(kSns, Geometry());
    host().SetAllocFailure(host().AllocCalls() + n, false);
    Raised r = Catch([&] { m->Initialize(); });
    ASSERT_TRUE(r.raised) << n;
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.text, "Allocation of SNS buffers Failed.");
    EXPECT_EQ(r.file, kFileName);
    EXPECT_EQ(host().LiveBlocks(), n - 1);
    EXPECT_EQ(Delete(m), 0u) << n;
    EXPECT_EQ(PoolLive(), 0);
    host().EndJob();
    EXPECT_TRUE(host().Leaks().empty()) << n;
  }
}

// Initialize refused before any buffer: nothing to free, nothing left.
TEST_F(SnsTest, RefusedInitializeLeavesNothing) {
  for (bool geometry : {false, true}) {
    Ranges({});
    if (!geometry) Config().settings.erase(SizeName(8));
    Stop();
    BadBlockMgr* m =
        Construct(kSns, geometry ? Geometry::With(1024, 32, 512, 16, 8, 20) : Geometry());
    Raised r = Catch([&] { m->Initialize(); });
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.code, geometry ? 552u : 553u);
    EXPECT_EQ(Delete(m), 0u);
    EXPECT_EQ(PoolLive(), 0);
    host().EndJob();
    EXPECT_TRUE(host().Leaks().empty());
  }
}

}  // namespace
}  // namespace bbmtest
