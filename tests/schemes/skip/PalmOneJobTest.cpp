// Whole jobs of the PalmOne list page scheme (0x27) on four sockets of this
// build's device with a standard FPGA: the plain skip from block 0, with
// page 15 of image block 0 replaced on each socket by that socket's list
// page, and the refusal of sockets with more than two bad blocks among
// blocks 0..3. The expected pages are built here from the target's layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

constexpr u32 kRead = AlgorithmTypes::READ;
constexpr u32 kListPage = 15;
const char* const kStopped = "553 unexpected number or position of bad blocks see eventlog";

// The MSB-first CRC-32 of the target, one bit at a time: the first four
// bytes, complemented, are the register; every further byte is shifted in
// (polynomial 0x04C11DB7); the result is complemented.
u32 OracleCrc(const std::vector<u8>& d, size_t n) {
  u32 r = ~((u32)d[0] << 24 | (u32)d[1] << 16 | (u32)d[2] << 8 | (u32)d[3]);
  for (size_t k = 4; k < n; ++k) {
    for (int bit = 7; bit >= 0; --bit) {
      const bool out = (r & 0x80000000u) != 0;
      r = (r << 1) | ((d[k] >> bit) & 1u);
      if (out) r ^= 0x04C11DB7u;
    }
  }
  return ~r;
}

void PutLe32(std::vector<u8>& v, size_t at, u32 x) {
  for (int i = 0; i < 4; ++i) v[at + i] = (u8)(x >> (8 * i));
}

// The list page of a socket with the given bad blocks on a 2048 + 64 page.
std::vector<u8> ListPage(const std::vector<u32>& bad) {
  std::vector<u8> p(2048 + 64, 0xFF);
  const u8 start[4] = {0xCE, 0xFA, 0xAD, 0xBA}, end[4] = {0xAF, 0xDE, 0xFE, 0xCA};
  std::copy(start, start + 4, p.begin());
  PutLe32(p, 4, (u32)bad.size());
  for (size_t j = 0; j < bad.size(); ++j) PutLe32(p, 8 + 4 * j, bad[j] & 0xFFFF);
  std::copy(end, end + 4, p.begin() + 8 + 4 * bad.size());
  PutLe32(p, 2049, OracleCrc(p, 2048));
  return p;
}

class PalmOneJob : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", 0x27);
  }
  // Physical block of each logical block 0..count-1 when skipping bad.
  static std::vector<u32> Skip(const std::vector<u32>& bad, u32 count) {
    std::vector<u32> phys;
    for (u32 b = 0; phys.size() < count; ++b)
      if (std::find(bad.begin(), bad.end(), b) == bad.end()) phys.push_back(b);
    return phys;
  }
  // The skip layout of logical 0..count-1 with the list page in image block
  // 0, and nothing in the blocks up to last that no logical block uses.
  Layout Expected(const std::vector<u32>& bad, u32 count, u32 last) {
    Layout l;
    for (u32 b = 0; b <= last; ++b) l[b] = Nothing();
    const std::vector<u32> phys = Skip(bad, count);
    std::map<u32, std::vector<u8>> first;
    for (u32 p = 0; p < Pages(); ++p) first[p] = p == kListPage ? ListPage(bad) : ImagePage(0, p);
    l[phys[0]] = Pages(first);
    for (u32 i = 1; i < count; ++i) l[phys[i]] = Img(i);
    return l;
  }
  size_t Position(const std::string& line) {
    const std::vector<std::string> log = host().EventLog();
    return (size_t)(std::find(log.begin(), log.end(), line) - log.begin());
  }
};

