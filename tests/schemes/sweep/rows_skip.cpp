// The sweep table's rows of the skip family: the base schemes and the
// skip-style ids.
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "tests/schemes/skip/AvayaOracle.h"
#include "tests/schemes/skip/MlcOracle.h"
#include "tests/schemes/skip/Mode45Oracle.h"
#include "tests/schemes/skip/PantechH9Oracle.h"
#include "tests/schemes/skip/PartitionTableOracle.h"
#include "tests/schemes/skip/Voicemate2Oracle.h"
#include "tests/schemes/sweep/SweepTable.h"

namespace sweep {
namespace {

// On this build's device, the maps narrowed to the first blocks: for the
// ids whose layout is fixed to this device's size.
void FullDevice(SweepRow& r, u32 blocks = 8) {
  r.geo = Geo::THIS_BUILD;
  r.blocks = blocks;
}

void KitDevice(SweepRow& r, const bbmtest::Geometry& g, u32 blocks = 8) {
  r.geo = Geo::KIT;
  r.kit = g;
  r.blocks = blocks;
}

// Block 0 holds a page of the scheme's own: the image from logical block 1
// on is skipped as usual, and the read starts there.
void OwnBlock0(SweepRow& r) {
  r.has_generated = true;  // page 0 of block 0
  r.oracle = SkipOracle(1);
  r.read_windows = {{1, 0}};
}

// The region layout needs 2037 blocks or more: 2048 blocks of 8 pages, the
// maps over the blocks of the regions' edges.
void Voicemate2Job(SweepRow& r) {
  KitDevice(r, bbmtest::Geometry::With(2048, 8, 2048, 64, 8, 40), 2048);
  for (u32 b = 0; b < 2048; ++b)
    if (b <= 3 || (b >= 60 && b <= 84) || (b >= 190 && b <= 195) || (b >= 524 && b <= 527) ||
        b == 592 || b == 593 || b >= 2045)
      r.map.insert(b);
  r.read = ReadPath::NONE;
  r.sb = SuperBoost::PER_SOCKET;
}

// Both oracles in turn.
Oracle Both(Oracle a, Oracle b) {
  return [a, b](SweepJob& j, int dut) {
    ::testing::AssertionResult r = a(j, dut);
    return r ? b(j, dut) : r;
  };
}

// A 32-block image on the small device: the list block sits at the first
// good block, every page of it the socket's list page, and the image
// blocks follow it on the good blocks after. MODE4 counts one block more
// than the image for its list (a read covers the image only); MODE5 gives
// its last index to the list, so that image block 31 is never written and
// its read gives the list page. The list page is per socket: Super-Boost
// refuses.
void Mode45(SweepRow& r) {
  const u32 id = r.id;
  const u32 count = id == mode45oracle::kMode4 ? 33 : 32;
  r.blocks = count;
  r.image = [](SweepJob& j) { j.rec.params.img_blocks = 32; };
  r.data_logical = 0;
  r.has_generated = true;  // page 0 of the list block
  r.oracle = Both(
      [id](SweepJob& j, int dut) {
        const std::vector<u8> list = mode45oracle::ListPage(id, j.Bad(dut), j.PageBytes());
        const u32 at = kit::KthGood(j.Bad(dut), 0);
        for (u32 p = 0; p < j.Pages(); ++p)
          if (j.DevicePage(dut, at, p) != list)
            return ::testing::AssertionFailure() << "DUT " << dut + 1 << " block " << at << " page " << p
                                                 << " is not the list page";
        return ::testing::AssertionSuccess();
      },
      [count](SweepJob& j, int dut) {
        return SkipOracle(0, count - 1, kit::KthGood(j.Bad(dut), 0) + 1)(j, dut);
      });
  r.read = ReadPath::OTHER;
  r.read_windows = {{0, 32}};
  r.read_out = [id, count](SweepJob& j, int dut, u32 l, u32 p) {
    return l == count - 1 ? mode45oracle::ListPage(id, j.Bad(dut), j.PageBytes()) : j.ImagePage(l, p);
  };
  r.sb = SuperBoost::PER_SOCKET;
}

// The fixed-page MLC ids: logical block 0 at the first good block with the
// pages in `out` never programmed (a read gives them erased), the image
// skipped on after it as usual.
void FixedPages(SweepRow& r, const std::set<u32>& out) {
  r.oracle = [out](SweepJob& j, int dut) {
    const u32 at = kit::KthGood(j.Bad(dut), 0);
    for (u32 p = 0; p < j.Pages(); ++p) {
      const bool left = out.count(p) != 0;
      if (left ? j.prog().Device(dut)->ProgramsOf(j.Row(at, p)) != 0 : j.DevicePage(dut, at, p) != j.ImagePage(0, p))
        return ::testing::AssertionFailure() << "DUT " << dut + 1 << " block " << at << " page " << p
                                             << (left ? " was programmed" : " does not hold image block 0");
    }
    return SkipOracle(1, j.n - 1, at + 1)(j, dut);
  };
  r.read = ReadPath::OTHER;
  r.read_out = [out](SweepJob& j, int, u32 l, u32 p) {
    return l == 0 && out.count(p) ? std::vector<u8>(j.PageBytes(), 0xFF) : j.ImagePage(l, p);
  };
  r.sb = SuperBoost::SHARED;
}

// The Avaya header page of dut: nine partitions of ten blocks.
std::vector<u8> AvayaPage0(SweepJob& j, int dut) {
  return avayatest::HeaderPage(avayatest::Header(avayatest::NineSlots(), j.Bad(dut), j.Pages() * j.MainBytes()));
}

// The pair map of dut with the table partition from block 0.
partitiontableoracle::Expected PairMapAtZero(SweepJob& j, int dut) {
  return partitiontableoracle::PairMap(std::set<u32>(j.Bad(dut).begin(), j.Bad(dut).end()), j.Blocks(), 0);
}
// Page p of table block l as the target reads it (the image page past the
// last line).
std::vector<u8> TablePageAtZero(SweepJob& j, const partitiontableoracle::Expected& e, u32 l, u32 p) {
  std::vector<u8> t = partitiontableoracle::TablePage(j.ImagePage(l, p), e, l, p, j.Pages(), j.MainBytes(), 0);
  return t.empty() ? j.ImagePage(l, p) : t;
}

// The Pantech H9 system block of a socket: the bad blocks of the boot area
// and of data 1, as met.
std::vector<u8> PantechSystem(const std::vector<u32>& bad) {
  std::vector<u32> tables[3];
  for (u32 b : bad)
    if (b <= pantechoracle::PhysOf(bad, 99)) tables[0].push_back(b);
    else if (b >= 384 && b <= pantechoracle::PhysOf(bad, 583)) tables[1].push_back(b);
  return pantechoracle::SystemBlock(tables);
}
// What the job's logical block l, page p holds on a socket: the coded
// system block on pages 0..7 of logical block 0, the image elsewhere.
std::vector<u8> PantechPage(SweepJob& j, const std::vector<u32>& bad, u32 l, u32 p) {
  return l == 0 && p < 8 ? pantechoracle::CodedPage(PantechSystem(bad), p) : j.ImagePage(l, p);
}

// Bad on any socket.
bool BadAnywhere(SweepJob& j, u32 b) {
  for (int d = 0; d < 4; ++d)
    if (std::count(j.Bad(d).begin(), j.Bad(d).end(), b)) return true;
  return false;
}

}  // namespace

std::vector<SweepRow> RowsSkip() {
  std::vector<SweepRow> rows = {
      // No bad-block handling: the image straight onto clean devices.
      With(MakeRow(0x0, "None", {}, SkipOracle()),
           [](SweepRow& r) {
             r.max_bad = 0;
             // Factory bad blocks are not handled at all: no cell of bad blocks.
             r.cells = {{Cell::MAX_BAD, Outcome::NOT_APPLICABLE},
                        {Cell::ONE_MORE_BAD, Outcome::NOT_APPLICABLE},
                        {Cell::BLOCK0_BAD, Outcome::NOT_APPLICABLE}};
           }),
      MakeRow(0x1, "Skip", {}, SkipOracle()),
      // A list block of the scheme's own before the image.
      With(MakeRow(0x35, "Mode4"), Mode45),
      With(MakeRow(0x48, "Mode5"), Mode45),
      With(MakeRow(0x27, "SkipPalmOne"), OwnBlock0),
      // The region layout needs 2037 blocks or more.
      With(MakeRow(0x33, "Voicemate2"),
           [](SweepRow& r) {
             Voicemate2Job(r);
             // Bad blocks in the first region and at the device's end, where
             // the region map of the checked blocks holds them.
             for (u32 b = 60; b < 2040; ++b) r.keep_good.insert(b);
             r.oracle = [](SweepJob& j, int dut) {
               const std::set<u32> bad(j.Bad(dut).begin(), j.Bad(dut).end());
               SweepJob::Layout layout;
               // Per-socket pages and copies (logical 0, 65, 79, 80 and the
               // dynamic tables) are left to the scheme's own tests.
               for (u32 l : j.MapBlocks()) {
                 if (l == 0 || l == 65 || l == 79 || l == 80 || (l >= 524 && l <= 593)) continue;
                 const voicemate2oracle::Place p = voicemate2oracle::RegionMap(l, bad);
                 if (!p.sits_out) layout[p.phys] = SweepJob::Img(l);
               }
               for (u32 b = 85; b < 190; ++b) layout[b] = SweepJob::Nothing();
               const std::vector<u8> page = voicemate2oracle::ManagementPage(bad, j.Bad(dut));
               layout[0] = SweepJob::Pages({{0, page}, {1, j.ImagePage(0, 1)}});
               layout[65] = SweepJob::Pages({{0, page}, {1, j.ImagePage(65, 1)}});
               return j.HoldsLayout(dut, layout);
             };
             // A read gives the image back where no block sits out or holds a
             // per-socket page.
             r.read = ReadPath::ROUND_TRIP;
             r.read_windows = {{1, 3}, {66, 13}};
           }),
      MakeRow(0x3C, "SkipBBMark", {{"Bad Block Marker Offset", 2}}, SkipOracle()),
      // A layout of 1000 logical blocks: this build's device.
      With(MakeRow(0x15, "LogicalBlock1000", {}, SkipOracle()), [](SweepRow& r) { FullDevice(r); }),
      With(MakeRow(0x36, "LogicalBlock1000v2", {}, SkipOracle()), [](SweepRow& r) { FullDevice(r); }),
      // Four languages move the regions: the devices are checked by the
      // variant's own tests (its translation and management page), the
      // sweep checks that the whole job passes on every socket.
      With(MakeRow(0x41, "Voicemate2v127", {{"Voicemate2 - language cnt", 4}}), Voicemate2Job),
      // A bad block in blocks 0..9 refuses the socket: the matrix has it.
      With(MakeRow(0x58, "SkipInventec", {}, SkipOracle()),
           [](SweepRow& r) {
             for (u32 b = 0; b < 10; ++b) r.keep_good.insert(b);
             r.cells = {{Cell::BLOCK0_BAD, Outcome::REFUSED,
                         "BBMgr_Skip_Inventec::ReportBadBlock() ERROR:  badblk#0 found within the block#0~#9 is not allowed\n"}};
           }),
      // Blocks 1000..1003 hold the scheme's tables on this build's device.
      With(MakeRow(0x54, "SkipDPS", {}, SkipOracle()), [](SweepRow& r) { FullDevice(r); }),
      // A bad block in the required good area refuses the socket.
      With(MakeRow(0x5E, "SkipRGB",
                   {{"Required good block area: Start block", 20},
                    {"Required good block area: Number of blocks", 5}},
                   SkipOracle()),
           [](SweepRow& r) {
             for (u32 b = 20; b < 25; ++b) r.keep_good.insert(b);
           }),
      // The MLC ids write only the pages their page rule keeps.
      With(MakeRow(0x62, "SkipMLC"), [](SweepRow& r) { FixedPages(r, mlcoracle::kMlcOut); }),
      // Only the area's logical blocks are written.
      With(MakeRow(0x6B, "SkipPrivateArea", {{"Blocks of Private Area", 5}}, SkipOracle(0, 5)),
           [](SweepRow& r) { r.read_windows = {{0, 5}}; }),
      MakeRow(0x17, "ThalesNavSkip", {}, SkipOracle()),
      With(MakeRow(0x8A, "SkipMLC2"), [](SweepRow& r) { FixedPages(r, mlcoracle::kMlc2Out); }),
      With(MakeRow(0xB0, "SkipMLC4"), [](SweepRow& r) { FixedPages(r, mlcoracle::kMlc2Out); }),
      With(MakeRow(0xBA, "SkipMLC5"), [](SweepRow& r) { FixedPages(r, mlcoracle::kMlc2Out); }),
      // In place: image block b at block b, unless b is bad on some socket;
      // that block is left out on every socket and its read keeps the host's
      // fill. A bad block in the window leaves a null page: Super-Boost
      // refuses.
      With(MakeRow(0x8C, "ReadBack"),
           [](SweepRow& r) {
             r.oracle = [](SweepJob& j, int dut) {
               for (u32 b : j.MapBlocks()) {
                 ::testing::AssertionResult held = BadAnywhere(j, b) ? j.Untouched(dut, b) : j.Holds(dut, b, b);
                 if (!held) return held;
               }
               return ::testing::AssertionSuccess();
             };
             r.read = ReadPath::OTHER;
             r.read_out = [](SweepJob& j, int, u32 l, u32 p) {
               return BadAnywhere(j, l) ? std::vector<u8>() : j.ImagePage(l, p);
             };
             r.sb = SuperBoost::SHARED;
             // A program job lists no bad blocks: no maximum, block 0 too.
             r.cells = {{Cell::ONE_MORE_BAD, Outcome::ALL_PASS}, {Cell::BLOCK0_BAD, Outcome::ALL_PASS}};
           }),
      MakeRow(0x96, "MagellanNavSkip", {}, SkipOracle()),
      // Only a wholly erased image page is left out: the demo image has none.
      MakeRow(0x8B, "SkipMLC3", {}, SkipOracle()),
      With(MakeRow(0xA6, "SkipHCCEFFS"),
           [](SweepRow& r) {
             OwnBlock0(r);
             r.sb = SuperBoost::PER_SOCKET;
           }),
      MakeRow(0x92, "EMPSDKR2A", {}, SkipOracle()),
      MakeRow(0xB5, "SkipAtmelLargepage", {}, SkipOracle()),
      // Table pages need a main area of 3584 bytes or more. The table
      // partition from block 0, so that the job's four blocks are table
      // blocks: each block pair goes to the next pair without a bad block,
      // and the table pages are rewritten per socket from its map (per
      // socket: Super-Boost refuses).
      With(MakeRow(0xB7, "SkipPartitionTable", {{"SPWT:Table Partition Start Block", 0}}),
           [](SweepRow& r) {
             // The 4096-byte page device with 16 pages a block (the table
             // lines of the job's blocks, a job quick enough for the matrix).
             KitDevice(r, bbmtest::Geometry::With(4096, 16, 4096, 128, 8, 80), 4);
             r.oracle = [](SweepJob& j, int dut) {
               const partitiontableoracle::Expected e = PairMapAtZero(j, dut);
               for (u32 l = 0; l < j.n; ++l)
                 for (u32 p = 0; p < j.Pages(); ++p)
                   if (j.DevicePage(dut, e.map[l], p) != TablePageAtZero(j, e, l, p))
                     return ::testing::AssertionFailure() << "DUT " << dut + 1 << " block " << e.map[l] << " page "
                                                          << p << " is not table block " << l << "'s page";
               return ::testing::AssertionSuccess();
             };
             r.read = ReadPath::OTHER;
             r.read_out = [](SweepJob& j, int dut, u32 l, u32 p) {
               return TablePageAtZero(j, PairMapAtZero(j, dut), l, p);
             };
             r.has_generated = true;  // table line 0, page 0 of block 0
             r.sb = SuperBoost::PER_SOCKET;
           }),
      // Two partitions: logical 0..3 skipped within blocks 0..7, logical 4 on
      // skipped from block 8.
      With(MakeRow(0xCB, "PhoenixSkipType"),
           [](SweepRow& r) {
             r.blocks = 40;
             r.oracle = Both(SkipOracle(0, 4), [](SweepJob& j, int dut) {
               if (kit::KthGood(j.Bad(dut), 3) > 7)
                 return ::testing::AssertionFailure() << "DUT " << dut + 1 << " partition 0 short of good blocks";
               return SkipOracle(4, j.n - 4, 8)(j, dut);
             });
           }),
      // Only block 0 is handled; the rest of the window stays as it is.
      With(MakeRow(0xD1, "Block0Only", {}, SkipOracle(0, 1)),
           [](SweepRow& r) {
             r.read_windows = {{0, 1}};
             r.data_block = r.data_logical = 0;
           }),
      MakeRow(0xF2, "SkipWithReedSolomonECC", {}, SkipOracle()),
      // The layout needs 2048 blocks of 2048 + 64 bytes: the maps over the
      // areas' edges. Each area skips from its first block; logical 383
      // (pushed to the next area by a bad block below it) is not checked.
      With(MakeRow(0x76, "PantechH9Skip",
                   {{"Pantech_Skip: Boot and DMSS Size (in blocks)", 100},
                    {"Pantech_Skip: Data 1 Size (in blocks)", 200},
                    {"Pantech_Skip: Data 2 Size (in blocks)", 300}}),
           [](SweepRow& r) {
             KitDevice(r, bbmtest::Geometry::Large2K(), 387);
             // 131072 pages take three row address cycles.
             r.setup = [](SweepJob& j) { j.rec.params.ale_style = 3; };
             r.map = {0, 48, 49, 50, 51, 52, 383, 384, 385, 386};
             r.erase_map = r.map;
             r.erase_map.insert({53, 54, 387});
             r.oracle = [](SweepJob& j, int dut) {
               const std::vector<u32>& bad = j.Bad(dut);
               for (u32 l : j.MapBlocks()) {
                 if (l == 383) continue;
                 const u32 at = pantechoracle::PhysOf(bad, l);
                 for (u32 p = 0; p < j.Pages(); ++p)
                   if (j.DevicePage(dut, at, p) != PantechPage(j, bad, l, p))
                     return ::testing::AssertionFailure() << "DUT " << dut + 1 << " block " << at << " page " << p
                                                          << " does not hold logical block " << l;
               }
               return ::testing::AssertionSuccess();
             };
             r.read = ReadPath::OTHER;
             r.read_windows = {{0, 1}, {48, 5}, {384, 3}};
             r.read_out = [](SweepJob& j, int dut, u32 l, u32 p) { return PantechPage(j, j.Bad(dut), l, p); };
             r.sb = SuperBoost::PER_SOCKET;
           }),
      With(MakeRow(0xF7, "SkipBBT"),
           [](SweepRow& r) {
             OwnBlock0(r);
             r.sb = SuperBoost::PER_SOCKET;
           }),
      MakeRow(0xFB, "SkipBCH24EC", {}, SkipOracle()),
      // Logical block 0 is written onto a bad block 0 all the same; where the
      // block keeps its factory marks the verify fails that socket there.
      With(MakeRow(0xFE, "SkipWithCheckImageECC", {}, SkipOracle()),
           [](SweepRow& r) { r.cells = {{Cell::BLOCK0_BAD, Outcome::SOCKET_FAILS}}; }),
      // Nine ten-block partitions on this build's device, the maps over the
      // first two: the image skipped from block 0, page 0 of logical block 0
      // the socket's header page, logical 8 and 9 (past the first
      // partition's length) never programmed and read erased.
      With(MakeRow(0x10B, "SkipAvaya", QmpPartitions()),
           [](SweepRow& r) {
             FullDevice(r, 16);
             r.oracle = [](SweepJob& j, int dut) {
               const std::vector<u32>& bad = j.Bad(dut);
               std::map<u32, std::vector<u8>> first = {{0, AvayaPage0(j, dut)}};
               for (u32 p = 1; p < j.Pages(); ++p) first[p] = j.ImagePage(0, p);
               SweepJob::Layout l;
               l[avayatest::SkipPhys(bad, 0)] = SweepJob::Pages(first);
               for (u32 b = 1; b < j.n; ++b)
                 l[avayatest::SkipPhys(bad, b)] = b == 8 || b == 9 ? SweepJob::Nothing() : SweepJob::Img(b);
               return j.HoldsLayout(dut, l);
             };
             r.read = ReadPath::OTHER;
             r.read_out = [](SweepJob& j, int dut, u32 l, u32 p) {
               if (l == 0 && p == 0) return AvayaPage0(j, dut);
               if (l == 8 || l == 9) return std::vector<u8>(j.PageBytes(), 0xFF);
               return j.ImagePage(l, p);
             };
             r.has_generated = true;  // the header page, page 0 of block 0
             r.sb = SuperBoost::PER_SOCKET;
           }),
      MakeRow(0x116, "SkipWith3ByteECC", {}, SkipOracle()),
      MakeRow(0xE4, "SkipOMAP4FX7500", {}, SkipOracle()),
      // A bad block is written with its socket switched off for it; the
      // read of such a block is left to the engine's own tests.
      With(MakeRow(0x111, "NoneIgnoreBB", {}, StraightOracle()),
           [](SweepRow& r) {
             r.read = ReadPath::NONE;
             r.sb = SuperBoost::PER_SOCKET;
             // Bad blocks are written around with the socket switched off for
             // them: no maximum. Block 0 is never dropped (a dropped block maps
             // to 0): a bad block 0 is written, and its socket fails the verify.
             r.cells = {{Cell::ONE_MORE_BAD, Outcome::ALL_PASS}, {Cell::BLOCK0_BAD, Outcome::SOCKET_FAILS}};
           }),
      MakeRow(0x10D, "SkipSNS", SnsRanges(false), SkipOracle()),
      MakeRow(0x12B, "SkipWithECC", {}, SkipOracle()),
  };
  return rows;
}

}  // namespace sweep
