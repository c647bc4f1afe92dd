// "Skip ECC BL" on the scheme rig: the per-socket boot record of where image
// blocks 1..32 lie, the boot page built from it with SmartMedia codes in the
// spare area, the geometry it refuses and refused host memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "schemes/partition/BBMgr_Skip_ECC_BL.h"
#include "sim/Rtos.h"
#include "tests/schemes/partition/BootPagesOracle.h"
#include "tests/schemes/partition/QmpRig.h"

namespace bbmtest {
namespace qmptest {
namespace {

constexpr u32 kEccBl = 0x105;
using bootoracle::BootPage;

class SkipEccBlTest : public QmpTest {
 protected:
  BBMgr_Skip_ECC_BL* Make(Raised* raised = nullptr, const Geometry& g = Geometry::ThisBuild()) {
    Config().map_blocks = std::max(g.blocks, kBlocks);  // the job maps cover the device
    return MakeAs<BBMgr_Skip_ECC_BL>(kEccBl, g, raised);
  }
  static std::vector<u8> Record(BBMgr_Skip_ECC_BL* m, u32 s) {
    const u8* r = m->m_pBootRecord[s].get();
    return std::vector<u8>(r, r + 32);
  }
  static std::vector<u8> Counting(u32 from, u32 n, u32 skip = kNone) {
    std::vector<u8> v;
    for (u32 b = from; v.size() < n; ++b)
      if (b != skip) v.push_back((u8)b);
    return v;
  }
};

TEST_F(SkipEccBlTest, RecordHoldsTheLowBytesOfTheNextImageBlocks) {
  Partitions({{0, 99, 90}});
  BBMgr_Skip_ECC_BL* m = Make();
  // Before the first scan the record reads FF.
  EXPECT_EQ(Record(m, 2), std::vector<u8>(32, 0xFF));
  ASSERT_EQ(PowerUpSeries(m, {{}, {3}, {}, {}}), 0);
  EXPECT_EQ(Record(m, 0), Counting(1, 32));        // 01 02 03 .. 20
  EXPECT_EQ(Record(m, 1), Counting(1, 32, 3));     // 01 02 04 05 .. 21
  EXPECT_EQ(m->m_pBootRecord[1][32], 0x22);        // byte 32 stays off the page
  Stop();

  // Image blocks past every partition are not mapped.
  Partitions({{0, 9, 5}});
  m = Make();
  ASSERT_EQ(PowerUpSeries(m, {{}, {}, {}, {}}), 0);
  std::vector<u8> want = Counting(1, 9);
  want.resize(32, 0xFF);
  EXPECT_EQ(Record(m, 0), want);
  Stop();

  // Only the low byte of a block number is kept: 420 bad blocks put image
  // block 1 on 0x1A5.
  Partitions({{0, 1023, 500}});
  std::vector<u32> bad;
  for (u32 b = 1; b <= 420; ++b) bad.push_back(b);
  m = Make(nullptr, Geometry::With(1024, 64, 2048, 64, 8, 420));
  ASSERT_EQ(PowerUpSeries(m, {bad, {}, {}, {}}), 0);
  EXPECT_EQ(Translate(m, 1).phys[0], 0x1A5u);
  EXPECT_EQ(Record(m, 0)[0], 0xA5);
}

TEST_F(SkipEccBlTest, BootPageCarriesEachSocketsRecordAndItsCodes) {
  Partitions({{0, 99, 90}});
  BBMgr_Skip_ECC_BL* m = Make();
  ASSERT_EQ(PowerUpSeries(m, {{}, {3}, {1, 2}, {40}}), 0);
  Window w(Geometry::ThisBuild(), 0, 2);
  const std::vector<u8> image = w.Page(0, 0);
  Delivered d = PageData(m, w, 0, 0);
  ASSERT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  const std::vector<std::vector<u8>> records = {Counting(1, 32), Counting(1, 32, 3),
                                                Counting(3, 32), Counting(1, 32)};
  for (u32 s = 0; s < 4; ++s) {
    SCOPED_TRACE(s);
    ASSERT_NE(d.data[s], nullptr);
    ASSERT_NE(d.data[s], w.At(0, 0));
    const std::vector<u8> got(d.data[s], d.data[s] + kPageBytes);
    EXPECT_EQ(got, BootPage(image, kMain, records[s]));
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 8, image.begin()));
    EXPECT_TRUE(std::equal(got.begin() + 40, got.begin() + kMain, image.begin() + 40));
    EXPECT_EQ(std::vector<u8>(got.begin() + kMain + 32, got.end()), std::vector<u8>(32, 0xFF));
  }
  // Sockets 0 and 3 have the same record, so the same page.
  EXPECT_EQ(std::memcmp(d.data[0], d.data[3], kPageBytes), 0);
  EXPECT_NE(std::memcmp(d.data[0], d.data[1], kPageBytes), 0);

