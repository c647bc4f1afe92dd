// The table read-back of the framework, through the test member on the rig:
// engine buffers made here (one 16-bit value per bus word, 8-bit and 16-bit
// buses), the marker test, the decode with worn pairs and the position
// rules, the own-block hook, blocks past the device, the mixed-device
// failure, the found state of a new scan, and the page copy itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <string>
#include <vector>

#include "bbm/SchemeSupport.h"
#include "schemes/bbt/Bbt0Table.h"
#include "tests/schemes/bbt/Bbt0Oracle.h"
#include "tests/schemes/bbt/BbtTestMember.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

using bbttest::BBMgr_GMPF_TestMember;
using bbttest::kTestMemberId;

const Geometry kLarge = Geometry();  // 1024 x 64 x (2048 + 64), 8-bit

// A page as the target wrote it: all FF, the main marker at 512 unless
// marker is empty (then another marker at its offset), bitmap bytes set.
std::vector<u8> TargetPage(const std::map<u32, u8>& bitmap, std::vector<u8> marker = {},
                           u32 marker_at = 512) {
  std::vector<u8> page(2112, 0xFF);
  if (marker.empty()) marker = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF};
  std::copy(marker.begin(), marker.end(), page.begin() + marker_at);
  for (const auto& b : bitmap) page[b.first] = b.second;
  return page;
}

// The engine's buffer of a page on an 8-bit bus: the byte in each value.
std::vector<u16> Values8(const std::vector<u8>& page) { return std::vector<u16>(page.begin(), page.end()); }
// On a 16-bit bus whose writer swapped the page in byte pairs: the device
// holds b1 b0 b3 b2 ..., and each value is its word, first byte high.
std::vector<u16> Values16Swapped(const std::vector<u8>& page) {
  std::vector<u16> v;
  for (size_t i = 0; i < page.size(); i += 2) v.push_back((u16)(page[i + 1] << 8 | page[i]));
  return v;
}

class BbtReadBackTest : public BbmTest {
 protected:
  void SetUp() override {
    BbmTest::SetUp();
    BBMgr_GMPF_TestMember::Register();
    BBMgr_GMPF_TestMember::own_blocks.clear();
  }
  GmpfBbtFramework* MakeMember(const Geometry& g = kLarge) {
    const u32 last = g.blocks - 1;
    for (const auto& s : bbt0test::PartitionSettings({{0, 511, 500}, {512, last - 4, 400}, {last - 3, last, 2}}))
      Config().settings[s.first] = s.second;
    return static_cast<GmpfBbtFramework*>(Make(kTestMemberId, g));
  }
  // One walk step: page idx with socket s's values (empty: an erased page).
  int Analyze(GmpfBbtFramework* m, int idx, std::vector<std::vector<u16>> values) {
    const u32 words = m->m_page_sz_words;
    u16* data[4];
    for (int s = 0; s < 4; ++s) {
      if (values[s].empty()) values[s].assign(words, m->m_dev_word_size == 2 ? 0xFFFF : 0x00FF);
      values[s].resize(words, 0xFFFF);
      data[s] = values[s].data();
    }
    held = values;
    return m->BB_TableAnalyzeResult(idx, data);
  }
  std::vector<u8> Info(GmpfBbtFramework* m) {
    std::vector<u8> info(m->m_dev_blocks + 2, 0xEE);
    EXPECT_EQ(m->BB_GetBadBlockInfo(info.data()), 1);
    EXPECT_EQ(info[m->m_dev_blocks], 0xEE) << "nothing past the device";
    EXPECT_EQ(info[m->m_dev_blocks + 1], 0xEE);
    info.resize(m->m_dev_blocks);
    return info;
  }
  // The blocks whose info has bit s.
  static std::set<u32> BadOn(const std::vector<u8>& info, u32 s) {
    std::set<u32> v;
    for (u32 b = 0; b < info.size(); ++b)
      if (info[b] & (1u << s)) v.insert(b);
    return v;
  }
  std::vector<std::vector<u16>> held;
};

