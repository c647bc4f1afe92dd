// Whole jobs of the "MTK File Trans format" scheme (0x63) on this build's
// device with the MediaTek fixture: four sockets with their own factory bad
// blocks, erase, program and verify, then the devices read directly and
// through Read with each socket as the read socket. The expected pages are
// the image's, with the generated fields written here from the fixture's
// placement: the boot page, the partition page, the block-map pages and the
// pattern pages, each with its MediaTek spare.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ecc/hamming.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/mediatek/MtkFixture.h"
#include "tests/schemes/mediatek/MtkJobOracle.h"

namespace enginetest {
namespace {

constexpr u32 kMtk = 0x63;
using Bytes = std::vector<u8>;
using mtkoracle::kMain;
using mtkoracle::Le16;
using mtkoracle::Le32;
using mtkoracle::NormalSpare;

// Pattern page: sectors 0 and 1 at spare 8..11 and 24..27, the value at 4..7.
void SpecialSpare(Bytes& b, u32 v) {
  ecc::MtkCode512(b.data(), b.data() + kMain + 8);
  ecc::MtkCode512(b.data() + 512, b.data() + kMain + 24);
  Le32(b, kMain + 4, v);
}

// The program map the job starts from: the first and last blocks of every
// range the placement treats differently, and blocks the scheme leaves out
// (36, 99, 402, 403, 1003), which stay out. The scheme adds the partition
// starts 0, 8, 16 and the pattern blocks 400, 401.
const std::set<u32> kSample = {1,   2,   3,   5,   9,   15,  17,  18,  34,  35,  36,  99,
                               100, 101, 148, 149, 150, 151, 342, 343, 344, 345, 398, 399,
                               402, 403, 1003};

bool LeftOut(u32 l) { return (l >= 36 && l < 100) || l >= 402; }
bool InJob(u32 l) {
  return !LeftOut(l) && (kSample.count(l) != 0 || l == 0 || l == 8 || l == 16 || l == 400 || l == 401);
}

class MtkJob : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", kMtk);
    mtkfixture::Apply(mtkfixture::Partitions(), [&](const std::string& n, u32 v) { Set(n, v); });
  }
  // The pattern image on the code area and on the FS blocks of the job,
  // 0xFF elsewhere, and the region table v[l] = l in block 402.
  void FixtureImage(const std::set<u32>& fs_blocks) {
    MakeImage(36);
    std::vector<u8>& img = cfg.host.image;
    const u64 block = (u64)Pages() * PageBytes();
    img.resize(402 * block, 0xFF);
    for (u32 b : fs_blocks)
      for (u64 i = 0; i < block; ++i)
        if (i % PageBytes() < kMain) img[b * block + i] = (u8)(img[(b % 36) * block + i] ^ b);
    mtkfixture::PutTable(img, 402 * block, mtkfixture::Identity(300));
  }
  void MarkFixture() {
    const std::vector<mtkfixture::SocketLayout> layouts = mtkfixture::FixtureLayouts();
    for (int s = 0; s < 4; ++s)
      for (u32 b : layouts[s].bad) MarkFully(s, b);
  }
  u32 Phys(int s, u32 l) { return mtkfixture::FixturePhys(s, l); }

  // What socket s's device holds for logical block l, page p.
  Bytes Want(int s, u32 l, u32 p) {
    Bytes b = ImagePage(l, p);
    if (l == 0 && p == 0) {
      for (u32 g = 0; g < 8; ++g)
        for (u32 j = 1; j <= 6; ++j) Le16(b, 64 * g + 50 + 2 * (j - 1), j < 4 ? Phys(s, j) : 0);
      NormalSpare(b);
    } else if (l == 8 && p == 63) {
      for (u32 j = 1; j <= 10; ++j) Le32(b, 16 * j - 8, j < 3 ? Phys(s, j == 1 ? 8 : 16) : 0);
      for (u32 at : {12u, 28u}) b[at] = 'E', b[at + 1] = 'N', b[at + 2] = 'F', b[at + 3] = 'B';
      Le16(b, 160, 2);
      NormalSpare(b);
    } else if ((l == 8 || l == 16) && p == 0) {
      const u32 size = l == 8 ? 8 : 20;
      for (u32 k = 0; k < size; ++k) Le32(b, 4 * k, Phys(s, l + 1 + k));
      NormalSpare(b);
    } else if ((l == 400 || l == 401) && p == 0) {
      const std::vector<u32> bad = mtkfixture::FixtureLayouts()[s].bad;
      u32 count = 0;
      for (u32 x : bad) count += x >= 100 + 256 * (l - 400) && x < 356 + 256 * (l - 400);
      Le32(b, 64, count + 12);
      Le32(b, 320, count + 12);
      SpecialSpare(b, count + 12);
    }
    return b;
  }
};