  // Every other page is the image's, one buffer for all.
  for (auto bp : std::vector<std::pair<u32, u32>>{{0, 1}, {1, 0}}) {
    d = PageData(m, w, bp.first, bp.second);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
    for (u32 s = 0; s < 4; ++s) EXPECT_EQ(d.data[s], w.At(bp.first, bp.second));
  }
}

TEST_F(SkipEccBlTest, LargerPagesKeepTheCodesInTheFirst32SpareBytes) {
  Partitions({{0, 99, 90}});
  const Geometry g = Geometry::Large4K();
  BBMgr_Skip_ECC_BL* m = Make(nullptr, g);
  ASSERT_EQ(PowerUpSeries(m, {{}, {}, {}, {}}), 0);
  Window w(g, 0, 1);
  const std::vector<u8> image = w.Page(0, 0);
  Delivered d = PageData(m, w, 0, 0);
  ASSERT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  const std::vector<u8> got(d.data[0], d.data[0] + g.PageBytes());
  EXPECT_EQ(got, BootPage(image, 4096, Counting(1, 32)));
  EXPECT_EQ(std::vector<u8>(got.begin() + 4096 + 32, got.end()), std::vector<u8>(96, 0xFF));
}

TEST_F(SkipEccBlTest, SmallPagesAreRefused) {
  Partitions({{0, 99, 90}});
  Raised r;
  Make(&r, Geometry::With(1024, 32, 512, 16, 8, 20));
  EXPECT_EQ(r.code, 552u);
  EXPECT_EQ(r.text, "Skip ECC BL needs pages of at least 2048 main and 32 spare bytes");
  EXPECT_EQ(r.file, kSkipEccBlFile);
  EXPECT_TRUE(FlagCalls().empty());
}

// Every host allocation of each boot-page scheme's Initialize refused in
// turn: the maps and then its own buffers (0x105 a record and a page per
// socket, 0x56 a remapped list per socket; 0xED takes only the maps).
TEST_F(SkipEccBlTest, RefusedHostMemoryRaisesAndIsNotLeaked) {
  Partitions({{0, 99, 90}});
  for (u32 n = 1; n <= 16; ++n) m_cfg.settings[Name(n, "Attribute")] = 0;
  const std::vector<std::pair<u32, const char*>> ids = {
      {kEccBl, kSkipEccBlFile}, {0x56, "..\\BBMgr_BH200_Broadcom"}, {0xED, "..\\BBMgr_Skip_MPF_BTSS"}};
  const std::vector<u32> own = {8, 4, 0};
  for (size_t k = 0; k < ids.size(); ++k) {
    SCOPED_TRACE(ids[k].first);
    EXPECT_EQ(RefusedAllocations(ids[k].first, Geometry::ThisBuild(), "Malloc is not successful.",
                                 ids[k].second),
              4 + own[k]);
  }
}

TEST_F(SkipEccBlTest, DestructorTracesItsLine) {
  Partitions({{0, 99, 90}});
  BadBlockMgr* m = Make();
  sim::ClearDebugLines();
  EXPECT_EQ(Delete(m), 0u);
  const std::vector<std::string> lines = sim::DebugLines();
  const auto own = std::find(lines.begin(), lines.end(), "BBMgr_Skip_ECC_BL: dtor\n");
  ASSERT_NE(own, lines.end());
  EXPECT_EQ(std::count(lines.begin(), lines.end(), *own), 1);
  EXPECT_LT(own - lines.begin(),
            std::find(lines.begin(), lines.end(), "BBMgr_Qualcomm: dtor\n") - lines.begin());
}

}  // namespace
}  // namespace qmptest
}  // namespace bbmtest
