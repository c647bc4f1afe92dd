// Translation and block counts of the skip-style schemes, every registry id:
// the skip from block 0 over one socket's own list, error 40 past the device,
// block 0 pinned by Check_image_ECC and OMAP4FX7500, the three-argument form
// with a start, and what each scheme answers about itself.
#include <string>
#include <vector>

#include "bbm/BBMgr_Skip.h"
#include "schemes/skip/BBMgr_SKIP_OMAP4FX7500.h"
#include "schemes/skip/BBMgr_Skip_BBMark.h"
#include "schemes/skip/BBMgr_Skip_BCH24EC.h"
#include "schemes/skip/BBMgr_Skip_Inventec.h"
#include "schemes/skip/BBMgr_Skip_RGB.h"
#include "schemes/skip/BBMgr_Skip_With_ReedSolomonECC.h"
#include "schemes/skip/BBMgr_Skip_with_Check_image_ECC.h"
#include "sim/Host.h"
#include "tests/schemes/kit/Oracles.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

const u32 kInventec = 0x58;
const u32 kRGB = 0x5E;
const u32 kReedSolomon = 0xF2;

struct IdCase {
  u32 id;
  const char* name;
  const char* file;  // the file error 40 names
  bool pinned;       // logical block 0 always on physical block 0
  bool three_arg;    // has BBMgr_Skip's three-argument BlockNumTranslate
  bool mark_table;   // HasSpecialBBmark
  int bbm_erase;     // NeedBBMStyleErase
  u32 extra;         // blocks counted past the plain skip count
};

void PrintTo(const IdCase& c, std::ostream* os) { *os << c.name; }

const IdCase kIds[] = {
    {0x3C, "Skip_BBMark", "..\\BBMgr_Skip_BBMark", false, true, true, 0, 0},
    {0x17, "Thales", "..\\BBMgr_Thales_Nav_Skip", false, false, false, 0, 0},
    {0x96, "Magellan", "..\\BBMgr_Magellan_Nav_Skip", false, false, true, 0, 0},
    {0x92, "EMP", "..\\BBMgr_EMP_SDKR2A", false, false, true, 0, 0},
    {0xFB, "BCH24EC", "..\\BBMgr_Skip", false, true, false, 0, 0},
    {0xF2, "ReedSolomon", "..\\BBMgr_Skip", false, true, false, 0, 1},
    {0xB5, "AliasB5", "..\\BBMgr_Skip", false, true, false, 0, 0},
    {0x116, "Alias116", "..\\BBMgr_Skip", false, true, false, 0, 0},
    {0x12B, "Alias12B", "..\\BBMgr_Skip", false, true, false, 0, 0},
    {0x58, "Inventec", "..\\BBMgr_Skip_Inventec", false, true, false, 0, 0},
    {0x5E, "RGB", "..\\BBMgr_Skip_RGB", false, true, false, 0, 0},
    {0xFE, "CheckImageECC", "..\\BBMgr_Skip", true, true, false, 1, 0},
    {0xE4, "OMAP4FX7500", "..\\BBMgr_Skip", true, true, false, 0, 0},
};

// The block that logical block l lands on by the skip from block 0: the
// (l + 1)-th block not in bad.
u32 NthGood(const std::vector<u32>& bad, u32 l) { return kit::KthGood(bad, l); }

class SkipIdTest : public BbmTest, public ::testing::WithParamInterface<IdCase> {
 protected:
  void SetUp() override {
    BbmTest::SetUp();
    const u32 id = GetParam().id;
    if (id == 0x3C) Config().settings["Bad Block Marker Offset"] = 1;
    if (id == kRGB) {
      // A small required-good area that fits every geometry used here and
      // holds none of the bad blocks the tests report.
      Config().settings["Required good block area: Start block"] = 14;
      Config().settings["Required good block area: Number of blocks"] = 2;
    }
  }

