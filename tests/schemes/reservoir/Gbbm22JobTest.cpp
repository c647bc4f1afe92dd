// The GBBM 2.2 schemes in whole jobs on this build's device (2048 + 64
// bytes, 8-bit bus), four sockets with different factory bad blocks: the
// user blocks in place with their replacements, and the header, partition,
// map and EPIA sectors every socket's six PCB blocks carry. The expected
// pages are written here from the on-flash format; only the 3-byte codes
// come from the codec itself.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ecc/free_functions.h"
#include "sim/Host.h"
#include "sim/NandDevice.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/reservoir/Gbbm22Oracle.h"

namespace enginetest {
namespace {

using namespace gbbm22test;
using Bytes = std::vector<u8>;

const u32 kPages = 64;

Bytes Sector(Bytes head) {
  head.resize(512, 0xFF);
  return head;
}
Bytes Header(const char* sig, u32 blk) {
  Bytes h(sig, sig + 8);
  const Bytes rest = {0x01, 0x00, (u8)blk, (u8)(blk >> 8), 0, 0, 0, 0, 0, 0, 0, 0};
  h.insert(h.end(), rest.begin(), rest.end());
  return Sector(h);
}
// entries: {bad block, replacement - RBA start}.
Bytes Map(const std::vector<std::pair<u32, u32>>& entries) {
  Bytes m = {0xFE, 0xFC, 0x01, 0x00};
  for (const auto& e : entries) {
    const Bytes b = {(u8)e.first, (u8)(e.first >> 8), (u8)e.second, (u8)(e.second >> 8)};
    m.insert(m.end(), b.begin(), b.end());
  }
  return Sector(m);
}
const Bytes kEpia = Sector({0x78, 0x56, 0x34, 0x12, 0x00, 0x02, 0x00, 0x00, 0x41, 0x42, 0x43});
const Bytes kPartition =
    Sector({0x58, 0x53, 0x52, 0x50, 0x41, 0x52, 0x54, 0x49, 0x00, 0x10, 0x01, 0x00,
            0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
            0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00,
            0x04, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0xEC, 0x02, 0x00, 0x00});
const Bytes kFfSector(512, 0xFF);

// A page of four sectors; each sector that is not 0xFF carries the piece
// FF FF FF FF FF FE FF FF, its inverted code, FF x 5.
Bytes Composed(const std::vector<Bytes>& sectors) {
  Bytes page;
  for (const Bytes& s : sectors) page.insert(page.end(), s.begin(), s.end());
  for (const Bytes& s : sectors) {
    Bytes piece(16, 0xFF);
    if (s != kFfSector) {
      piece[5] = 0xFE;
      EccGen3(s.data(), true);
      piece[8] = ecc_gen[0];
      piece[9] = ecc_gen[1];
      piece[10] = ecc_gen[2];
    }
    page.insert(page.end(), piece.begin(), piece.end());
  }
  return page;
}

const std::vector<u32> kBad[4] = {{}, {3, 1004}, {5, 17, 600}, {1, 1023}};

// User blocks the job selects: those the replacements touch and the last
// ones before the RBA; the PCB blocks the scheme selects itself.
std::set<u32> JobBlocks() {
  std::set<u32> s;
  for (u32 first : {0u, 15u, 598u, 1000u})
    for (u32 b = first; b < first + (first == 0 ? 8 : 4); ++b) s.insert(b);
  return s;
}

class Gbbm22Job : public JobTest, public ::testing::WithParamInterface<u32> {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", GetParam());
    for (const auto& s : ThisBuildSettings()) Set(s.first, s.second);
    Set(kPartCount, 2);
    const u32 part[2][4] = {{1, 2, 0, 256}, {3, 4, 256, 748}};
    const char* fields[4] = {"ID", "Attribute", "Start", "Length"};
    for (u32 n = 0; n < 2; ++n)
      for (u32 f = 0; f < 4; ++f)
        Set("Partition " + std::to_string(n + 1) + " " + fields[f], part[n][f]);
    Set(kEpiaId, 0x12345678);
    Set(kEpiaSize, 0x200);
    cfg.host.text_settings["EPIAInf1"] = "ABC";
    cfg.host.window_blocks = 64;
    for (int d = 0; d < 4; ++d)
      for (u32 b : kBad[d]) MarkFully(d, b);
  }