TEST_F(MtkJob, LaysOutEachSocketWithItsOwnGeneratedPagesAndReadsBack) {
  std::set<u32> fs;
  for (u32 b = 100; b < 402; ++b)
    if (InJob(b)) fs.insert(b);
  FixtureImage(fs);
  MarkFixture();
  std::set<u32> all;
  for (u32 b = 0; b < 1024; ++b) all.insert(b);
  SelectMaps(kSample, all);
  PoweredJob();
  for (u32 b = 0; b < 1024; ++b)
    ASSERT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), InJob(b)) << "block " << b;
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify(1004);
  EXPECT_TRUE(FailReports().empty());

  for (int s = 0; s < 4; ++s) {
    Layout layout;
    for (u32 b = 0; b < 1024; ++b) layout[b] = Nothing();
    for (u32 l = 0; l < 1004; ++l) {
      if (!InJob(l)) continue;
      std::map<u32, Bytes> pages;
      for (u32 p = 0; p < Pages(); ++p) pages[p] = Want(s, l, p);
      layout[Phys(s, l)] = Pages(pages);
    }
    EXPECT_TRUE(HoldsLayout(s, layout)) << "socket " << s;
  }
  // The figures of the target's documentation.
  const Bytes boot1 = DevicePage(1, 0, 0), boot3 = DevicePage(3, 0, 0);
  EXPECT_EQ(Bytes(boot1.begin() + 64 * 5 + 50, boot1.begin() + 64 * 5 + 62),
            (Bytes{1, 0, 2, 0, 4, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Bytes(boot3.begin() + 50, boot3.begin() + 56), (Bytes{2, 0, 3, 0, 4, 0}));
  const Bytes table2 = DevicePage(2, 9, 63);
  EXPECT_EQ(Bytes(table2.begin() + 8, table2.begin() + 16), (Bytes{9, 0, 0, 0, 'E', 'N', 'F', 'B'}));
  EXPECT_EQ(Bytes(table2.begin() + 24, table2.begin() + 28), (Bytes{18, 0, 0, 0}));
  const Bytes pattern1 = DevicePage(1, 357, 0);
  EXPECT_EQ(Bytes(pattern1.begin() + 64, pattern1.begin() + 68), (Bytes{13, 0, 0, 0}));
  EXPECT_EQ(Bytes(pattern1.begin() + kMain + 4, pattern1.begin() + kMain + 8), (Bytes{13, 0, 0, 0}));

  // Read with each socket as the read socket: the left-out blocks read
  // erased, nothing reads another block's data.
  struct Span {
    u32 first, count;
  };
  for (int s = 0; s < 4; ++s)
    for (Span r : {Span{0, 4}, Span{8, 3}, Span{15, 4}, Span{34, 68}, Span{147, 6}, Span{341, 6},
                   Span{398, 8}, Span{1000, 4}})
      EXPECT_TRUE(ReadsBack(s, r.first, r.count, [&](u32 l, u32 p) {
        return InJob(l) ? Want(s, l, p) : Bytes(PageBytes(), 0xFF);
      })) << "socket " << s << " from " << r.first;
}

// Nine bad blocks in the FS area of a lone socket leave no socket: the
// power-up ends with the engine's error.
TEST_F(MtkJob, TooManyFsBadBlocksOnTheOnlySocketEndThePowerUp) {
  Set("MTK Partition 4 MFlag", 480);
  cfg.host.job_sockets = 0x2;
  for (u32 b : {100u, 150u, 200u, 250u, 300u, 356u, 400u, 500u, 611u}) MarkFully(1, b);
  MakeImage(1);
  StartJob();
  const sim::OpResult r = PowerUp();
  EXPECT_EQ(ErrorOf(r), "553 unexpected number or position of bad blocks see eventlog");
  EXPECT_EQ(Logged("Found too many bad blocks in FS area: 9, on DUT3, max allowed is 8 \n"), 1u);
}

}  // namespace
}  // namespace enginetest
