// The HCC EFFS list page scheme (0xA6) on the rig: refused geometries, the
// page of a socket the base check refused, the codec members, and memory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/skip/BBMgr_Skip_HCC_EFFS.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_Skip_HCC_EFFS) <= LM_Phapi::kPsHeapSize, "pool");

const u32 kId = 0xA6;
const char* const kFile = "..\\BBMgr_Skip_HCC_EFFS";

// The file system's CRC bit by bit (see the job tests).
u32 OracleCrc(const u8* d, size_t n) {
  u32 r = 1;
  for (size_t i = 0; i < n; ++i)
    for (int bit = 0; bit < 8; ++bit)
      r = ((r ^ (d[i] >> bit)) & 1u) ? (r >> 1) ^ 0x84088000u : r >> 1;
  return r;
}

u32 Le32(const u8* p) { return (u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24; }

struct GeoCase {
  const char* name;
  Geometry g;
};
void PrintTo(const GeoCase& c, std::ostream* os) { *os << c.name; }

class HccEffsGeometryTest : public BbmTest, public ::testing::WithParamInterface<GeoCase> {};

// Geometries whose fields would land past the page or in the wrong bytes.
TEST_P(HccEffsGeometryTest, IsRefusedWith552AndLeavesNothing) {
  BadBlockMgr* m = Construct(kId, GetParam().g);
  Raised r = Catch([&] { m->Initialize(); });
  EXPECT_EQ(r.code, 552u);
  EXPECT_EQ(r.file, kFile);
  EXPECT_EQ(r.text, "HCC EFFS list page needs 2048 + 12 or more bytes per page");
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Refused, HccEffsGeometryTest,
    ::testing::Values(GeoCase{"SmallPage", Geometry::With(1024, 32, 512, 16, 8, 20)},
                      GeoCase{"ShortSpare", Geometry::With(1024, 64, 2048, 8, 8, 20)},
                      GeoCase{"Main4K", Geometry::Large4K()}),
    [](const ::testing::TestParamInfo<GeoCase>& i) { return std::string(i.param.name); });

// A socket the base check refuses (block 0 bad) still gets its list page.
TEST_F(BbmTest, HccEffsBuildsThePageOfARefusedSocket) {
  BadBlockMgr* m = Make(kId);
  std::vector<u32> bad[4] = {{}, {}, {0, 300}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(EventLog().back(), "Block 0 is bad on Skt2");
  ASSERT_EQ(Fails().size(), 1u);
  Window w(Geometry::ThisBuild(), 0, 1);
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SAME_FOR_ALL;
  u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
  m->PageDataGet(0, 63, mode, data, w.impi);
  ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  const u8* p = data[2];
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::vector<u8>(p, p + 14),
            (std::vector<u8>{0x42, 0x23, 0x1A, 0xBB, p[4], p[5], p[6], p[7], 2, 0, 0, 0, 0x2C, 1}));
  EXPECT_EQ(Le32(p + 4), OracleCrc(p + 8, 2040));
  for (u32 i = 14; i < 2052; ++i) ASSERT_EQ(p[i], 0xFF) << "byte " << i;
  EXPECT_EQ(std::vector<u8>(p + 2056, p + 2060), (std::vector<u8>{0x53, 0x74, 0x98, 0x78}));
  for (u32 i = 2060; i < 2112; ++i) ASSERT_EQ(p[i], 0xFF) << "byte " << i;
  // Other pages of block 0 are the image's.
  m->PageDataGet(0, 62, mode, data, w.impi);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  EXPECT_EQ(data[2], w.At(0, 62));
}

// The CRC members agree with each other and with the target's rule.
TEST_F(BbmTest, HccEffsCrcMembersFollowTheTargetsRule) {
  u8 data[6] = {0x02, 0x00, 0x03, 0x00, 0x01, 0x02};
  u8 out[4] = {0, 0, 0, 0};
  const unsigned long whole = BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(out, data, 6);
  unsigned long step = 1;
  for (u8 b : data) step = BBMgr_Skip_HCC_EFFS::CRC32Helper(step, b);
  EXPECT_EQ(whole, step);
  EXPECT_EQ((u32)whole, OracleCrc(data, 6));
  EXPECT_EQ(Le32(out), (u32)whole);
  BBMgr_Skip_HCC_EFFS::CalculateECC_Page63_CRC32(out, nullptr, 6);
  EXPECT_EQ(Le32(out), 1u);
  // Bit k of the area adds (k + 1) x 0xFFFF: bits 0 and 33 give 0xFFFF ^ 34 x 0xFFFF.
  u8 area[8] = {0x01, 0, 0, 0, 0x02, 0, 0, 0};
  BBMgr_Skip_HCC_EFFS::CalculateECC_SpareArea(out, area, 8);
  EXPECT_EQ(Le32(out), 0xFFFFu ^ (34u * 0xFFFFu));
}

// Each page refused in turn: 553 with the scheme's text, nothing left.
TEST_F(BbmTest, HccEffsRefusedPageRaisesAndLeavesNothing) {
  for (u32 n = 1; n <= 4; ++n) {
    BadBlockMgr* m = Construct(kId, Geometry::ThisBuild());
    host().SetAllocFailure(host().AllocCalls() + n, false);
    Raised r = Catch([&] { m->Initialize(); });
    EXPECT_EQ(r.code, 553u) << "allocation " << n;
    EXPECT_EQ(r.text, "Allocation of HCC EFFS page Failed.") << "allocation " << n;
    EXPECT_EQ(Delete(m), 0u) << "allocation " << n;
    EXPECT_EQ(PoolLive(), 0);
    Stop();
  }
}

TEST_F(BbmTest, HccEffsDeleteTracesAndFreesEverything) {
  BadBlockMgr* m = Make(kId);
  std::vector<u32> bad[4] = {{3, 513}, {}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(host().LiveBlocks(), 4u);
  sim::ClearDebugLines();
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
  EXPECT_EQ(sim::DebugLines(),
            (std::vector<std::string>{"BBMgr_Skip_HCC_EFFS: dtor\n", "BBMgr_Skip: dtor\n",
                                      "BadBlockMgr: dtor\n"}));
  host().EndJob();
  EXPECT_TRUE(host().Leaks().empty());
}

}  // namespace
}  // namespace bbmtest