// Socket 1's table read at index 1 (block 1021): a cleared pair, both worn
// pairs and the last block are bad there only; FF bytes name nothing.
TEST_F(BbtReadBackTest, DecodesEveryPairOtherThanElevenAsBad) {
  GmpfBbtFramework* m = MakeMember();
  m->BB_InitialHandleBBMark();
  const std::vector<u8> page = TargetPage({{1, 0xF3}, {37, 0x9F}, {255, 0x3F}});
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(Analyze(m, i, {{}, i == 1 ? Values8(page) : std::vector<u16>{}, {}, {}}), 1) << i;
  EXPECT_EQ(Analyze(m, 4, {{}, {}, {}, {}}), 0);
  EXPECT_EQ(m->m_iTablePageFound, 1);
  EXPECT_EQ(m->m_dwTableBlockFound[1], 1021u);
  const std::vector<u8> info = Info(m);
  EXPECT_EQ(BadOn(info, 1), (std::set<u32>{5, 150, 151, 1023}));
  for (u32 s : {0u, 2u, 3u}) EXPECT_TRUE(BadOn(info, s).empty()) << s;
}

// A 16-bit bus: the values of a pair-swapped page decode as the 8-bit page.
TEST_F(BbtReadBackTest, SixteenBitValuesOfASwappedPageDecodeTheSame) {
  GmpfBbtFramework* m = MakeMember(Geometry::Wide16());
  m->BB_InitialHandleBBMark();
  const std::vector<u8> page = TargetPage({{1, 0xF3}, {37, 0x9F}, {255, 0x3F}});
  EXPECT_EQ(Analyze(m, 1, {{}, Values16Swapped(page), {}, {}}), 1);
  EXPECT_EQ(BadOn(Info(m), 1), (std::set<u32>{5, 150, 151, 1023}));
}

struct NotATableCase {
  const char* name;
  std::vector<u8> marker;
  u32 at;
};

void PrintTo(const NotATableCase& c, std::ostream* os) { *os << c.name; }

class BbtNotATableTest : public BbtReadBackTest, public ::testing::WithParamInterface<NotATableCase> {};

TEST_P(BbtNotATableTest, SkipsTheSocket) {
  GmpfBbtFramework* m = MakeMember();
  m->BB_InitialHandleBBMark();
  const std::vector<u8> page = TargetPage({{1, 0x00}}, GetParam().marker, GetParam().at);
  EXPECT_EQ(Analyze(m, 3, {Values8(page), {}, {}, {}}), 1);
  EXPECT_EQ(m->m_iTablePageFound, -1);
  EXPECT_EQ(m->m_dwTableBlockFound[0], 0u);
  std::vector<u8> info(1024, 0);
  EXPECT_EQ(m->BB_GetBadBlockInfo(info.data()), 0);
  EXPECT_EQ(std::count(m->m_pTableBBInfo.get(), m->m_pTableBBInfo.get() + 1024, 0), 1024);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BbtNotATableTest,
    ::testing::Values(NotATableCase{"Mirror", {0x31, 0x74, 0x62, 0x42, 0x01, 0xFF}, 512},
                      NotATableCase{"VersionTwo", {0x42, 0x62, 0x74, 0x30, 0x02, 0xFF}, 512},
                      NotATableCase{"NoFFAfterVersion", {0x42, 0x62, 0x74, 0x30, 0x01, 0x00}, 512},
                      NotATableCase{"OtherOffset", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x42, 0x62, 0x74, 0x30, 0x01, 0xFF}, 2050}),
    [](const ::testing::TestParamInfo<NotATableCase>& i) { return std::string(i.param.name); });

// The table read at index 0 lists its own block 1020: it is not recorded and
// goes to the member's hook once.
TEST_F(BbtReadBackTest, OwnBlockGoesToTheHook) {
  GmpfBbtFramework* m = MakeMember();
  m->BB_InitialHandleBBMark();
  EXPECT_EQ(Analyze(m, 0, {{}, {}, Values8(TargetPage({{255, 0xFC}, {2, 0xF3}})), {}}), 1);
  EXPECT_EQ(BBMgr_GMPF_TestMember::own_blocks, (std::vector<std::array<u32, 3>>{{2, 1020, 0}}));
  EXPECT_EQ(BadOn(Info(m), 2), (std::set<u32>{9}));
}

// 1022 blocks: the last bitmap byte's fields for 1022 and 1023 name no block.
TEST_F(BbtReadBackTest, FieldsPastTheDeviceAreIgnored) {
  GmpfBbtFramework* m = MakeMember(Geometry::With(1022, 64, 2048, 64, 8, 20));
  m->BB_InitialHandleBBMark();
  EXPECT_EQ(Analyze(m, 0, {Values8(TargetPage({{255, 0x00}})), {}, {}, {}}), 1);
  EXPECT_EQ(BadOn(Info(m), 0), (std::set<u32>{1020, 1021}));
  EXPECT_TRUE(BBMgr_GMPF_TestMember::own_blocks.empty());
}