  // What socket d must hold: the selected image blocks where the reservoir
  // put them, the PCB pages on the six slots, nothing on the bad blocks and
  // on the RBA blocks no one took.
  Layout Expected(int d, const std::set<u32>& selected) {
    const std::set<u32> bad(kBad[d].begin(), kBad[d].end());
    const Reservoir6 r(bad, 1024, 1004, 512);
    std::vector<std::pair<u32, u32>> locked, unlocked;
    for (u32 b : kBad[d]) {
      if (b < 512) locked.push_back({b, r.replaced.at(b) - 1004});
      else if (b < 1004) unlocked.push_back({b, r.replaced.at(b) - 1004});
    }
    const Bytes ff_page(2048 + 64, 0xFF);
    std::map<u32, Bytes> blank;
    for (u32 p = 0; p < kPages; ++p) blank[p] = ff_page;
    std::map<u32, Bytes> slot2 = blank, slot3 = blank, slot4 = blank;
    const Bytes u_hdr = Header("ULOCKPCH", r.slot[3]), u_hdr2 = Header("ULOCKPCH", r.slot[2]);
    const Bytes l_hdr = Header("LOCKPCHD", r.slot[5]);
    const Bytes u_map = Map(unlocked), l_map = Map(locked), no_entries = Map({});
    slot2[0] = Composed({u_hdr, u_hdr, kEpia, kEpia});
    slot3[0] = Composed({u_hdr2, u_hdr2, kEpia, kEpia});
    slot2[1] = slot3[1] = Composed({u_map, u_map, no_entries, no_entries});
    slot4[0] = Composed({l_hdr, l_hdr, kPartition, kPartition});
    slot4[1] = Composed({l_map, l_map, no_entries, no_entries});
    Layout l;
    for (u32 b : selected) l[r.Place(b)] = Img(b);
    for (u32 b : kBad[d]) l[b] = Nothing();
    l[r.slot[0]] = l[r.slot[1]] = l[r.slot[5]] = Pages(blank);
    l[r.slot[2]] = Pages(slot2);
    l[r.slot[3]] = Pages(slot3);
    l[r.slot[4]] = Pages(slot4);
    for (u32 b = 1004; b < 1024; ++b)
      if (!l.count(b)) l[b] = Nothing();
    return l;
  }
};

TEST_P(Gbbm22Job, ProgramsUserAndPcbBlocksOnFourSockets) {
  const std::set<u32> selected = JobBlocks();
  SelectMaps(selected, selected);
  MakeImage(1010);
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify(1010);
  EXPECT_TRUE(FailReports().empty());

  // The numbers spelled out once; the layout then covers every page.
  EXPECT_TRUE(Holds(1, 3, 1021));
  EXPECT_TRUE(Holds(2, 5, 1021));
  EXPECT_TRUE(Holds(2, 17, 1020));
  EXPECT_TRUE(Holds(2, 600, 1008));
  EXPECT_TRUE(Holds(3, 1, 1020));
  const Bytes s0 = DevicePage(0, 1006, 0);
  EXPECT_EQ(Bytes(s0.begin() + 8, s0.begin() + 12), (Bytes{0x01, 0x00, 0xEF, 0x03}));
  EXPECT_EQ(DevicePage(1, 1007, 0)[10], 0xF0);
  EXPECT_EQ(DevicePage(1, 1008, 0)[10], 0xEF);
  EXPECT_EQ(DevicePage(3, 1022, 0)[10], 0xFD);
  const Bytes map2 = DevicePage(2, 1023, 1);
  EXPECT_EQ(Bytes(map2.begin(), map2.begin() + 13),
            (Bytes{0xFE, 0xFC, 0x01, 0x00, 0x05, 0x00, 0x11, 0x00, 0x11, 0x00, 0x10, 0x00, 0xFF}));
  for (int d = 0; d < 4; ++d) EXPECT_TRUE(HoldsLayout(d, Expected(d, selected)));

  // Each socket alone gives back the image.
  for (int d = 0; d < 4; ++d)
    for (u32 first : {0u, 15u, 598u, 1000u})
      EXPECT_TRUE(ReadsBack(d, first, first == 0 ? 8 : 4,
                            [&](u32 l, u32 p) { return ImagePage(l, p); }));
}

INSTANTIATE_TEST_SUITE_P(Schemes, Gbbm22Job, ::testing::Values(kSmd, kAmax),
                         [](const ::testing::TestParamInfo<u32>& i) {
                           return std::string(i.param == kSmd ? "Smd" : "Amax");
                         });

}  // namespace
}  // namespace enginetest
