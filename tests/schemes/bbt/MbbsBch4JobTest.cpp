// Whole jobs of the MBBS scheme with the BCH-4 table (0xF9) on the small
// device (64 blocks of 8 pages) with the fully marked preset (DUT1 none, DUT2
// block 3, DUT3 blocks 5 and 17, DUT4 blocks 1 and 63), the devices kept from
// job to job: a fresh set, the same set read back from its tables, and a set
// where one socket's tables were erased.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "sim/Rtos.h"
#include "tests/schemes/bbt/MbbsBch4Oracle.h"
#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

class MbbsBch4Job : public JobTest {
 protected:
  void Settings() {
    UseSmallJobDevice();
    Set("Bad block handling type", 0xF9);
    Set("bad block detection", 2);
    const u32 parts[2][3] = {{0, 6, 9}, {9, 40, 50}};
    for (u32 i = 0; i < 2; ++i) {
      const std::string base = "ALG_MBBS: Partition " + std::to_string(i) + " ";
      Set(base + "Start", parts[i][0]);
      Set(base + "Length", parts[i][1]);
      Set(base + "Size", parts[i][2]);
    }
    UseMarkedPreset();
    MakeImage();
  }
  // Partition 0 in place (bad blocks are holes), partition 1 skip-mapped,
  // the tables on the two top good blocks with the given versions.
  void ExpectLayout(int d, u8 version, const std::vector<u8>* body = nullptr) {
    const std::vector<u32> marked = MarkedBlocks(d);
    const std::set<u32> bad(marked.begin(), marked.end());
    Layout l;
    for (u32 b = 0; b < Blocks(); ++b)
      if (!bad.count(b)) l[b] = Nothing();
    for (u32 b = 0; b < 6; ++b)
      if (!bad.count(b)) l[b] = Img(b);
    u32 phys = 9;
    for (u32 lb = 9; lb < 49; ++lb, ++phys) {
      while (bad.count(phys)) ++phys;
      l[phys] = Img(lb);
    }
    const u32 main = d == 3 ? 62 : 63;
    l[main] = Pages({{0, mbbsoracle::PhysicalPage(body ? std::vector<u32>{} : marked, false,
                                                  version, body)}});
    l[main - 1] = Pages({{0, mbbsoracle::PhysicalPage(body ? std::vector<u32>{} : marked, true,
                                                      version, body)}});
    for (u32 p = 1; p < Pages(); ++p) {
      EXPECT_FALSE(Programmed(d, main, p)) << p;
      EXPECT_FALSE(Programmed(d, main - 1, p)) << p;
    }
    EXPECT_TRUE(HoldsLayout(d, l));
  }
  // The table body as the fresh set got it.
  std::vector<u8> Body(int d) {
    std::vector<u8> page = mbbsoracle::PhysicalPage(MarkedBlocks(d), false, 0xFF);
    std::vector<u8> body(2048);
    for (u32 j = 0; j < 4; ++j)
      std::copy(page.begin() + 520 * j, page.begin() + 520 * j + 512, body.begin() + 512 * j);
    return body;
  }
};

TEST_F(MbbsBch4Job, FreshSetThenReadBackThenOneSocketErased) {
  Settings();
  StartJob();
  for (u32 b = 0; b < 64; ++b) {
    const bool on = b <= 5 || (b >= 9 && b <= 48) || b == 62 || b == 63;
    EXPECT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), on) << b;
  }
  ASSERT_TRUE(PowerUp().ok());
  EraseProgramVerify(64);
  EXPECT_TRUE(FailReports().empty());
  const std::vector<std::vector<std::pair<u32, u8>>> fields = {
      {}, {{0, 0x3F}}, {{1, 0xF3}, {4, 0xF3}}, {{0, 0xF3}, {15, 0x3F}}};
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    ExpectLayout(d, 0xFF);
    const std::vector<u8> table = DevicePage(d, d == 3 ? 62 : 63, 0);
    for (const auto& f : fields[d]) EXPECT_EQ(table[f.first], f.second) << f.first;
    EXPECT_TRUE(ReadsBack(d, 9, 40, [&](u32 lb, u32 p) { return ImagePage(lb, p); }));
  }
  EXPECT_TRUE(Untouched(1, 3));
  EXPECT_TRUE(Untouched(2, 5));
  EXPECT_TRUE(Untouched(3, 1));
  KeptDevices k = KeepDevices();
  Stop();

  // The same devices: every table is found and the marks are not scanned.
  Settings();
  StartJobOn(k);
  sim::ClearDebugLines();
  ASSERT_TRUE(PowerUp().ok());
  EXPECT_TRUE(sim::DebugContains("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n"));
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify(64);
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    const std::vector<u8> body = Body(d);
    ExpectLayout(d, 0x00, &body);
  }
  k = KeepDevices();
  Stop();

  // DUT3's tables erased: the marks decide, the others keep their bodies.
  Settings();
  StartJobOn(k);
  for (u32 b : {63u, 62u}) prog().Device(2)->Poke(Row(b, 0), 0, std::vector<u8>(PageBytes(), 0xFF));
  ASSERT_TRUE(PowerUp().ok());
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify(64);
  for (int d = 0; d < 4; ++d) {
    SCOPED_TRACE("DUT " + std::to_string(d + 1));
    if (d == 2) {
      ExpectLayout(d, 0xFF);
      continue;
    }
    const std::vector<u8> body = Body(d);
    ExpectLayout(d, 0x01, &body);
  }
}

}  // namespace
}  // namespace enginetest