TEST_F(BbtReadBackTest, PositionRulesPassOverSpareBytes) {
  EXPECT_EQ(Bbt0Table::EveryUnitPosition(600), 616u);
  EXPECT_EQ(Bbt0Table::EveryUnitPosition(1100), 1132u);
  EXPECT_EQ(Bbt0Table::FirstUnitPosition(1100), 1116u);
  EXPECT_EQ(Bbt0Table::FirstUnitPosition(511), 511u);
  // Decoded through a rule: table byte 1100 (blocks 4400..4403) at 1116.
  std::vector<u8> page(2112, 0xFF);
  page[1116] = 0xCF;
  std::vector<u32> bad;
  Bbt0Table::Decode(page.data(), 2112, 2048, 8192, Bbt0Table::FirstUnitPosition, [&](u32 b) { bad.push_back(b); });
  EXPECT_EQ(bad, (std::vector<u32>{4402}));
  // A rule that points past the page stops there: table byte 1016 at 1116
  // is read, bytes 2012 and up would lie past the page.
  bad.clear();
  Bbt0Table::Decode(page.data(), 2112, 2048, 8192, [](u32 u) { return u + 100; }, [&](u32 b) { bad.push_back(b); });
  EXPECT_EQ(bad, (std::vector<u32>{4066}));
}

// Tables on sockets 0, 1 and 3 at index 3, none on socket 2: socket 2 fails
// as mixed, and the info is the tables' findings.
TEST_F(BbtReadBackTest, MixedDevicesFailTheFreshSocket) {
  GmpfBbtFramework* m = MakeMember();
  m->BB_InitialHandleBBMark();
  std::vector<u8> info0(1024, 0);
  EXPECT_EQ(m->BB_GetBadBlockInfo(nullptr), 0);
  EXPECT_EQ(m->BB_GetBadBlockInfo(info0.data()), 0) << "no table found";
  for (int i = 0; i < 3; ++i) Analyze(m, i, {{}, {}, {}, {}});
  Analyze(m, 3, {Values8(TargetPage({{1, 0xF3}})), Values8(TargetPage({{2, 0x3F}, {1, 0x3F}})), {},
                 Values8(TargetPage({}))});
  const std::vector<u8> info = Info(m);
  const std::vector<std::string> log = EventLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Fresh and Reprogram devices are mixed 3"), 1);
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].op, 6);
  EXPECT_EQ(Fails()[0].mask, 0x04);
  EXPECT_EQ(Fails()[0].addr, 0x4242u);
  EXPECT_EQ(Fails()[0].value, 1);
  EXPECT_EQ(info[5], 0x01);
  EXPECT_EQ(info[7], 0x02);
  EXPECT_EQ(info[11], 0x02);
  EXPECT_EQ(std::count(info.begin(), info.end(), 0), 1021);

  // A new scan starts from nothing: erased pages find no table.
  EXPECT_EQ(m->BB_InitialHandleBBMark(), 1);
  EXPECT_EQ(m->m_iTablePageFound, -1);
  for (u32 s = 0; s < 4; ++s) EXPECT_EQ(m->m_dwTableBlockFound[s], 0u);
  EXPECT_EQ(std::count(m->m_pTableBBInfo.get(), m->m_pTableBBInfo.get() + 1024, 0), 1024);
  for (int i = 0; i < 4; ++i) Analyze(m, i, {{}, {}, {}, {}});
  EXPECT_EQ(m->BB_GetBadBlockInfo(info0.data()), 0);
}

// The page copy of the walk: width 16 high byte first, width 8 the low
// byte, the same on every build; another width is refused.
TEST_F(BbtReadBackTest, FlexmemcpyTakesTheValues) {
  GmpfBbtFramework* m = MakeMember();
  const u16 values[3] = {0xA001, 0xA102, 0xA203};
  u8 out[6] = {0, 0, 0, 0, 0, 0};
  m->Flexmemcpy(out, values, 3, 16);
  EXPECT_EQ(std::vector<u8>(out, out + 6), (std::vector<u8>{0xA0, 0x01, 0xA1, 0x02, 0xA2, 0x03}));
  u8 low[4] = {0, 0, 0, 0x77};
  m->Flexmemcpy(low, values, 3, 8);
  EXPECT_EQ(std::vector<u8>(low, low + 4), (std::vector<u8>{0x01, 0x02, 0x03, 0x77}));
  Raised r = Catch([&] { m->Flexmemcpy(out, values, 3, 12); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "Flexmemcpy Error\n");
  EXPECT_EQ(r.file, bbttest::kTestMemberFile);
}

}  // namespace
}  // namespace bbmtest
