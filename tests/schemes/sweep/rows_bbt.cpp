// The sweep table's rows of the bad-block-table schemes. The table schemes
// keep their tables in the device's top blocks: their data partitions stop
// below them, and the oracle and the read cover the data partitions.
#include <algorithm>

#include "tests/schemes/bbt/Bbt0Oracle.h"
#include "tests/schemes/bbt/ImxHammingOracle.h"
#include "tests/schemes/bbt/Mx31BootTable.h"
#include "tests/schemes/bbt/Mx51TableBytes.h"
#include "tests/schemes/kit/SmallLayout.h"
#include "tests/schemes/sweep/SweepTable.h"

namespace sweep {

namespace {

// The table's first page on the device's top block of a clean device.
void Generated(SweepRow& r) {
  r.has_generated = true;
  r.gen_block = 63;
  r.gen_page = 0;
}

// Two data partitions under the table partition on top; a bad block among
// the top blocks, where the tables go, refuses the socket (the matrix has
// that case).
const std::vector<Part> kTableParts = {{0, 29, 27}, {30, 59, 28}, {60, 63, 2}};

SweepRow Table(SweepRow r, bool table_partition = true) {
  SweepRow q = table_partition ? PartitionRow(r, kTableParts, "QMP", 16, 2)
                               : PartitionRow(r, {kTableParts[0], kTableParts[1]});
  for (u32 b = 56; b < 64; ++b) q.keep_good.insert(b);
  q.sb = SuperBoost::PER_SOCKET;
  Generated(q);
  return q;
}

// Three 18-block partitions, the tables above them.
const std::vector<Part> kSgParts = {{0, 19, 18}, {20, 39, 18}, {40, 59, 18}};

SweepRow SgMpf(SweepRow r) {
  SweepRow q = PartitionRow(r, kSgParts);
  for (u32 n = 1; n <= 16; ++n) q.settings.push_back({"QMP Partition " + std::to_string(n) + " Attribute", 0});
  q.settings.push_back({"Hardware ECC", 0});
  for (u32 b = 60; b < 64; ++b) q.keep_good.insert(b);
  q.sb = SuperBoost::PER_SOCKET;
  Generated(q);
  return q;
}

// The table pair on the device's top good blocks: the data stops below
// them. The image covers the whole device, and its end skipped past the
// engine's maximum of bad blocks reaches the table blocks, which the
// scheme refuses for the socket.
void SgTableOnTop(SweepRow& r) {
  r.blocks = 52;
  Generated(r);
  r.cells = {{Cell::MAX_BAD, Outcome::REFUSED, "Image data and BB-table share block 62 on SKT 3"}};
}

// The table block on top is written when `program` starts, its image
// pages when the walk reaches it: a stop leaves them unwritten.
void StopLeavesTableBlock(SweepRow& r) {
  r.cells = {{Cell::STOP, Outcome::FINDING,
              "a stop during program leaves the top table block with its image pages unwritten"}};
}

// U-Boot's detection sees a factory-bad block by bytes 512 and 517 of its
// page 0 as well: they are set on the devices once they exist. The table
// pair on the top blocks holds each socket's bad blocks in its bitmap (two
// bits per block, 00 bad), its signature and version.
void UbootMarks(SweepRow& r) {
  r.image = [](SweepJob& j) {
    j.before_initialize = [&j] {
      for (int d = 0; d < 4; ++d)
        for (u32 b : j.Bad(d)) {
          j.prog().Device(d)->Poke(j.Row(b, 0), 512, {0x00});
          j.prog().Device(d)->Poke(j.Row(b, 0), 517, {0x00});
        }
    };
  };
  const Oracle data = r.oracle;
  r.oracle = [data](SweepJob& j, int dut) {
    ::testing::AssertionResult held = data(j, dut);
    if (!held) return held;
    const std::set<u32> bad(j.Bad(dut).begin(), j.Bad(dut).end());
    for (u32 t = 0; t < 2; ++t) {
      const std::vector<u8> page = j.DevicePage(dut, 63 - t, 0);
      if (bbt0test::Decode(page, 0, 16) != bad)
        return ::testing::AssertionFailure() << "table " << t << ": bitmap differs from the bad blocks";
      if (bbt0test::Bytes(page, 512, 4) != (t == 0 ? bbt0test::kMainSig : bbt0test::kMirrorSig) || page[516] != 0x01)
        return ::testing::AssertionFailure() << "table " << t << ": signature or version differs";
    }
    return ::testing::AssertionSuccess();
  };
}

// The image's own table page in the top block of an in-place last
// partition (30..63, no spare: random bad blocks stay in partition 1): the
// scheme writes each socket's table over the page's first 512 bytes with
// the Hamming code of its bad blocks, the rest of the page as the image.
// The engine's block layout of the small device lets the table block get
// its image page.
SweepRow ImageTable(SweepRow r) {
  const std::vector<Part> parts = {{0, 29, 27}, {30, 63, 34}};
  SweepRow q = PartitionRow(r, parts, "QMP", 16, 1);
  for (u32 b = 30; b < 64; ++b) q.keep_good.insert(b);
  q.image = [](SweepJob& j) {
    j.rec.sects = enginetest::SmallDeviceSectors();
    const u64 at = (u64)j.Row(63, 0) * j.PageBytes();
    std::copy(imxtest::kMain.begin(), imxtest::kMain.end(), j.Image().begin() + (long)at);
  };
  const Oracle data = q.oracle;
  q.oracle = [data](SweepJob& j, int dut) {
    ::testing::AssertionResult held = data(j, dut);
    if (!held) return held;
    for (u32 b = 30; b < 63; ++b) {
      ::testing::AssertionResult r = j.Holds(dut, b, b);
      if (!r) return r;
    }
    const std::set<u32> bad(j.Bad(dut).begin(), j.Bad(dut).end());
    if (j.DevicePage(dut, 63, 0) != imxtest::HammingPage(j.ImagePage(63, 0), 512, imxtest::kMain, bad, false))
      return ::testing::AssertionFailure() << "the table page at 63 differs";
    for (u32 p = 1; p < j.Pages(); ++p)
      if (j.DevicePage(dut, 63, p) != j.ImagePage(63, p)) return ::testing::AssertionFailure() << "block 63 page " << p;
    return ::testing::AssertionSuccess();
  };
  q.read_windows = {{0, 27}, {30, 33}};
  Generated(q);
  // The kept blocks leave the spread room for the maximum only.
  q.cells = {{Cell::ONE_MORE_BAD, Outcome::NOT_APPLICABLE}};
  return q;
}

}  // namespace

std::vector<SweepRow> RowsBbt() {
  std::vector<SweepRow> rows = {
      // The image area 0..55 skipped, the image's boot table (block 60)
      // patched per socket on the top good blocks.
      With(MakeRow(0x86, "SkipMX31", {}, SkipOracle(0, 56)),
           [](SweepRow& r) {
             r.blocks = 64;
             r.image = [](SweepJob& j) { mx31test::WriteBootTable(j.Image(), (size_t)60 * j.Pages() * j.PageBytes()); };
             r.read_count = 56;
             r.sb = SuperBoost::PER_SOCKET;
             Generated(r);
           }),
      // The table's place is left to the scheme's own tests.
      With(Table(MakeRow(0xA0, "NFCGMPFLinBBT")), [](SweepRow& r) { r.has_generated = false; }),
      // The image carries the table pages the scheme reads.
      ImageTable(MakeRow(0xAD, "GMPFNFCIMXECCBBT", {{"bad block detection", 2}})),
      // The reserve from block 55 and the five tables on the top good
      // blocks (a bad block there is the matrix's); the image's logical
      // blocks below the reserve read back as they are.
      With(MakeRow(0xAE, "MotorolaNAND", {{"Check BB Marker In DataFile", 0}}),
           [](SweepRow& r) {
             r.setup = [](SweepJob& j) { j.rec.sects = enginetest::SmallDeviceSectors(); };
             for (u32 b = 55; b < 64; ++b) r.keep_good.insert(b);
             r.read_windows = {{0, 55}};
             r.sb = SuperBoost::PER_SOCKET;
           }),
      // 4096 + 224 byte pages; the image's boot table in block 60 with
      // entries 0..4 over blocks 10..50, the list block 50 starting "BADT".
      // The tables' layout is left to its own tests.
      With(MakeRow(0xB1, "SkipMX51"),
           [](SweepRow& r) {
             r.geo = Geo::KIT;
             r.kit = bbmtest::Geometry::With(64, 8, 4096, 224, 8, 4);
             r.blocks = 64;
             r.image = [](SweepJob& j) {
               u8* t = j.Image().data() + (size_t)60 * j.Pages() * j.PageBytes();
               mx51test::PutLe32(t, 0x400DB1B1);
               for (u32 e = 0; e < 16; ++e) {
                 mx51test::PutLe32(t + mx51test::EntryAt(e) + 4, e < 5 ? 1 : 255);
                 mx51test::PutLe32(t + mx51test::EntryAt(e) + 8, e < 5 ? 10 * (e + 1) : 0);
               }
               std::copy_n("BADT", 4, j.Image().begin() + (size_t)50 * j.Pages() * j.PageBytes());
             };
             r.read = ReadPath::NONE;
             // The boot table is patched per socket in the window's page.
             r.sb = SuperBoost::PER_SOCKET;
           }),
      // The partitions are given in main-area bytes; the layout is left to
      // its own tests.
      With(MakeRow(0xC5, "SkipIMX512Kpage", {{"SMP Partition Number", 2},
                                              {"SMP Partition 1 Start", 0},
                                              {"SMP Partition 1 End", 491519},
                                              {"SMP Partition 1 Length", 442368},
                                              {"SMP Partition 2 Start", 491520},
                                              {"SMP Partition 2 End", 819199},
                                              {"SMP Partition 2 Length", 294912}}),
           [](SweepRow& r) {
             r.blocks = 64;
             r.read = ReadPath::NONE;
             r.sb = SuperBoost::PER_SOCKET;
           }),
      With(Table(MakeRow(0xB8, "MPFUboot", {{"bad block detection", 2}})), UbootMarks),
      With(Table(MakeRow(0xDC, "GMPFNFCIMX35BBT")), StopLeavesTableBlock),
      With(MakeRow(0xE3, "SkipSGBBT", {{"Hardware ECC", 0}}, SkipOracle()),
           [](SweepRow& r) {
             SgTableOnTop(r);
             r.has_generated = false;  // the table's place is left to its own tests
           }),
      SgMpf(MakeRow(0xF4, "SkipSGBBTMPF")),
      // Partition 0 in place, partition 1 skip-mapped, the tables on top.
      With(MakeRow(0xF9, "MBBSMPFBCH4",
                   {{"bad block detection", 2},
                    {"ALG_MBBS: Partition 0 Start", 0},
                    {"ALG_MBBS: Partition 0 Length", 6},
                    {"ALG_MBBS: Partition 0 Size", 9},
                    {"ALG_MBBS: Partition 1 Start", 9},
                    {"ALG_MBBS: Partition 1 Length", 40},
                    {"ALG_MBBS: Partition 1 Size", 50}}),
           [](SweepRow& r) {
             r.blocks = 64;
             r.read = ReadPath::NONE;
             r.sb = SuperBoost::PER_SOCKET;
           }),
      With(Table(MakeRow(0xEA, "MPFMECC")), StopLeavesTableBlock),
      Table(MakeRow(0xFC, "GMPFNFCIMX25BBT", {{"bad block detection", 2}})),
      Table(MakeRow(0x10E, "GMPFNFCIMX27BBT", {{"bad block detection", 2}}), false),
      // The boot blocks at the bottom are the scheme's own.
      With(Table(MakeRow(0x119, "GMPFNFCIMX28BBT")),
           [](SweepRow& r) {
             r.oracle = nullptr;
             r.read = ReadPath::NONE;
           }),
      // Partition 1 in place, the others skipped; the image carries its
      // signature in block 1, page 0.
      With(PartitionRow(MakeRow(0x11C, "MPFDaVinci", {{"Kernel Block #", 50}}), {{0, 7, 8}, {8, 15, 8}, {16, 59, 40}}),
           [](SweepRow& r) {
             r.image = [](SweepJob& j) {
               const u8 sig[3] = {0xED, 0xAC, 0xA1};
               for (u32 i = 0; i < 3; ++i) j.Image()[(size_t)j.Row(1, 0) * j.PageBytes() + 1 + i] = sig[i];
             };
             r.oracle = nullptr;
             r.read = ReadPath::NONE;
             // On Super-Boost the signature check does not find the image's
             // signature ("552 Signature missing in image."): reported, the
             // kind is left out.
             r.fpga = kStandard | kAccelerated;
           }),
      // 64 pages a block; the block heads in the head blocks and both
      // tables on the two top good blocks are left to its own tests.
      With(PartitionRow(MakeRow(0x4B, "BBMZIMG",
                                {{"bad block detection", 2},
                                 {"Check BB Marker In DataFile", 0},
                                 {"ZIMG: TotalBlocks", 5},
                                 {"ZIMG: SwVersion", 0x0102}}),
                        {{0, 9, 8}, {10, 29, 16}, {30, 49, 16}, {50, 59, 8}}),
           [](SweepRow& r) {
             r.geo = Geo::KIT;
             r.kit = bbmtest::Geometry::With(64, 64, 2048, 64, 8, 4);
             for (u32 b = 60; b < 64; ++b) r.keep_good.insert(b);
             r.oracle = nullptr;
             r.read = ReadPath::NONE;
             r.sb = SuperBoost::PER_SOCKET;
           }),
      With(PartitionRow(MakeRow(0x75, "L5000MPFBBT"), kSgParts, "SMP"),
           [](SweepRow& r) { r.sb = SuperBoost::SHARED; }),
      SgMpf(MakeRow(0x110, "SkipSGBBTMPFV2", {{"Check BB Marker In DataFile", 0}, {"bad block detection", 2}})),
      Table(MakeRow(0x121, "GMPFXilinxECCBBT")),
      // 64 blocks of 32 pages of 512 + 16 bytes with the small-page commands.
      With(Table(MakeRow(0x123, "GMPFMPC8313ECCBBT")),
           [](SweepRow& r) {
             r.geo = Geo::KIT;
             r.kit = bbmtest::Geometry::With(64, 32, 512, 16, 8, 4);
             r.setup = [](SweepJob& j) {
               j.rec.params.ale_style = 0;  // one column and two row cycles
               j.rec.parms.bus_flags &= ~(BUSF_LARGE_PAGE | BUSF_LARGE_PAGE_X);
             };
             r.sb = SuperBoost::PER_SOCKET;
           }),
      With(MakeRow(0x11D, "STSKIPBBT"), SgTableOnTop),
  };
  return rows;
}

}  // namespace sweep
