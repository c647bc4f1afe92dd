// Whole jobs of the two ICERA schemes on four sockets with the bench's fully
// marked preset (DUT1 none, DUT2 block 3, DUT3 blocks 5 and 17, DUT4 blocks
// 1 and 1023): the header copies, the boot code moved into the spare blocks,
// the partition skipped past its bad blocks, and a later power-up that takes
// the bad blocks from the bitmaps with "bad block detection" on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecc/bch.h"
#include "ecc/crc.h"
#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

struct Id {
  u32 id;
  bool four_bit;
};

const u32 kUsed = 41;  // the job covers logical blocks 0..40
using Bytes = std::vector<u8>;

void Le32(Bytes& p, u32 at, u32 v) {
  for (u32 i = 0; i < 4; ++i) p[at + i] = (u8)(v >> (8 * i));
}

class IceraJob : public JobTest, public ::testing::WithParamInterface<Id> {
 protected:
  void Start(u32 max_in_header, u32 used = kUsed) {
    Set("Bad block handling type", GetParam().id);
    Set("ICERA: Max BB in Header Area", max_in_header);
    NarrowMaps(0, used);
    MakeImage(used + 4);
    UseMarkedPreset();
    PoweredJob();
  }
  // The spare code, in the order of the pieces.
  void Code(Bytes& p) const {
    if (GetParam().four_bit) {
      ecc::IceraPageCode(p.data(), p.size(), 2048, 1);
      return;
    }
    for (u32 f = 0; f < 4; ++f) {
      const u32 at = 2048 + 16 * f + 8;
      p[at] = p[at + 1] = 0;
      const u32 c = ecc::IceraCode(p.data() + 528 * f, 528);
      p[at] = (u8)c;
      p[at + 1] = (u8)(c >> 8);
    }
  }
  Bytes Header(u32 n, const std::vector<u32>& starts, u32 boot_end) {
    Bytes p = ImagePage(n, 0);
    Le32(p, 16, 1024);
    Le32(p, 20, n);
    for (u32 c = 0; c < 4; ++c) Le32(p, 24 + 4 * c, starts[c]);
    if (GetParam().four_bit) Le32(p, 56, boot_end);
    Le32(p, 0, ecc::IceraChecksum(p.data() + 4, 56));
    Code(p);
    return p;
  }
  Bytes Bitmap(const std::vector<u32>& bad) const {
    Bytes p(kPageBytes, 0xFF);
    std::fill(p.begin(), p.begin() + 2048, 0x00);
    for (u32 b : bad) p[b / 8] |= (u8)(1u << (b % 8));
    Code(p);
    return p;
  }
};

// M = 1: every socket passes; sockets 1 and 3 leave their bad header block
// alone; socket 2's boot copies 1..3 move to 6..8 and its partition shifts
// past 17. The spare blocks hold nothing else, the verify passes and a read
// of the partition gives the image on every socket.
TEST_P(IceraJob, LaysOutEverySocket) {
  Start(1);
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify(kUsed);
  EXPECT_TRUE(FailReports().empty());
  const std::vector<u32> starts[4] = {{4, 5, 6, 7}, {4, 5, 6, 7}, {4, 6, 7, 8}, {4, 5, 6, 7}};
  const u32 boot_end[4] = {7, 7, 8, 7};
  for (int d = 0; d < 4; ++d) {
    const std::vector<u32> bad = MarkedBlocks(d);
    Layout l;
    for (u32 n = 0; n < 4; ++n)
      l[n] = Pages({{0, Header(n, starts[d], boot_end[d])}, {1, Bitmap(bad)}, {2, ImagePage(n, 2)},
                    {63, ImagePage(n, 63)}});
    for (u32 b = 4; b < 16; ++b) l[b] = Nothing();
    for (u32 c = 0; c < 4; ++c) l[starts[d][c]] = Img(4 + c);
    const bool shifted = d == 2;
    Straight(l, 16, 1, 16);
    if (shifted) {
      l[17] = Nothing();
      Straight(l, 18, kUsed - 17, 17);
    } else {
      Straight(l, 16, kUsed - 16, 16);
      l[kUsed] = Nothing();
    }
    for (u32 b : bad)
      if (b < kUsed + 1) l[b] = Nothing();
    EXPECT_TRUE(HoldsLayout(d, l));
    for (u32 b : bad) EXPECT_TRUE(KeepsFullMark(d, b)) << d << " " << b;
    EXPECT_TRUE(ReadsBack(d, 16, kUsed - 16, [&](u32 b, u32 p) { return ImagePage(b, p); }));
  }
  // The fields as bytes, for socket 2 and the others.
  const Bytes s2 = DevicePage(2, 0, 0);
  EXPECT_EQ(Bytes(s2.begin() + 16, s2.begin() + 40),
            (Bytes{0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
                   0x06, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00}));
  if (GetParam().four_bit) {
    EXPECT_EQ(Bytes(s2.begin() + 56, s2.begin() + 60), (Bytes{0x08, 0x00, 0x00, 0x00}));
    const Bytes s0 = DevicePage(0, 1, 0);
    EXPECT_EQ(Bytes(s0.begin() + 56, s0.begin() + 60), (Bytes{0x07, 0x00, 0x00, 0x00}));
  }
}

