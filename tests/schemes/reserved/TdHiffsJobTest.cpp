// A whole job of the HiFFS map-block scheme (0xD6) on four sockets with the
// bench's fully marked preset (DUT1 none, DUT2 block 3, DUT3 blocks 5 and
// 17, DUT4 blocks 1 and 1023): the map sectors on page 0 of blocks 1002 and
// 1003, replacements from the device end down, nothing else in the reserve,
// the verify and a read-back.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

const u32 kUsed = 20;

u32 Le32(const std::vector<u8>& v, size_t at) {
  return (u32)v[at] | (u32)v[at + 1] << 8 | (u32)v[at + 2] << 16 | (u32)v[at + 3] << 24;
}

class TdHiffsJob : public JobTest {};

TEST_F(TdHiffsJob, MapSectorsAndReplacementsOnTheDevices) {
  Set("Bad block handling type", 0xD6);
  NarrowMaps(0, kUsed);
  MakeImage(kUsed + 4);
  UseMarkedPreset();
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  ASSERT_TRUE(Erase().ok());
  sim::OpResult r = Program(0, Blocks());
  ASSERT_TRUE(r.ok()) << r.Describe();
  r = Verify(0, Blocks());
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_TRUE(FailReports().empty());

  const std::map<u32, u32> moved[4] = {{}, {{3, 1023}}, {{5, 1023}, {17, 1022}}, {{1, 1022}}};
  const u32 bad_slot[4] = {0, 0, 0, 21};  // 0: none
  for (int d = 0; d < 4; ++d) {
    Layout l;
    Straight(l, 0, kUsed, 0);
    for (u32 b = 1004; b < 1024; ++b) l[b] = Nothing();
    std::map<u32, u32> want_slots = {{0, 0x00FFFFFC}, {1, 0x00FFFFFC}};
    for (const auto& mv : moved[d]) {
      l[mv.first] = Nothing();
      l[mv.second] = Img(mv.first);
      want_slots[mv.second - 1002] = mv.first;
    }
    if (bad_slot[d]) {
      l.erase(1002 + bad_slot[d]);
      want_slots[bad_slot[d]] = 0x00FFFFF9;
    }
    EXPECT_TRUE(HoldsLayout(d, l)) << "DUT " << d + 1;
    EXPECT_TRUE(ReadsBack(d, 0, kUsed, [&](u32 b, u32 p) { return ImagePage(b, p); }));

    for (u32 copy = 0; copy < 2; ++copy) {
      const std::vector<u8> page = DevicePage(d, 1002 + copy, 0);
      ASSERT_EQ(page.size(), (size_t)PageBytes());
      EXPECT_EQ(Le32(page, 0), 0x5DB3C70Eu);
      EXPECT_EQ(Le32(page, 4), 1u - copy) << "DUT " << d + 1;
      EXPECT_EQ(Le32(page, 8), 0u);
      u32 sum = 0;
      for (size_t i = 0; i < 508; i += 4) sum += Le32(page, i);
      EXPECT_EQ(Le32(page, 508), sum) << "DUT " << d + 1;
      for (u32 k = 0; k < 120; ++k) {
        u32 want = k < 22 ? 0x00FFFFFFu : 0xFFFFFFFFu;
        if (want_slots.count(k)) want = want_slots[k];
        EXPECT_EQ(Le32(page, 12 + 4 * k), want) << "DUT " << d + 1 << " slot " << k;
      }
      for (size_t i = 492; i < 508; ++i) EXPECT_EQ(page[i], 0u);
      for (size_t i = 512; i < page.size(); ++i) ASSERT_EQ(page[i], 0xFF) << i;
    }
  }
}

}  // namespace
}  // namespace enginetest