  BadBlockMgr* MakeScheme(const Geometry& g = Geometry::ThisBuild()) {
    BadBlockMgr* m = Make(GetParam().id, g);
    m->NewDevicesNotify();
    return m;
  }

  // Puts blocks into socket s's list as the engine's reports do. Inventec
  // refuses every report of blocks 0 to 9, so its list is written directly:
  // the translation reads nothing but the list.
  void ListOn(BadBlockMgr* m, int s, const std::vector<u32>& blocks) {
    for (u32 b : blocks) {
      if (GetParam().id == kInventec) {
        m->m_bad_list_p[s][m->m_num_listed[s]++].blk = b;
        ++m->m_num_found[s];
      } else {
        ASSERT_EQ(m->ReportBadBlock((u16)(1u << s), b), 0) << "block " << b;
      }
    }
  }

  // The three-argument form, through the class that declares it.
  void Translate3(BadBlockMgr* m, u32 logical, u32 phys[4], u32 start) {
    switch (GetParam().id) {
      case 0x3C: static_cast<BBMgr_Skip_BBMark*>(m)->BlockNumTranslate(logical, phys, start); break;
      case kInventec: static_cast<BBMgr_Skip_Inventec*>(m)->BlockNumTranslate(logical, phys, start); break;
      case kRGB: static_cast<BBMgr_Skip_RGB*>(m)->BlockNumTranslate(logical, phys, start); break;
      default: static_cast<BBMgr_Skip*>(m)->BlockNumTranslate(logical, phys, start); break;
    }
  }
};

TEST_P(SkipIdTest, SkipsTheListedBlocksOfEachSocketOnly) {
  const std::vector<u32> bad = {2, 3, 7};
  const u32 want[][2] = {{0, 0}, {1, 1}, {2, 4}, {3, 5}, {4, 6}, {5, 8}, {6, 9}};
  BadBlockMgr* m = MakeScheme();
  for (int s = 0; s < 4; ++s) {
    m->NewDevicesNotify();
    ListOn(m, s, bad);
    for (const auto& e : want) {
      Placed p = Translate(m, e[0]);
      ASSERT_FALSE(p.error.raised) << "logical " << e[0];
      for (int o = 0; o < 4; ++o)
        EXPECT_EQ(p.phys[o], o == s ? e[1] : e[0]) << "socket " << o << " logical " << e[0];
    }
    // Every block up to the last one the device holds.
    for (u32 l = 0; l <= kBlocks - 1 - (u32)bad.size(); ++l) {
      Placed p = Translate(m, l);
      ASSERT_FALSE(p.error.raised) << "logical " << l;
      ASSERT_EQ(p.phys[s], NthGood(bad, l)) << "socket " << s << " logical " << l;
      ASSERT_EQ(p.phys[(s + 1) % 4], l);
    }
  }
}

TEST_P(SkipIdTest, PastTheDeviceRaises40WithoutTextOnAnySocket) {
  const IdCase& c = GetParam();
  BadBlockMgr* m = MakeScheme();
  ListOn(m, 1, {2, 3, 7});
  Placed p = Translate(m, 1020);
  ASSERT_FALSE(p.error.raised);
  EXPECT_EQ(p.phys[1], 1023u);
  EXPECT_EQ(p.phys[0], 1020u);

  // Socket 1 active, then out of the active mask: the check covers it anyway.
  for (u16 active : {0xF, 0xD, 0x1}) {
    SetActive(active);
    p = Translate(m, 1021);
    EXPECT_TRUE(p.error.raised) << "active 0x" << std::hex << active;
    EXPECT_EQ(p.error.code, 40u);
    EXPECT_EQ(p.error.file, c.file);
    ASSERT_FALSE(host().Errors().empty());
    EXPECT_FALSE(host().Errors().back().has_text);
  }
  SetActive(0xF);

  // No bad block at all: the device's end and far past it.
  m->NewDevicesNotify();
  for (u32 l : {1023u, 1024u, 0xFFFFFFFFu}) {
    p = Translate(m, l);
    EXPECT_EQ(p.error.raised, l >= kBlocks) << "logical " << l;
    if (p.error.raised) {
      EXPECT_EQ(p.error.code, 40u);
      EXPECT_EQ(p.error.file, c.file);
    }
  }
}

