// One row of each family on this build's whole device (1024 blocks of 64
// pages of 2048 + 64 bytes): the sweep's case (four sockets, factory bad
// blocks drawn from one seed within the scheme's maximum, `erase program
// verify`, `read` where the scheme reads back, every socket PASS, the
// row's placement oracle on every socket, the round trip on one, nothing
// left in the pool or the host's memory) with the job's maps over the
// whole job, on the standard FPGA kind. The small-device sweep covers the
// other FPGA kinds and the other rows; these cases show that the layouts
// hold where the walks, tables and reserves reach the real device's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

#include "tests/schemes/mediatek/MtkFixture.h"
#include "tests/schemes/reservoir/Gbbm2Oracle.h"
#include "tests/schemes/sweep/SweepTable.h"

namespace sweep {
namespace {

constexpr u32 kDeviceBlocks = 1024;
constexpr u32 kBadMax = 20;  // this build's maximum of bad blocks
constexpr u32 kJobBlocks = kDeviceBlocks - kBadMax;

// The small-device row of id, moved onto this build's device: the job's
// logical blocks [0, blocks) (0: the device less its bad-block maximum),
// the maps over all of them, 1..max_bad random bad blocks per socket.
SweepRow OnThisDevice(u32 id, u32 blocks = 0, u32 max_bad = kBadMax) {
  const std::vector<SweepRow>& all = AllRows();
  SweepRow r = *std::find_if(all.begin(), all.end(), [id](const SweepRow& x) { return x.id == id; });
  r.geo = Geo::THIS_BUILD;
  r.blocks = blocks;
  r.map.clear();
  r.erase_map.clear();
  r.max_bad = max_bad;
  return r;
}

constexpr u32 kSeed = 1;

// A `read` of the whole job from one socket costs several times its
// program on all four: the read-out is checked on the socket with the most
// bad blocks of the draw (the oracle checks every socket).
SweepRow ReadOneSocket(SweepRow r) {
  const BadSet bad = DrawBad(r, kDeviceBlocks, r.blocks ? r.blocks : kJobBlocks, kSeed);
  int most = 0;
  for (int d = 1; d < 4; ++d)
    if (bad[d].size() > bad[most].size()) most = d;
  r.read_sockets = static_cast<u8>(1u << most);
  return r;
}

// Three QMP partitions over the job's blocks, 14 spare blocks in each; the
// random bad blocks keep within each partition's spares.
const std::vector<Part> kQmpParts = {{0, 333, 320}, {334, 667, 320}, {668, kJobBlocks - 1, 322}};

// The reservoir of GBBM2 on the top 20 blocks, the unlocked area from the
// device's middle: bad blocks of the locked half go down from below the
// LPCB, those of the unlocked half up from above the UPCBs.
constexpr u32 kRbaStart = kJobBlocks, kUnlocked = 512;

const std::vector<SweepRow>& FullDeviceRows() {
  static const std::vector<SweepRow> table = [] {
    std::vector<SweepRow> rows;
    // Skip: every logical block at its skip place, the walk over the device.
    rows.push_back(OnThisDevice(0x1));
    {
      SweepRow r = PartitionRow(MakeRow(0x1A, "QualcommMPF"), kQmpParts);
      r.geo = Geo::THIS_BUILD;
      r.blocks = 0;
      for (const Part& p : kQmpParts) r.areas.push_back({p.start, p.end - p.start + 1, p.end - p.start + 1 - p.length});
      r.max_bad = kBadMax;
      rows.push_back(r);
    }
    // The table on the device's top good blocks, the image skipped below
    // it: as on the small device, the job leaves the table 8 blocks above
    // the engine's maximum.
    rows.push_back(OnThisDevice(0xE3, kJobBlocks - 8));
    {
      // Three PCBs and the replacements fit the 20-block reservoir for up to
      // 17 bad blocks, of which the draw takes at most 12.
      SweepRow r = OnThisDevice(0x21, 0, 12);
      r.settings = {{gbbm2test::kUnlocked, kUnlocked},
                    {gbbm2test::kRbaStart, kRbaStart},
                    {gbbm2test::kRbaBlocks, kDeviceBlocks - kRbaStart},
                    {gbbm2test::kUbaStart, 0},
                    {gbbm2test::kOsStart, 0},
                    {gbbm2test::kOsBlocks, 0}};
      r.oracle = [](SweepJob& j, int dut) {
        const gbbm2test::Reservoir res(std::set<u32>(j.Bad(dut).begin(), j.Bad(dut).end()), j.Blocks(),
                                       kRbaStart, kUnlocked);
        for (u32 l = 0; l < j.n; ++l) {
          ::testing::AssertionResult h = j.Holds(dut, l, res.Place(l));
          if (!h) return h;
        }
        return ::testing::AssertionSuccess();
      };
      rows.push_back(r);
    }
    // FlashFX block map: the 24 reserved blocks at the top, the image's bad
    // blocks moved down from below the two map copies.
    rows.push_back(OnThisDevice(0x4C, kDeviceBlocks - 24));
    {
      // One code partition over the job's blocks, its boot page listing the
      // partition's skip places.
      SweepRow r = OnThisDevice(0x63);
      r.settings.push_back({mtkfixture::Name(1, "Size"), kJobBlocks});
      rows.push_back(r);
    }
    for (SweepRow& r : rows) r = ReadOneSocket(r);
    return rows;
  }();
  return table;
}

class FullDeviceSweep : public SweepJob, public ::testing::WithParamInterface<RowRef> {};

TEST_P(FullDeviceSweep, Seed1) { Sweep(*GetParam(), kSeed, kStandard); }

INSTANTIATE_TEST_SUITE_P(Rows, FullDeviceSweep, ::testing::ValuesIn(Refs(FullDeviceRows())),
                         [](const ::testing::TestParamInfo<RowRef>& i) { return RowName(*i.param); });

}  // namespace
}  // namespace sweep