// Maps 0..9, socket 1 with blocks 1, 7 and 900 marked: its list page in
// phys 0, image blocks 1..9 around the bad blocks; the other sockets carry
// an empty list. The image's own page (0, 15) is programmed nowhere.
TEST_F(PalmOneJob, WritesEachSocketsListPageIntoImageBlock0) {
  NarrowMaps(0, 10);
  MakeImage(12);
  for (u32 b : {1u, 7u, 900u}) Mark(1, b);
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify(10);
  EXPECT_TRUE(FailReports().empty());

  const std::vector<u8> page = ListPage({1, 7, 900});
  // The bytes as the target reads them, spelled out once.
  const std::vector<u8> head = {0xCE, 0xFA, 0xAD, 0xBA, 0x03, 0x00, 0x00, 0x00,
                                0x01, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00,
                                0x84, 0x03, 0x00, 0x00, 0xAF, 0xDE, 0xFE, 0xCA};
  const std::vector<u8> dev = DevicePage(1, 0, kListPage);
  EXPECT_TRUE(std::equal(head.begin(), head.end(), dev.begin()));
  EXPECT_EQ(dev[2048], 0xFF);
  EXPECT_EQ(dev, page);

  EXPECT_TRUE(HoldsLayout(1, Expected({1, 7, 900}, 10, 12)));
  for (int d : {0, 2, 3}) EXPECT_TRUE(HoldsLayout(d, Expected({}, 10, 11)));

  const std::vector<u8> image_page = ImagePage(0, kListPage);
  for (int d = 0; d < 4; ++d)
    for (u32 b = 0; b <= 12; ++b)
      for (u32 p = 0; p < Pages(); ++p)
        EXPECT_NE(DevicePage(d, b, p), image_page) << "DUT " << d + 1 << " block " << b;
}

// Socket 3 with blocks 1, 2 and 3 marked: one refusal, reported with the
// socket's index, and the socket is left unprogrammed.
TEST_F(PalmOneJob, RefusesASocketWithThreeEarlyBadBlocks) {
  NarrowMaps(0, 10);
  MakeImage(12);
  for (u32 b : {1u, 2u, 3u}) Mark(3, b);
  PoweredJob();
  EXPECT_EQ(Logged("Too many early bad blocks on Skt3"), 1u);
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{kRead, 0x8, 0, 1}}));
  EXPECT_EQ(FailedMask(), 0x8);
  EraseProgramVerify(10);
  Layout none;
  for (u32 b = 0; b <= 13; ++b) none[b] = Nothing();
  EXPECT_TRUE(HoldsLayout(3, none));
  for (int d : {0, 1, 2}) EXPECT_TRUE(HoldsLayout(d, Expected({}, 10, 11)));
}

// Blocks 0..3 all bad: the base's block-0 refusal comes first, then the
// third and the fourth early bad block each post and report.
TEST_F(PalmOneJob, AllFourEarlyBlocksBadReportsAfterTheBlock0Refusal) {
  NarrowMaps(0, 10);
  MakeImage(12);
  for (u32 b : {0u, 1u, 2u, 3u}) Mark(3, b);
  PoweredJob();
  EXPECT_EQ(Logged("Block 0 is bad on Skt1"), 1u);
  EXPECT_EQ(Logged("Too many early bad blocks on Skt3"), 2u);
  EXPECT_LT(Position("Block 0 is bad on Skt1"), Position("Too many early bad blocks on Skt3"));
  EXPECT_EQ(FailReports(), (std::vector<FailReport>(3, FailReport{kRead, 0x8, 0, 1})));
}

// The same socket alone in the job: the host answers that no socket is
// left, the scheme stops the power-up, and the engine raises.
TEST_F(PalmOneJob, RefusingTheOnlySocketEndsThePowerUp) {
  cfg.host.job_sockets = 0x8;
  for (u32 b : {1u, 2u, 3u}) Mark(3, b);
  StartJob();
  sim::OpResult r = PowerUp();
  EXPECT_EQ(ErrorOf(r), kStopped);
  EXPECT_EQ(Logged("Too many early bad blocks on Skt3"), 1u);
  EXPECT_EQ(FailReports(), (std::vector<FailReport>{{kRead, 0x8, 0, 1}}));
}

// The bench's preset (DUT 1 none, DUT 2 block 3, DUT 3 blocks 5 and 17,
// DUT 4 blocks 1 and 1023): every socket holds its own list page and skip
// layout, and a read gives back the image with page 15 of image block 0
// replaced by that socket's list page.
TEST_F(PalmOneJob, LaysOutThePresetAndReadsItBack) {
  const u32 kCount = 20;
  PresetJob(kCount);
  for (int d = 0; d < 4; ++d) {
    const std::vector<u32> bad = MarkedBlocks(d);
    EXPECT_TRUE(HoldsLayout(d, Expected(bad, kCount, kCount + 2))) << "DUT " << d + 1;
    const std::vector<u8> list = ListPage(bad);
    EXPECT_TRUE(ReadsBack(d, 0, kCount, [&](u32 l, u32 p) {
      return l == 0 && p == kListPage ? list : ImagePage(l, p);
    })) << "DUT " << d + 1;
  }
}

}  // namespace
}  // namespace enginetest
