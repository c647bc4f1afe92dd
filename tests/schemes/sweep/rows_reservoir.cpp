// The sweep table's rows of the reservoir family: the user blocks in place
// with the replacements of their bad blocks out of a reservoir at the top
// of the device, and the control blocks the scheme keeps there.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/schemes/reservoir/Gbbm22Oracle.h"
#include "tests/schemes/reservoir/Gbbm2Oracle.h"
#include "tests/schemes/reservoir/PocketmoryOracle.h"
#include "tests/schemes/sweep/SweepTable.h"

namespace sweep {
namespace {

// The small device's reservoir: the last 8 blocks (10 for the six-slot
// schemes, so that the engine's 4 bad blocks fit beside the slots), the
// unlocked area from block 32.
constexpr u32 kRba = 56, kRba6 = 54, kUnlocked = 32;

SweepRow Base(u32 id, const char* name, u32 rba = kRba) {
  SweepRow r;
  r.id = id;
  r.name = name;
  r.blocks = 16;
  r.settings = {{gbbm2test::kUnlocked, kUnlocked},
                {gbbm2test::kRbaStart, rba},
                {gbbm2test::kRbaBlocks, 64 - rba},
                {gbbm2test::kUbaStart, 0}};
  return r;
}

// The job's user blocks where the reservoir of the given rules puts them.
// With a boot area of `boot` blocks, the boot loader's `loader` blocks skip
// within it, its other blocks stay blank and its bad blocks stay out of the
// reservoir's maps.
template <class Reservoir>
Oracle ReservoirOracle(u32 rba, u32 boot = 0, u32 loader = 0) {
  return [rba, boot, loader](SweepJob& j, int dut) {
    std::set<u32> bad;
    for (u32 b : j.Bad(dut))
      if (b >= boot) bad.insert(b);
    const Reservoir r(bad, j.Blocks(), rba, kUnlocked);
    for (u32 l = 0; l < loader; ++l) {
      ::testing::AssertionResult h = j.Holds(dut, l, kit::KthGood(j.Bad(dut), l));
      if (!h) return h;
    }
    for (u32 l = boot; l < j.n; ++l) {
      ::testing::AssertionResult h = j.Holds(dut, l, r.Place(l));
      if (!h) return h;
    }
    return ::testing::AssertionSuccess();
  };
}

// Windows CE style: the k-th bad block (ascending) takes the (k + 2)-th
// good block from the top; the top one holds the table.
u32 SamMsPlace(SweepJob& j, int dut, u32 l) {
  const std::vector<u32>& bad = j.Bad(dut);
  const auto at = std::find(bad.begin(), bad.end(), l);
  if (at == bad.end()) return l;
  u32 k = (u32)(at - bad.begin()) + 1, b = j.Blocks() - 1;
  for (;; --b) {
    if (std::count(bad.begin(), bad.end(), b)) continue;
    if (k-- == 0) return b;
  }
}

// The three-PCB schemes' reservoir of 8 blocks holds 5 replacements: the
// engine's maximum plus one still fits, and the scheme refuses nothing.
const CellRule kFifthFits = {Cell::ONE_MORE_BAD, Outcome::ALL_PASS};

}  // namespace

std::vector<SweepRow> RowsReservoir() {
  std::vector<SweepRow> rows;
  {
    SweepRow r = Base(0x21, "Gbbm2");
    r.settings.push_back({gbbm2test::kOsStart, 0});
    r.settings.push_back({gbbm2test::kOsBlocks, 0});
    r.oracle = ReservoirOracle<gbbm2test::Reservoir>(kRba);
    r.cells = {kFifthFits};
    rows.push_back(r);
  }
  {
    SweepRow r = Base(0x1C, "Gbbm2Upcb");
    r.settings.push_back({gbbm2test::kOsStart, 0});
    r.settings.push_back({gbbm2test::kOsBlocks, 0});
    r.settings.push_back({"LPCB location in image file", 0});
    r.oracle = ReservoirOracle<gbbm2test::Reservoir>(kRba);
    r.cells = {kFifthFits};
    rows.push_back(r);
  }
  for (u32 id : {gbbm22test::kSmd, gbbm22test::kAmax}) {
    SweepRow r = Base(id, id == gbbm22test::kSmd ? "Gbbm22Smd" : "Gbbm22Amax", kRba6);
    r.settings.push_back({gbbm22test::kPartCount, 0});
    r.settings.push_back({gbbm22test::kEpiaId, 0});
    r.settings.push_back({gbbm22test::kEpiaSize, 0});
    r.oracle = ReservoirOracle<gbbm22test::Reservoir6>(kRba6);
    rows.push_back(r);
  }
  for (u32 id : {0x4Du, 0xACu}) {
    SweepRow r = Base(id, id == 0x4D ? "Gbbm2Pia" : "AdiXsr", kRba6);
    r.settings.push_back({"Partition Table Format start size", 0});
    r.oracle = ReservoirOracle<gbbm22test::Reservoir6>(kRba6);
    if (id == 0xAC) {
      // The boot loader's 3 blocks in the boot area of 8, the rest blank.
      r.settings.push_back({"BootCode SizeBlock", 3});
      r.oracle = ReservoirOracle<gbbm22test::Reservoir6>(kRba6, 8, 3);
      r.areas = {{0, 8, 2}};
      r.image = [](SweepJob& j) {
        const size_t block = (size_t)j.Pages() * j.PageBytes();
        std::fill(j.Image().begin() + 3 * block, j.Image().begin() + 8 * block, 0xFF);
      };
      // A read of the boot area skips its bad blocks as the loader does.
      r.read = ReadPath::OTHER;
      r.read_out = [](SweepJob& j, int dut, u32 l, u32 p) {
        return l < 8 ? j.DevicePage(dut, kit::KthGood(j.Bad(dut), l), p) : j.ImagePage(l, p);
      };
    }
    rows.push_back(r);
  }
  {
    SweepRow r = Base(0x106, "Gbbm2Xsr");
    r.settings.push_back({"Partition Table Format start size", 0});
    r.oracle = ReservoirOracle<gbbm2test::Reservoir>(kRba);
    r.cells = {kFifthFits};
    rows.push_back(r);
  }
  {
    // The one-bank layout of its own tests; the sweep checks area 1 (image
    // blocks 2..5 skipping within 2..9), the TOC, pair and context pages
    // are its own tests'.
    SweepRow r = Base(0x6F, "PocketMory");
    r.geo = Geo::KIT;
    r.kit = bbmtest::Geometry::With(1024, 8, 2048, 64, 8, 20);
    r.settings.clear();
    for (const auto& kv : pocketmorytest::Settings(pocketmorytest::OneBank()))
      r.settings.push_back(kv);
    r.areas = {{2, 8, 2}};
    r.oracle = [](SweepJob& j, int dut) {
      for (u32 l = 2; l < 6; ++l) {
        ::testing::AssertionResult h = j.Holds(dut, l, kit::KthGood(j.Bad(dut), l - 2, 2));
        if (!h) return h;
      }
      return ::testing::AssertionSuccess();
    };
    r.read_windows = {{2, 4}};
    r.data_block = r.data_logical = 2;
    // The engine's 20 bad blocks spread over 1..20 fill the four TOC blocks.
    r.cells = {{Cell::MAX_BAD, Outcome::REFUSED, "Not enough blocks in TOC on DUT3 \n"}};
    rows.push_back(r);
  }
  {
    // The reserved area is the top 22 blocks (table size + 2), taken from
    // its bottom upward; its table holds 20 entries, above the small
    // device's maximum of 4, so one more bad block still fits.
    SweepRow r = Base(0x94, "MtkWsp");
    r.settings = {{"Bad Block Table Size", 20}, {"Bit Mask Table Size", 128}};
    r.oracle = [](SweepJob& j, int dut) {
      SweepJob::Layout l;
      u32 k = 0;
      for (u32 b = 0; b < j.n; ++b) {
        const bool bad = std::count(j.Bad(dut).begin(), j.Bad(dut).end(), b) != 0;
        l[bad ? kit::KthGood(j.Bad(dut), k++, j.Blocks() - 22) : b] = SweepJob::Img(b);
      }
      return j.HoldsLayout(dut, l);
    };
    r.cells = {{Cell::ONE_MORE_BAD, Outcome::ALL_PASS}};
    rows.push_back(r);
  }
  {
    SweepRow r = Base(0x10, "SamMs");
    r.geo = Geo::KIT;
    r.kit = bbmtest::Geometry::With(1024, 8, 1024, 32, 16, 20);  // 16-bit, 8-page blocks
    r.settings = {{"Check BB Marker In DataFile", 0}};
    r.sb = SuperBoost::SHARED;
    // Its reserve of blk_bad_max blocks holds its own table block too: the
    // engine's maximum is one more than it takes.
    r.cells = {{Cell::MAX_BAD, Outcome::REFUSED, "Number of bad blocks exceeds maximum on dut3"}};
    // The table on the last good block, the replacements below it; each
    // logical block one page late (its last page the next block's first),
    // and a read gives the devices' main areas in logical order.
    r.oracle = [](SweepJob& j, int dut) {
      for (u32 l = 0; l < j.n; ++l) {
        const u32 phys = SamMsPlace(j, dut, l);
        for (u32 p = 0; p < j.Pages(); ++p) {
          const std::vector<u8> want =
              p + 1 < j.Pages() ? j.ImagePage(l, p + 1) : j.ImagePage(l + 1, 0);
          if (j.DevicePage(dut, phys, p) != want)
            return ::testing::AssertionFailure()
                   << "DUT " << dut + 1 << " block " << phys << " page " << p << " is not logical " << l;
        }
      }
      return ::testing::AssertionSuccess();
    };
    r.read = ReadPath::OTHER;
    r.read_out = [](SweepJob& j, int dut, u32 l, u32 p) {
      const std::vector<u8> dev = j.DevicePage(dut, SamMsPlace(j, dut, l), p);
      return std::vector<u8>(dev.begin(), dev.begin() + j.MainBytes());
    };
    rows.push_back(r);
  }
  return rows;
}

}  // namespace sweep
