// The sweep table's rows of the skip family: the base schemes and the
// skip-style ids.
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

// The bad-block list page sits at block 1004 of this device, after the
// skip: logical block 0 starts at block 1, and the engine's maximum of bad
// blocks leaves too few good blocks below it.
void Mode45(SweepRow& r) {
  FullDevice(r);
  r.data_logical = 0;
  r.cells = {{Cell::MAX_BAD, Outcome::REFUSED, "Not enough good blocks on Skt3, need:1005 blocks"}};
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
      // The layout is left to the ids' own tests.
      With(MakeRow(0x35, "Mode4"), Mode45),
      With(MakeRow(0x48, "Mode5"), Mode45),
      With(MakeRow(0x27, "SkipPalmOne"), OwnBlock0),
      // The region layout needs 2037 blocks or more.
      With(MakeRow(0x33, "Voicemate2"), Voicemate2Job),
      MakeRow(0x3C, "SkipBBMark", {{"Bad Block Marker Offset", 2}}, SkipOracle()),
      // A layout of 1000 logical blocks: this build's device.
      With(MakeRow(0x15, "LogicalBlock1000", {}, SkipOracle()), [](SweepRow& r) { FullDevice(r); }),
      With(MakeRow(0x36, "LogicalBlock1000v2", {}, SkipOracle()), [](SweepRow& r) { FullDevice(r); }),
      With(MakeRow(0x41, "Voicemate2v127", {{"Voicemate2 - language cnt", 4}}),
           [](SweepRow& r) {
             Voicemate2Job(r);
             r.pending = "the language-count variant's work space is not worked out for the sweep";
           }),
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
      // The MLC ids write only the pages their page rule keeps: the
      // read-out is left to their own tests.
      With(MakeRow(0x62, "SkipMLC"),
           [](SweepRow& r) {
             r.read = ReadPath::NONE;
             r.sb = SuperBoost::SHARED;
           }),
      // Only the area's logical blocks are written.
      With(MakeRow(0x6B, "SkipPrivateArea", {{"Blocks of Private Area", 5}}, SkipOracle(0, 5)),
           [](SweepRow& r) { r.read_windows = {{0, 5}}; }),
      MakeRow(0x17, "ThalesNavSkip", {}, SkipOracle()),
      With(MakeRow(0x8A, "SkipMLC2"),
           [](SweepRow& r) {
             r.read = ReadPath::NONE;
             r.sb = SuperBoost::SHARED;
           }),
      With(MakeRow(0xB0, "SkipMLC4"),
           [](SweepRow& r) {
             r.read = ReadPath::NONE;
             r.sb = SuperBoost::SHARED;
           }),
      With(MakeRow(0xBA, "SkipMLC5"),
           [](SweepRow& r) {
             r.read = ReadPath::NONE;
             r.sb = SuperBoost::SHARED;
           }),
      // A bad block in the window leaves a null page: Super-Boost refuses.
      With(MakeRow(0x8C, "ReadBack"),
           [](SweepRow& r) {
             r.read = ReadPath::NONE;
             r.sb = SuperBoost::SHARED;
             // A program job lists no bad blocks: no maximum, block 0 too.
             r.cells = {{Cell::ONE_MORE_BAD, Outcome::ALL_PASS}, {Cell::BLOCK0_BAD, Outcome::ALL_PASS}};
           }),
      MakeRow(0x96, "MagellanNavSkip", {}, SkipOracle()),
      With(MakeRow(0x8B, "SkipMLC3"), [](SweepRow& r) { r.read = ReadPath::NONE; }),
      With(MakeRow(0xA6, "SkipHCCEFFS"),
           [](SweepRow& r) {
             OwnBlock0(r);
             r.sb = SuperBoost::PER_SOCKET;
           }),
      MakeRow(0x92, "EMPSDKR2A", {}, SkipOracle()),
      MakeRow(0xB5, "SkipAtmelLargepage", {}, SkipOracle()),
      // Table pages need a main area of 3584 bytes or more.
      With(MakeRow(0xB7, "SkipPartitionTable"),
           [](SweepRow& r) {
             KitDevice(r, bbmtest::Geometry::Large4K(), 4);
             // The pair map and its table pages are left to the scheme's own
             // tests, its faults with them.
             r.matrix = false;
             // 524288 pages take three row address cycles.
             r.setup = [](SweepJob& j) { j.rec.params.ale_style = 3; };
             r.read = ReadPath::NONE;
           }),
      // Two partitions: the second from the top of the first's area.
      With(MakeRow(0xCB, "PhoenixSkipType"), [](SweepRow& r) { r.blocks = 40; }),
      // Only block 0 is handled; the rest of the window stays as it is.
      With(MakeRow(0xD1, "Block0Only", {}, SkipOracle(0, 1)),
           [](SweepRow& r) {
             r.read_windows = {{0, 1}};
             r.data_block = r.data_logical = 0;
           }),
      MakeRow(0xF2, "SkipWithReedSolomonECC", {}, SkipOracle()),
      // The layout needs 2048 blocks of 2048 + 64 bytes.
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
             r.max_bad = 0;
             r.read = ReadPath::NONE;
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
      // Nine ten-block partitions: this build's device.
      // Nine ten-block partitions on this build's device, a page of the
      // scheme's own in block 0.
      With(MakeRow(0x10B, "SkipAvaya", QmpPartitions()),
           [](SweepRow& r) {
             FullDevice(r, 90);
             r.read = ReadPath::NONE;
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
