// Generic MPF NFC IMX28 BBT (0x119) reading a DBBT back from a device with
// 512 + 16-byte pages: a list page in the counted form (16-bit entries every
// four bytes from byte 8, as many as the header's byte 18 says) is taken
// only when all its entries lie inside the page; a count that runs past it
// leaves the socket without a list, and nothing past the page is read.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "tests/schemes/bbt/Bbt0Oracle.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

struct CountCase {
  const char* name;
  u32 count;   // header byte 18 and list byte 4
  bool taken;  // the list's blocks come back as bad
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class Imx28SmallPageDbbt : public BbmTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(Imx28SmallPageDbbt, CountedListStaysInsideThePage) {
  const u32 words = 528;
  const Geometry g = Geometry::With(64, 8, 512, 16, 8, 4);
  for (const auto& s : bbt0test::PartitionSettings({{0, 3, 4}, {4, 7, 4}, {8, 63, 50}}))
    Config().settings[s.first] = s.second;
  BadBlockMgr* m = Make(0x119, g);
  const std::vector<u32> none[4];
  ASSERT_EQ(PowerUpSeries(m, none), 0);

  // Header: the signature, byte 18 the count, N = FF FF FF FF (no
  // generated list).
  std::vector<u16> head(words, 0x00), list(words, 0xFF);
  const u8 sig[4] = {0x44, 0x42, 0x42, 0x54};
  for (u32 k = 0; k < 4; ++k) head[14 + k] = sig[k];
  head[18] = (u16)GetParam().count;
  for (u32 k = 22; k < 26; ++k) head[k] = 0xFF;
  // The list: the count, blocks 7 and 9 first, the last entry the page
  // holds (bytes 524, 525) block 11; the rest FF FF, past the device.
  list[4] = (u16)GetParam().count;
  list[8] = 7, list[9] = 0;
  list[12] = 9, list[13] = 0;
  list[524] = 11, list[525] = 0;

  SetActive(0x1);
  m->BB_InitialHandleBBMark();
  u16* data[4] = {head.data(), nullptr, nullptr, nullptr};
  EXPECT_EQ(m->BB_TableAnalyzeResult(0, data), 1);
  data[0] = list.data();
  EXPECT_EQ(m->BB_TableAnalyzeResult(1, data), 1);
  std::vector<u8> info(64, 0);
  const int answered = m->BB_GetBadBlockInfo(info.data());
  std::set<u32> bad;
  for (u32 b = 0; b < 64; ++b)
    if (info[b] & 1) bad.insert(b);
  if (GetParam().taken) {
    EXPECT_EQ(answered, 1);
    EXPECT_EQ(bad, (std::set<u32>{7, 9, 11}));
  } else {
    EXPECT_EQ(answered, 0) << "a list running past the page is no DBBT";
    EXPECT_TRUE(bad.empty());
  }
  EXPECT_TRUE(Fails().empty());
}

INSTANTIATE_TEST_SUITE_P(Counts, Imx28SmallPageDbbt,
                         ::testing::Values(CountCase{"LastEntryEndsThePage", 130, true},
                                           CountCase{"OneEntryPastThePage", 131, false},
                                           CountCase{"ByteCountAtItsTop", 255, false}),
                         [](const ::testing::TestParamInfo<CountCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace bbmtest
