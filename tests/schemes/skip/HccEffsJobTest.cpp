// Whole jobs of the HCC EFFS list page scheme (0xA6) on four sockets of this
// build's device with a standard FPGA: the plain skip from block 0, with the
// last page of image block 0 replaced on each socket by that socket's list
// page. The expected pages are built here from the target's layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

constexpr u32 kLastPage = 63;

// The file system's CRC, one bit at a time: register 1, each byte from bit
// 0 upwards, reflected polynomial 0x84088000, no final XOR.
u32 OracleCrc(const u8* d, size_t n) {
  u32 r = 1;
  for (size_t i = 0; i < n; ++i)
    for (int bit = 0; bit < 8; ++bit) {
      const u32 in = (d[i] >> bit) & 1u;
      r = ((r ^ in) & 1u) ? (r >> 1) ^ 0x84088000u : r >> 1;
    }
  return r;
}

// The spare code: bit k of the area (little-endian 32-bit words) adds
// (k + 1) x 0xFFFF to an XOR sum.
u32 OracleSpareCode(const u8* d, size_t n) {
  u32 a = 0, b = 0xFFFF;
  for (size_t w = 0; w + 4 <= n; w += 4) {
    const u32 word = (u32)d[w] | (u32)d[w + 1] << 8 | (u32)d[w + 2] << 16 | (u32)d[w + 3] << 24;
    for (int j = 0; j < 32; ++j) {
      if (word & (1u << j)) a ^= b;
      b += 0xFFFF;
    }
  }
  return a;
}

void PutLe32(std::vector<u8>& v, size_t at, u32 x) {
  for (int i = 0; i < 4; ++i) v[at + i] = (u8)(x >> (8 * i));
}

std::vector<u8> ListPage(const std::vector<u32>& bad) {
  std::vector<u8> p(2048 + 64, 0xFF);
  const u8 head[4] = {0x42, 0x23, 0x1A, 0xBB}, sig[4] = {0x53, 0x74, 0x98, 0x78};
  std::copy(head, head + 4, p.begin());
  std::copy(sig, sig + 4, p.begin() + 2056);
  p[8] = (u8)bad.size();
  p[9] = (u8)(bad.size() >> 8);
  for (size_t j = 0; j < bad.size(); ++j) {
    p[10 + 2 * j] = (u8)bad[j];
    p[11 + 2 * j] = (u8)(bad[j] >> 8);
  }
  PutLe32(p, 4, OracleCrc(p.data() + 8, 2040));
  PutLe32(p, 2052, OracleSpareCode(p.data(), 2048));
  return p;
}

class HccEffsJob : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", 0xA6);
  }
  Layout Expected(const std::vector<u32>& bad, u32 count, u32 last) {
    Layout l;
    for (u32 b = 0; b <= last; ++b) l[b] = Nothing();
    std::vector<u32> phys;
    for (u32 b = 0; phys.size() < count; ++b)
      if (std::find(bad.begin(), bad.end(), b) == bad.end()) phys.push_back(b);
    std::map<u32, std::vector<u8>> first;
    for (u32 p = 0; p < Pages(); ++p) first[p] = p == kLastPage ? ListPage(bad) : ImagePage(0, p);
    l[phys[0]] = Pages(first);
    for (u32 i = 1; i < count; ++i) l[phys[i]] = Img(i);
    return l;
  }
};

// Maps 0..4, socket 0 with blocks 3 and 513 marked.
TEST_F(HccEffsJob, WritesEachSocketsListPageIntoTheLastPageOfImageBlock0) {
  NarrowMaps(0, 5);
  MakeImage(8);
  Mark(0, 3);
  Mark(0, 513);
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify(5);
  EXPECT_TRUE(FailReports().empty());

  const std::vector<u8> dev = DevicePage(0, 0, kLastPage);
  const std::vector<u8> head = {0x42, 0x23, 0x1A, 0xBB};
  const std::vector<u8> list = {0x02, 0x00, 0x03, 0x00, 0x01, 0x02};
  EXPECT_TRUE(std::equal(head.begin(), head.end(), dev.begin()));
  EXPECT_TRUE(std::equal(list.begin(), list.end(), dev.begin() + 8));
  EXPECT_EQ(dev, ListPage({3, 513}));

  EXPECT_TRUE(HoldsLayout(0, Expected({3, 513}, 5, 6)));
  for (int d : {1, 2, 3}) EXPECT_TRUE(HoldsLayout(d, Expected({}, 5, 6)));
}

// The bench's preset: every socket's list page and skip layout, and a read
// from each gives back the image with its own list page in place of the
// last page of image block 0.
TEST_F(HccEffsJob, LaysOutThePresetAndReadsItBack) {
  const u32 kCount = 20;
  PresetJob(kCount);
  for (int d = 0; d < 4; ++d) {
    const std::vector<u32> bad = MarkedBlocks(d);
    EXPECT_TRUE(HoldsLayout(d, Expected(bad, kCount, kCount + 2))) << "DUT " << d + 1;
    const std::vector<u8> page = ListPage(bad);
    EXPECT_TRUE(ReadsBack(d, 0, kCount, [&](u32 l, u32 p) {
      return l == 0 && p == kLastPage ? page : ImagePage(l, p);
    })) << "DUT " << d + 1;
  }
}

}  // namespace
}  // namespace enginetest