// A job over logical blocks 0..29 with M = 0 on sockets 0 and 2; a new power-up of the same devices
// with "bad block detection" 2 lists socket 2's blocks from the bitmaps, and
// a factory mark added to block 40 of socket 0 is not listed. A flipped bit
// in copy 2's code on socket 2 stops the walk there, and the engine's own
// scan lists the mark.
TEST_P(IceraJob, ReadBackTakesTheBitmaps) {
  cfg.host.job_sockets = 0x5;
  Start(0, 30);
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify(30);
  const KeptDevices kept = KeepDevices();
  Stop();
  Set("bad block detection", 2);
  MarkFully(0, 40);
  StartJobOn(kept);
  sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(Listed(0), (std::vector<u32>{}));
  EXPECT_EQ(Listed(2), (std::vector<u32>{5, 17}));
  EXPECT_EQ(Logged("BB_TableAnalyzeResult ECC mismatch!\n"), 0u);
  Stop();

  KeptDevices flipped = kept;
  const u32 row = Row(2, 1);
  ASSERT_EQ(flipped[2].count(row), 1u);
  flipped[2][row][GetParam().four_bit ? 2048 + 16 * 3 + 9 : 2048 + 16 * 2 + 8] ^= 0x10;
  MarkFully(0, 40);
  StartJobOn(flipped);
  r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(Logged("BB_TableAnalyzeResult ECC mismatch!\n"), 1u);
  EXPECT_EQ(Logged("Use BBMARK_DEFAULT BB mark style As error met\n"), 1u);
  EXPECT_EQ(Listed(0), (std::vector<u32>{40}));
  EXPECT_EQ(Listed(2), (std::vector<u32>{5, 17}));
}

// After a job with M = 1, sockets 1 and 3 hold no bitmap in their bad
// header block, so the whole walk falls back to the engine's scan: a mark
// added to block 60 of socket 0 is listed. (The factory-marked page, main FF
// and spare 00, passes the 2-byte code; its bitmap lists its own block.)
TEST_P(IceraJob, ASocketThatSatOutMakesTheWalkFallBack) {
  Start(1, 30);
  EraseProgramVerify(30);
  const KeptDevices kept = KeepDevices();
  Stop();
  Set("bad block detection", 2);
  MarkFully(0, 60);
  StartJobOn(kept);
  const sim::OpResult r = PowerUp();
  ASSERT_TRUE(r.ok()) << r.Describe();
  EXPECT_EQ(Logged("BB_TableAnalyzeResult ECC mismatch!\n"), GetParam().four_bit ? 1u : 0u);
  EXPECT_EQ(Logged("Use BBMARK_DEFAULT BB mark style As error met\n"), 1u);
  EXPECT_EQ(Listed(0), (std::vector<u32>{60}));
  EXPECT_EQ(Listed(1), (std::vector<u32>{3}));
  EXPECT_EQ(Listed(3), (std::vector<u32>{1, 1023}));
}

// Fresh devices hold no valid copy: with "bad block detection" 2 the engine
// falls back to its scan (the preset's marks are listed), with 1 it fails
// every socket of the scan.
TEST_P(IceraJob, FreshDevices) {
  Set("bad block detection", 2);
  Start(1);
  EXPECT_EQ(Logged("BB_TableAnalyzeResult ECC mismatch!\n"), 1u);
  EXPECT_EQ(Listed(1), (std::vector<u32>{3}));
  EXPECT_EQ(Listed(2), (std::vector<u32>{5, 17}));
  EXPECT_EQ(Listed(3), (std::vector<u32>{1, 1023}));
  Stop();

  Set("bad block detection", 1);
  Set("Bad block handling type", GetParam().id);
  StartJob();
  const sim::OpResult r = PowerUp();
  EXPECT_EQ(Logged("BB_TableAnalyzeResult ECC mismatch!\n"), 1u);
  EXPECT_EQ(Logged("BB mark style As error met\n"), 1u);
  bool detect = false;
  for (const FailReport& f : FailReports())
    detect = detect || (f.op == (u32)AlgorithmTypes::BB_DETECT && f.mask == 0xF);
  EXPECT_TRUE(detect) << r.Describe();
}

INSTANTIATE_TEST_SUITE_P(Ids, IceraJob, ::testing::Values(Id{0x98, false}, Id{0xF0, true}),
                         [](const ::testing::TestParamInfo<Id>& i) {
                           return i.param.four_bit ? std::string("Icera4bit") : std::string("Icera");
                         });

}  // namespace
}  // namespace enginetest
