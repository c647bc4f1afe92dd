// The Monahans + FlashFX 4.1 composite on the rig: which inner scheme a bad
// block reaches, the settings and sizes it refuses, translation past the
// volume, the shared builder's refusal of an unknown id, and the pool.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/reserved/BBMgr_Monahans_FX41_MIX.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_Monahans_FX41_MIX) <= LM_Phapi::kPsHeapSize, "pool");

const u32 kMix = 0xEC;

class MixRig : public BbmTest {
 protected:
  void SetUp() override {
    BbmTest::SetUp();
    Config().map_blocks = 8192;
  }
  BadBlockMgr* MakeMix(const std::vector<std::pair<const char*, u32>>& settings,
                       const Geometry& g = Geometry::ThisBuild(), Raised* r = nullptr) {
    Set("Bad block handling type", kMix);
    for (const auto& st : settings) Set(st.first, st.second);
    return MakeCaught(kMix, g, r);
  }
  static std::vector<u32> ListOf(const BadBlockMgr* m, int s) {
    std::vector<u32> v;
    for (u32 i = 0; i < m->m_num_listed[s]; ++i) v.push_back(m->m_bad_list_p[s][i].blk);
    return v;
  }
};

// A bad block in the volume reaches both inner schemes (in the volume's
// numbering for the FlashFX one); one in the reserve only the Monahans one.
// A translation in the reserve is refused. Both inner schemes leave the pool
// with the composite.
TEST_F(MixRig, BadBlocksReachTheirInnerSchemes) {
  BadBlockMgr* m = MakeMix({{"MON: Number of Reserved blocks", 5}});
  ASSERT_NE(m, nullptr);
  const std::vector<u32> bad[4] = {{500, 1020}, {}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  const auto* mix = static_cast<BBMgr_Monahans_FX41_MIX*>(m);
  EXPECT_EQ(ListOf(mix->m_Monahans_p, 0), (std::vector<u32>{500, 1020}));
  EXPECT_EQ(ListOf(mix->m_FX41_p, 0), (std::vector<u32>{494}));
  // The volume's highest free block: its map pair takes 1018 and 1017.
  EXPECT_EQ(Translate(m, 500).phys[0], 1016u);
  const Placed p = Translate(m, 1019);
  EXPECT_EQ(p.error.code, 553u);
  EXPECT_EQ(p.error.text, "BlockNumTranslate() blk over range!");
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

// What Initialize refuses, before any inner scheme is built or from the
// inner Monahans scheme; the pool and host stay clean.
TEST_F(MixRig, RefusalsInInitialize) {
  const struct {
    Geometry g;
    std::vector<std::pair<const char*, u32>> settings;
    const char* text;
  } cases[] = {
      // (Settings stay set for the cases after.)
      {Geometry::ThisBuild(), {}, "Missed Special Feature 'MON: Number of Reserved blocks'"},
      {Geometry::With(1024, 32, 512, 16, 8, 20), {{"MON: Number of Reserved blocks", 5}},
       "Only 2048 page devices supportted by this BBM now"},
      {Geometry::ThisBuild(),
       {{"MONFX41_MIX: Monahans blocks", 0}, {"MON: Number of Reserved blocks", 5}},
       "Parameter out of range: MONFX41_MIX: Monahans blocks"},
      {Geometry::ThisBuild(),
       {{"MONFX41_MIX: Monahans blocks", 1000}, {"MON: Number of Reserved blocks", 24}},
       "Parameter out of range: MON: Number of Reserved blocks"},
  };
  for (const auto& c : cases) {
    Raised r;
    BadBlockMgr* m = MakeMix(c.settings, c.g, &r);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(r.code, 553u) << c.text;
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(Delete(m), 0u);
    EXPECT_EQ(PoolLive(), 0);
    Stop();
  }
}

// The inner builder refuses an id no scheme has.
TEST_F(MixRig, BuilderRefusesAnUnknownId) {
  BadBlockMgr::BB_SCHEME_PARAMS p = Params(Geometry::ThisBuild());
  const Raised r = Catch([&] { BBMgr_Monahans_FX41_MIX::Construct(&p, 0x3FF); });
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "Unsupported  ID=0x3FF");
}

}  // namespace
}  // namespace bbmtest