TEST_P(SkipIdTest, BadBlock0MovesLogicalBlock0UnlessPinned) {
  const IdCase& c = GetParam();
  BadBlockMgr* m = MakeScheme();
  ListOn(m, 1, {0});
  const u32 want[][2] = {{0, c.pinned ? 0u : 1u}, {1, 2}, {2, 3}};
  for (const auto& e : want) {
    Placed p = Translate(m, e[0]);
    ASSERT_FALSE(p.error.raised);
    for (int s = 0; s < 4; ++s)
      EXPECT_EQ(p.phys[s], s == 1 ? e[1] : e[0]) << "socket " << s << " logical " << e[0];
  }
  if (c.pinned) {
    // Pinned with any start, on a socket whose whole list lies at the front.
    ListOn(m, 2, {0, 1, 2});
    u32 phys[4] = {9, 9, 9, 9};
    Translate3(m, 0, phys, 5);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(phys[s], 0u) << "socket " << s;
  }
}

// The schemes with BBMgr_Skip's three-argument form.
class ThreeArgTest : public SkipIdTest {};

TEST_P(ThreeArgTest, SkipsOnlyFromTheStart) {
  const IdCase& c = GetParam();
  BadBlockMgr* m = MakeScheme();
  ListOn(m, 3, {5, 11, 12});
  // Good blocks from 10 on: 10, 13, 14, 15; below the start nothing moves.
  const u32 want[][2] = {{4, 4}, {5, 5}, {9, 9}, {10, 10}, {11, 13}, {12, 14}, {13, 15}};
  for (const auto& e : want) {
    u32 phys[4] = {};
    Raised r = Catch([&] { Translate3(m, e[0], phys, 10); });
    ASSERT_FALSE(r.raised);
    EXPECT_EQ(phys[3], e[1]) << "logical " << e[0];
    EXPECT_EQ(phys[0], e[0]);
  }
  // Past the device from a start, too.
  u32 phys[4] = {};
  Raised r = Catch([&] { Translate3(m, 1022, phys, 1000); });
  EXPECT_FALSE(r.raised);
  m->NewDevicesNotify();
  ListOn(m, 3, {1020, 1021});
  r = Catch([&] { Translate3(m, 1022, phys, 1000); });
  EXPECT_EQ(r.code, 40u);
  EXPECT_EQ(r.file, c.file);
}

TEST_P(SkipIdTest, CountsTheImageUpToTheDeviceLessItsAllowedBadBlocks) {
  const IdCase& c = GetParam();
  struct CountCase {
    Geometry g;
    u32 count;  // the plain skip count
  };
  Geometry half = Geometry::ThisBuild();
  half.img_blocks = 500;
  // More allowed bad blocks than blocks: the difference is unsigned, so the
  // image limits the count.
  Geometry tiny = Geometry::With(16, 64, 2048, 64, 8, 20);
  const CountCase cases[] = {{Geometry::ThisBuild(), 1004}, {half, 500}, {Geometry::Small(), 60},
                             {Geometry::Large2K(), 2008}, {tiny, 16}};
  for (const CountCase& k : cases) {
    BadBlockMgr* m = Make(c.id, k.g);
    EXPECT_EQ(m->NumBlocksProgGet(), k.count + c.extra) << k.g.blocks << " blocks";
    EXPECT_EQ(m->NumBlocksReadGet(), k.count + c.extra) << k.g.blocks << " blocks";
    // Bad blocks found do not change the count.
    Report(m, {{0xF, 30}, {0x1, 31}});
    EXPECT_EQ(m->NumBlocksProgGet(), k.count + c.extra);
    EXPECT_EQ(Delete(m), 0u);
  }
}

