// A whole job (erase, program, verify, then Read from each socket) of the
// "MTK WCT/SE2/CS5 Style" scheme (0xB2) under FMD 4, feature format 3, on
// this build's device with four sockets of their own factory bad blocks
// (DUT1 none, DUT2 block 3, DUT3 blocks 5, 17 and 65, DUT4 blocks 1 and
// 320). Partitions P0 (2, 4), P1 (6, 4), P2 (12, 8); FS logical 40 on the
// regions at 64 and 320, L = 300 with v[l] = l; the map table in header
// block 1. P1 carries attribute 0x02 and P2 0x09, so the list page marks
// them and P2 gets block-map pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/mediatek/MtkJobOracle.h"

namespace enginetest {
namespace {

using Bytes = std::vector<u8>;
using mtkoracle::Span;
// Where each socket holds logical blocks (the oracle of the placement).
const std::vector<Span> kLayout[4] = {
    {{2, 39, 0}, {40, 283, 65}, {284, 339, 321}, {340, 340, 64}, {341, 341, 320}},
    {{2, 4, 0}, {5, 39, 4}, {40, 283, 65}, {284, 339, 321}, {340, 340, 64}, {341, 341, 320}},
    {{2, 6, 0}, {7, 17, 6}, {18, 39, 18}, {40, 282, 66}, {283, 339, 321}, {340, 340, 64},
     {341, 341, 320}},
    {{2, 2, 0}, {3, 39, 2}, {40, 283, 65}, {284, 339, 322}, {340, 340, 64}, {341, 341, 321}},
};
const std::vector<u32> kBad[4] = {{}, {3}, {5, 17, 65}, {1, 320}};

u32 Phys(int s, u32 l) { return mtkoracle::PhysIn(kLayout[s], l); }

// The program map the job starts from; the scheme adds the partition
// starts 2, 6, 12 and the pattern blocks 340, 341, and takes out the header
// blocks, the gaps 10, 11, 20..39 and everything from 342 on.
const std::set<u32> kSample = {0,  1,  3,  4,  5,   9,   10,  15,  19,  20,  38,  39,
                               40, 41, 43, 282, 283, 284, 339, 342, 345, 1003};
bool LeftOut(u32 l) { return l < 2 || l == 10 || l == 11 || (l >= 20 && l < 40) || l >= 342; }
bool InJob(u32 l) {
  return !LeftOut(l) && (kSample.count(l) != 0 || l == 2 || l == 6 || l == 12 || l == 340 || l == 341);
}

using mtkoracle::kMain;
using mtkoracle::Le32;
using mtkoracle::NormalSpare;

// Pattern page: the four sector codes at spare 8, 24, 40, 56, the value at 4..7.
void SpecialSpare(Bytes& b, u32 v) {
  mtkoracle::SpecialSpareCodes(b);
  Le32(b, kMain + 4, v);
}

class WctJob : public JobTest {
 protected:
  // What socket s's device holds for logical block l, page p: the image,
  // with the generated pages: the boot page (2, 0), the list page (6, 63),
  // P2's block map (12, 0) and the pattern pages (340, 341).
  Bytes Want(int s, u32 l, u32 p) {
    Bytes b = ImagePage(l, p);
    if (l == 2 && p == 0) {
      mtkoracle::WctBootPage(b, 0, [&](u32 j) { return 2 + j < 6 ? Phys(s, 2 + j) : 0; });
    } else if (l == 6 && p == 63) {
      Le32(b, 8, Phys(s, 6));
      Le32(b, 24, Phys(s, 12));
      Le32(b, 8, Phys(s, 12));  // P2's attribute 0x08: the later write
      for (u32 e = 3; e <= 10; ++e) Le32(b, 16 * e - 8, 0);
      const u8 resb[4] = {'R', 'E', 'S', 'B'}, enfb[4] = {'E', 'N', 'F', 'B'};
      std::copy(resb, resb + 4, b.begin() + 12);
      std::copy(enfb, enfb + 4, b.begin() + 28);
      Le32(b, 160, 2);
      NormalSpare(b);
    } else if (l == 12 && p == 0) {
      for (u32 k = 0; k < 8; ++k) Le32(b, 4 * k, Phys(s, 13 + k));
      NormalSpare(b);
    } else if ((l == 340 || l == 341) && p == 0) {
      b = ImagePage(1, 0);  // the pattern page below the map table
      u32 bad = 0;
      for (u32 x : kBad[s]) bad += x >= 64 + 256 * (l - 340) && x < 320 + 256 * (l - 340);
      Le32(b, 64, bad + 12);
      Le32(b, 320, bad + 12);
      SpecialSpare(b, bad + 12);
    }
    return b;
  }
};

TEST_F(WctJob, Format3LaysOutEverySocketAndReadsBack) {
  Set("Bad block handling type", 0xB2);
  Set("FMD Version", 0x400);
  Set("Feature set", 3);
  Set("Max Partitions", 3);
  const u32 parts[3][2] = {{2, 4}, {6, 4}, {12, 8}};
  const u32 attrs[3] = {0, 0x02, 0x09};
  for (u32 i = 0; i < 3; ++i) {
    Set("MTK Partition " + std::to_string(i) + " Start", parts[i][0]);
    Set("MTK Partition " + std::to_string(i) + " Size", parts[i][1]);
    Set("MTK Partition " + std::to_string(i) + " Attribute", attrs[i]);
  }
  Set("FielSystem Start Block", 40);
  Set("FielSystem Start Physical Block", 64);
  Set("FileSystem Physical number of Blocks", 512);
  MakeImage(44);
  const u64 block = (u64)Pages() * PageBytes();
  Set("Map Table Offset", (u32)(block + PageBytes()));
  std::vector<u8>& img = cfg.host.image;
  std::fill(img.begin() + (size_t)block, img.begin() + (size_t)(2 * block), 0xFF);
  for (u32 j = 0; j <= 300; ++j)
    for (int k = 0; k < 4; ++k)
      img[(size_t)(block + PageBytes() + 4 * j + k)] = (u8)((j == 0 ? 300 : j - 1) >> (8 * k));
  for (int s = 0; s < 4; ++s)
    for (u32 b : kBad[s]) MarkFully(s, b);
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
    for (u32 l = 0; l < 1004; ++l)
      if (InJob(l)) {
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
  const Bytes list0 = DevicePage(0, 4, 63);
  EXPECT_EQ(Bytes(list0.begin() + 8, list0.begin() + 16), (Bytes{10, 0, 0, 0, 'R', 'E', 'S', 'B'}));
  const Bytes map2 = DevicePage(2, 11, 0);
  EXPECT_EQ(Bytes(map2.begin() + 20, map2.begin() + 32), (Bytes{18, 0, 0, 0, 19, 0, 0, 0, 20, 0, 0, 0}));
  const Bytes pattern3 = DevicePage(3, 321, 0);
  EXPECT_EQ(Bytes(pattern3.begin() + 320, pattern3.begin() + 324), (Bytes{13, 0, 0, 0}));
  EXPECT_EQ(Bytes(pattern3.begin() + kMain + 4, pattern3.begin() + kMain + 8), (Bytes{13, 0, 0, 0}));

  // Read with each socket as the read socket: the left-out blocks read
  // erased, the others what the socket was given.
  struct Range {
    u32 first, count;
  };
  for (int s = 0; s < 4; ++s)
    for (Range r : {Range{0, 7}, Range{9, 4}, Range{19, 2}, Range{39, 3}, Range{283, 2},
                    Range{339, 4}, Range{1002, 2}})
      EXPECT_TRUE(ReadsBack(s, r.first, r.count, [&](u32 l, u32 p) {
        return InJob(l) ? Want(s, l, p) : Bytes(PageBytes(), 0xFF);
      })) << "socket " << s << " from " << r.first;
}

// FMD 5, feature format 1: P0 (2, 3), P1 (5, 2), P2 (7, 2), P3 (9, 3), the
// FS partition P4 (20, 8) with one region (head block 20, mapping table 21,
// data 22..27 on entries 30..35); the identity code-block table in block 1;
// the ex-header at main byte 1948 of blocks 3 and 4, so its last 28 bytes
// are on page 1. Generated: the boot page, both ex-header copies, the FOTA
// header, space and list pages of logical 7, the mapping-table page.
const std::vector<Span> kFmd5Layout[4] = {
    {{2, 4, 0}, {5, 6, 3}, {7, 8, 5}, {9, 11, 12}, {21, 21, 41}, {22, 27, 30}},
    {{2, 4, 0}, {5, 6, 4}, {7, 8, 6}, {9, 11, 13}, {21, 21, 41}, {22, 27, 30}},
    {{2, 4, 0}, {5, 6, 3}, {7, 8, 6}, {9, 11, 13}, {21, 21, 41}, {22, 27, 30}},
    {{2, 2, 0}, {3, 4, 2}, {5, 6, 4}, {7, 8, 6}, {9, 11, 13}, {21, 21, 41}, {22, 27, 30}},
};
u32 Fmd5Phys(int s, u32 l) { return mtkoracle::PhysIn(kFmd5Layout[s], l); }

// Both ex-header copies carry block 3's bytes.
class WctFmd5Job : public WctFmd5JobTest {
 protected:
  u32 Phys(int s, u32 l) override { return Fmd5Phys(s, l); }
  u32 ExHeaderSource(u32) override { return 3; }
};

TEST_F(WctFmd5Job, Format1PagesOnEverySocket) {
  JobHoldsEveryPage(0xB2, 0);
  if (HasFatalFailure()) return;
  // The figures of the target's documentation.
  const Bytes ex1 = DevicePage(1, 2, 0);  // logical 4 on DUT2
  EXPECT_EQ(Bytes(ex1.begin() + 1980, ex1.begin() + 1988), (Bytes{4, 0, 0, 0, 5, 0, 0, 0}));
  EXPECT_EQ(Bytes(ex1.begin() + 2020, ex1.begin() + 2024), (Bytes{5, 0, 0, 0}));
  const Bytes space0 = DevicePage(0, 5, 1);
  EXPECT_EQ(Bytes(space0.begin() + 4, space0.begin() + 20),
            (Bytes{1, 0, 0, 0, 12, 0, 0, 0, 14, 0, 0, 0, 14, 0, 0, 0}));
  ReadsBackOnEverySocket();
}

}  // namespace
}  // namespace enginetest