TEST_P(SkipIdTest, AnswersItsOwnQuestions) {
  const IdCase& c = GetParam();
  BadBlockMgr* m = MakeScheme();
  EXPECT_EQ(m->HasSpecialBBmark(), c.mark_table);
  EXPECT_EQ(m->GetSpecialBBmark() != nullptr, c.mark_table);
  EXPECT_EQ(m->NeedBBMStyleErase(), c.bbm_erase);
  // Constructed by the registry with a mark offset of 0; Skip_BBMark's own
  // offset setting (1 here) goes only into its table.
  EXPECT_EQ(m->GetBadBlockMarkOffset(), 0u);
}

std::string IdName(const ::testing::TestParamInfo<IdCase>& i) { return i.param.name; }

std::vector<IdCase> WithThreeArg() {
  std::vector<IdCase> v;
  for (const IdCase& c : kIds)
    if (c.three_arg) v.push_back(c);
  return v;
}

INSTANTIATE_TEST_SUITE_P(Ids, SkipIdTest, ::testing::ValuesIn(kIds), IdName);
INSTANTIATE_TEST_SUITE_P(Ids, ThreeArgTest, ::testing::ValuesIn(WithThreeArg()), IdName);

// The one block Skip_With_ReedSolomonECC counts past the plain skip is
// translated by the plain skip: on a socket with every allowed bad block
// there is no block left for it.
TEST_F(BbmTest, ReedSolomonExtraBlockHasNoPlaceOnAFullSocket) {
  BadBlockMgr* m = Make(kReedSolomon);
  ASSERT_EQ(m->NumBlocksProgGet(), 1005u);
  std::vector<std::pair<u16, u32>> bad;
  for (u32 b = 500; b < 520; ++b) bad.push_back({0x4, b});
  Report(m, bad);
  Placed p = Translate(m, 1003);
  ASSERT_FALSE(p.error.raised);
  EXPECT_EQ(p.phys[2], 1023u);
  EXPECT_EQ(p.phys[0], 1003u);
  p = Translate(m, 1004);
  EXPECT_EQ(p.error.code, 40u);
  EXPECT_EQ(p.error.file, "..\\BBMgr_Skip");
}

// A scheme derived from one of these classes overrides the three-argument
// form; the two-argument form must reach that override with start 0.
template <class Scheme>
class StartSpy : public Scheme {
 public:
  using Scheme::Scheme;
  using Scheme::BlockNumTranslate;
  void BlockNumTranslate(u32 logical, u32 phys[4], u32 start) override {
    starts.push_back(start);
    Scheme::BlockNumTranslate(logical, phys, start);
  }
  std::vector<u32> starts;
};

template <class Scheme>
class TwoArgumentFormTest : public BbmTest {};

using ThreeArgSchemes =
    ::testing::Types<BBMgr_Skip_BBMark, BBMgr_Skip_Inventec, BBMgr_Skip_RGB, BBMgr_Skip_BCH24EC,
                     BBMgr_Skip_With_ReedSolomonECC, BBMgr_Skip_with_Check_image_ECC,
                     BBMgr_SKIP_OMAP4FX7500>;
TYPED_TEST_SUITE(TwoArgumentFormTest, ThreeArgSchemes);

TYPED_TEST(TwoArgumentFormTest, CallsTheVirtualThreeArgumentFormWithStart0) {
  StartSpy<TypeParam> spy(kBlocks, kBlocks, kPages, kBadMax, kMain, kSpare, &this->host(), 8, 0, 0,
                          0, 0, 0, 0);
  u32 phys[4] = {};
  BadBlockMgr* m = &spy;
  m->BlockNumTranslate(6, phys);
  EXPECT_EQ(spy.starts, std::vector<u32>{0});
  EXPECT_EQ(phys[0], 6u);
}

}  // namespace
}  // namespace bbmtest
