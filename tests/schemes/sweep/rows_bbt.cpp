// The sweep table's rows of the bad-block-table schemes. The table schemes
// keep their tables in the device's top blocks: their data partitions stop
// below them, and the oracle and the read cover the data partitions.
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "tests/schemes/bbt/Bbt0Oracle.h"
#include "tests/schemes/bbt/Imx28Oracle.h"
#include "tests/schemes/bbt/ImxHammingOracle.h"
#include "tests/schemes/bbt/MbbsBch4Oracle.h"
#include "tests/schemes/bbt/MotorolaOracle.h"
#include "tests/schemes/bbt/Mx31BootTable.h"
#include "tests/schemes/bbt/SkipImx51_2KpageOracle.h"
#include "tests/schemes/bbt/SkipMx51Oracle.h"
#include "tests/schemes/bbt/StSkipBbtOracle.h"
#include "tests/schemes/bbt/ZimgOracle.h"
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

// The k-th (1-based) highest good block of a socket.
u32 TopGood(const std::vector<u32>& bad, u32 blocks, u32 k) {
  for (u32 b = blocks; b > 0; --b)
    if (!std::count(bad.begin(), bad.end(), b - 1) && --k == 0) return b - 1;
  return ~0u;
}

// Nothing programmed on dut but logical [0, in_place) in place (a bad
// block there left out) and logical [from, from + count) skipped from
// block from.
SweepJob::Layout InPlaceThenSkipped(SweepJob& j, int dut, u32 in_place, u32 from, u32 count) {
  const std::vector<u32>& bad = j.Bad(dut);
  SweepJob::Layout l;
  for (u32 b = 0; b < j.Blocks(); ++b) l[b] = SweepJob::Nothing();
  for (u32 b = 0; b < in_place; ++b)
    if (!std::count(bad.begin(), bad.end(), b)) l[b] = SweepJob::Img(b);
  for (u32 k = 0; k < count; ++k) l[kit::KthGood(bad, k, from)] = SweepJob::Img(from + k);
  return l;
}

// The MBBS partitions of the row: 0..5 in place, 9..48 skipped from 9,
// the fresh table pair (version FF) in page 0 of the two highest good
// blocks, nothing else programmed.
::testing::AssertionResult MbbsTables(SweepJob& j, int dut) {
  const std::vector<u32>& bad = j.Bad(dut);
  SweepJob::Layout l = InPlaceThenSkipped(j, dut, 6, 9, 40);
  for (u32 t = 1; t <= 2; ++t) {
    const u32 b = TopGood(bad, j.Blocks(), t);
    l[b] = SweepJob::Pages({{0, mbbsoracle::PhysicalPage(bad, t == 2, 0xFF)}});
    for (u32 p = 1; p < j.Pages(); ++p)
      if (j.Programmed(dut, b, p))
        return ::testing::AssertionFailure() << "DUT " << dut + 1 << " table block " << b << " page " << p;
  }
  return j.HoldsLayout(dut, l);
}

// The image skipped from block 0; main and mirror in the two highest good
// blocks: the bitmap page first, the signature in the last page, the pages
// between unprogrammed.
::testing::AssertionResult StTables(SweepJob& j, int dut) {
  ::testing::AssertionResult held = SkipOracle(0, 60)(j, dut);
  if (!held) return held;
  const std::set<u32> bad(j.Bad(dut).begin(), j.Bad(dut).end());
  const std::vector<u8> table = stskiptest::TablePage(bad, j.PageBytes());
  for (u32 t = 1; t <= 2; ++t) {
    const u32 b = TopGood(j.Bad(dut), j.Blocks(), t);
    if (j.DevicePage(dut, b, 0) != table) return ::testing::AssertionFailure() << "table " << t << " at " << b;
    const std::vector<u8>& sig = t == 1 ? bbt0test::kMainSig : bbt0test::kMirrorSig;
    if (bbt0test::Bytes(j.DevicePage(dut, b, j.Pages() - 1), 0, 4) != sig)
      return ::testing::AssertionFailure() << "table " << t << " signature";
    for (u32 p = 1; p + 1 < j.Pages(); ++p)
      if (j.Programmed(dut, b, p)) return ::testing::AssertionFailure() << "table " << t << " page " << p;
  }
  return ::testing::AssertionSuccess();
}

// Logical 0..26 and 30..47 skipped from block 0, nothing else programmed
// below the table blocks; the mirror's page 0 on block 62 and the main's on
// 63, their other pages the image's.
::testing::AssertionResult Imx51Tables(SweepJob& j, int dut) {
  const std::set<u32> bad(j.Bad(dut).begin(), j.Bad(dut).end());
  SweepJob::Layout l;
  for (u32 b = 0; b < j.Blocks(); ++b) l[b] = SweepJob::Nothing();
  for (u32 lb = 0; lb < 48; ++lb)
    if (lb < 27 || lb >= 30) l[kit::KthGood(bad, lb)] = SweepJob::Img(lb);
  for (u32 t = 62; t < 64; ++t) {
    std::map<u32, std::vector<u8>> pages{{0, imx51_2ktest::TablePage(bad, t == 63, j.PageBytes())}};
    for (u32 p = 1; p < j.Pages(); ++p) pages[p] = j.ImagePage(t, p);
    l[t] = SweepJob::Pages(pages);
  }
  return j.HoldsLayout(dut, l);
}

// Logical 0..15 in place (a bad block there left unprogrammed), 16..55
// skipped from 16, nothing else programmed.
::testing::AssertionResult DaVinciPlaced(SweepJob& j, int dut) {
  return j.HoldsLayout(dut, InPlaceThenSkipped(j, dut, 16, 16, 40));
}

// A Motorola socket's tables for bad blocks below the reserve: each bad
// block, in order, replaced by the next reserve block from 55 (its map
// entry the reserve index, low byte first), two bits per bad block (00)
// in the table, the tables on 63 down to 59.
motorolatest::Expected MotorolaOf(const std::vector<u32>& bad) {
  motorolatest::Expected e;
  e.tables = {63, 62, 61, 60, 59};
  u32 next = 55;
  for (u32 b : bad) {
    const auto at = e.bbt.emplace(b / 4, 0xFF).first;
    at->second &= (u8) ~(3u << (2 * (b % 4)));
    if (b >= 55) continue;
    e.moved[b] = next;
    e.bbm[2 * b] = (u8)(next - 55);
    e.bbm[2 * b + 1] = (u8)((next - 55) >> 8);
    ++next;
  }
  return e;
}

std::vector<Part> ZimgParts() {
  std::vector<Part> parts;
  for (const zimgtest::Part& p : zimgtest::kParts) parts.push_back({p.start, p.end, p.length});
  return parts;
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
      // blocks (kept good: a bad block there is its own tests' case); the
      // image's logical blocks below the reserve read back as they are,
      // 55..59 as the tables.
      With(MakeRow(0xAE, "MotorolaNAND", {{"Check BB Marker In DataFile", 0}}),
           [](SweepRow& r) {
             for (u32 b = 55; b < 64; ++b) r.keep_good.insert(b);
             r.oracle = [](SweepJob& j, int dut) {
               const std::set<u32> bad(j.Bad(dut).begin(), j.Bad(dut).end());
               return j.HoldsLayout(dut, motorolatest::ExpectedLayout<SweepJob::Layout>(
                                             MotorolaOf(j.Bad(dut)), bad, j.Blocks(), j.Pages(), j.PageBytes()));
             };
             r.read = ReadPath::OTHER;
             r.read_out = [](SweepJob& j, int dut, u32 l, u32 p) {
               return motorolatest::ReadOut(MotorolaOf(j.Bad(dut)), l, p, j.PageBytes(),
                                            [&j](u32 b, u32 q) { return j.ImagePage(b, q); });
             };
             r.sb = SuperBoost::PER_SOCKET;
             r.has_generated = true;  // the NFI table's page 0
             r.gen_block = 63;
           }),
      // 4096 + 224 byte pages; the image's boot table in block 60 with
      // entries 0..4 over blocks 10..50, the list block 50 starting "BADT".
      With(MakeRow(0xB1, "SkipMX51"),
           [](SweepRow& r) {
             r.geo = Geo::KIT;
             r.kit = bbmtest::Geometry::With(64, 8, 4096, 224, 8, 4);
             r.blocks = 64;
             r.image = [](SweepJob& j) { mx51test::WriteBootImage(j.Image(), j.Pages(), j.PageBytes()); };
             // The image skipped from block 0; the patched table points at
             // the skip places of logical 10, 50 and 56.
             r.oracle = [](SweepJob& j, int dut) {
               ::testing::AssertionResult held = SkipOracle(0, 50)(j, dut);
               if (!held) return held;
               const std::vector<u32>& bad = j.Bad(dut);
               mx51test::Placed at{kit::KthGood(bad, 56), kit::KthGood(bad, 10), kit::KthGood(bad, 50), {}};
               for (u32 k = 1; k <= 4; ++k) at.top.push_back(TopGood(bad, j.Blocks(), k));
               return mx51test::TablesHold(
                   bad, at, [&](u32 b, u32 p) { return j.DevicePage(dut, b, p); },
                   [&](u32 b, u32 p) { return j.ImagePage(b, p); });
             };
             r.read_count = 50;
             // The boot table is patched per socket in the window's page.
             r.sb = SuperBoost::PER_SOCKET;
           }),
      // The partitions are given in main-area bytes: logical 0..26 and
      // 30..47 skipped from block 0, the table pages on the device's last
      // two blocks (kept good: a bad one there is its own tests' case).
      With(MakeRow(0xC5, "SkipIMX512Kpage", {{"SMP Partition Number", 2},
                                              {"SMP Partition 1 Start", 0},
                                              {"SMP Partition 1 End", 491519},
                                              {"SMP Partition 1 Length", 442368},
                                              {"SMP Partition 2 Start", 491520},
                                              {"SMP Partition 2 End", 819199},
                                              {"SMP Partition 2 Length", 294912}}),
           [](SweepRow& r) {
             r.blocks = 64;
             r.keep_good = {62, 63};
             r.oracle = Imx51Tables;
             r.read_windows = {{0, 27}, {30, 18}};
             r.sb = SuperBoost::PER_SOCKET;
             Generated(r);
           }),
      With(Table(MakeRow(0xB8, "MPFUboot", {{"bad block detection", 2}})), UbootMarks),
      Table(MakeRow(0xDC, "GMPFNFCIMX35BBT")),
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
             r.oracle = MbbsTables;
             r.read_windows = {{9, 40}};
             r.sb = SuperBoost::PER_SOCKET;
             Generated(r);
           }),
      Table(MakeRow(0xEA, "MPFMECC")),
      Table(MakeRow(0xFC, "GMPFNFCIMX25BBT", {{"bad block detection", 2}})),
      // Its partitions leave the top table blocks out of the walk: the
      // pre-program writes them whole, and Super-Boost streams the rest.
      With(Table(MakeRow(0x10E, "GMPFNFCIMX27BBT", {{"bad block detection", 2}}), false),
           [](SweepRow& r) { r.sb = SuperBoost::SAME; }),
      // The job of its own job test: the image's FCB page in block 0 and
      // DBBT page in block 4, the boot area 0..7 in place with each socket's
      // DBBT pages in its good blocks 4..7, the data skipped from block 8.
      With(MakeRow(0x119, "GMPFNFCIMX28BBT", {{"bad block detection", 2}, {"iMX DBBT Create?", 1}}),
           [](SweepRow& r) {
             for (const auto& kv : bbt0test::PartitionSettings(imx28test::JobParts())) r.settings.push_back(kv);
             r.blocks = 64;
             r.image = [](SweepJob& j) {
               const std::vector<u8> fcb = imx28test::FcbPage(), dbbt = imx28test::Imx28DbbtImagePage();
               std::copy(fcb.begin(), fcb.end(), j.Image().begin());
               std::copy(dbbt.begin(), dbbt.end(), j.Image().begin() + (long)j.Row(4, 0) * j.PageBytes());
             };
             r.oracle = [](SweepJob& j, int dut) {
               const std::set<u32> bad(j.Bad(dut).begin(), j.Bad(dut).end());
               auto device = [&](u32 b, u32 p) { return j.DevicePage(dut, b, p); };
               ::testing::AssertionResult held = j.HoldsLayout(
                   dut, imx28test::Expected<SweepJob::Layout>(bad, j.Pages(), device,
                                                              [&](u32 b, u32 p) { return j.ImagePage(b, p); }));
               return held ? imx28test::DbbtHolds(bad, device) : held;
             };
             // The skipped data up to what two bad blocks leave on the device.
             r.read_windows = {{8, 54}};
             r.sb = SuperBoost::PER_SOCKET;
             r.has_generated = true;  // the DBBT header page
             r.gen_block = 4;
           }),
      // Partitions 1 and 2 in place, the third skipped; the image carries its
      // signature in block 1, page 0.
      With(PartitionRow(MakeRow(0x11C, "MPFDaVinci", {{"Kernel Block #", 50}}), {{0, 7, 8}, {8, 15, 8}, {16, 59, 40}}),
           [](SweepRow& r) {
             r.image = [](SweepJob& j) {
               const u8 sig[3] = {0xED, 0xAC, 0xA1};
               for (u32 i = 0; i < 3; ++i) j.Image()[(size_t)j.Row(1, 0) * j.PageBytes() + 1 + i] = sig[i];
             };
             r.oracle = DaVinciPlaced;
             // The read of an in-place bad block gives what that block holds.
             r.read = ReadPath::OTHER;
             r.read_out = [](SweepJob& j, int dut, u32 l, u32 p) {
               const bool hole = l < 16 && std::count(j.Bad(dut).begin(), j.Bad(dut).end(), l);
               return hole ? j.DevicePage(dut, l, p) : j.ImagePage(l, p);
             };
             r.read_windows = {{0, 56}};
             // On Super-Boost the signature check does not find the image's
             // signature ("552 Signature missing in image."): reported, the
             // kind is left out.
             r.fpga = kStandard | kAccelerated;
           }),
      // 64 pages a block, the partitions of its own job test: the block
      // heads in the first three blocks of partitions 2 and 3 (each socket's
      // head names its blocks), both tables on the two top good blocks.
      With(PartitionRow(MakeRow(0x4B, "BBMZIMG",
                                {{"bad block detection", 2},
                                 {"Check BB Marker In DataFile", 0},
                                 {"ZIMG: TotalBlocks", zimgtest::kTotalBlocks},
                                 {"ZIMG: SwVersion", zimgtest::kSwVersion}}),
                        ZimgParts()),
           [](SweepRow& r) {
             r.geo = Geo::KIT;
             r.kit = bbmtest::Geometry::With(64, 64, 2048, 64, 8, 4);
             for (u32 b = 60; b < 64; ++b) r.keep_good.insert(b);
             r.oracle = [](SweepJob& j, int dut) {
               const std::set<u32> bad(j.Bad(dut).begin(), j.Bad(dut).end());
               return j.HoldsLayout(
                   dut, zimgtest::Expected<SweepJob::Layout>(bad, [&j](u32 b, u32 p) { return j.ImagePage(b, p); }));
             };
             // The read of the two partitions that carry the heads (the
             // oracle has the others' blocks).
             r.read = ReadPath::OTHER;
             r.read_windows = {{10, 16}, {30, 16}};
             // Each socket's head, built once per set of bad blocks.
             auto heads = std::make_shared<std::map<std::set<u32>, std::vector<u8>>>();
             r.read_out = [heads](SweepJob& j, int dut, u32 l, u32 p) {
               const std::set<u32> bad(j.Bad(dut).begin(), j.Bad(dut).end());
               auto it = heads->find(bad);
               if (it == heads->end()) it = heads->emplace(bad, zimgtest::Head(bad)).first;
               return zimgtest::ReadOut(it->second, l, p, [&j](u32 b, u32 q) { return j.ImagePage(b, q); });
             };
             Generated(r);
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
      // The image's 60 blocks skipped; the window reaches logical 60 and 61,
      // where the scheme puts the mirror and the main table (the two highest
      // good blocks, kept good here so that two bad blocks leave the data
      // below them). The engine's maximum of bad blocks pushes the data onto
      // the tables, which the scheme refuses for the socket.
      With(MakeRow(0x11D, "STSKIPBBT"),
           [](SweepRow& r) {
             r.blocks = 62;
             r.keep_good = {62, 63};
             r.oracle = StTables;
             r.read_count = 60;
             r.sb = SuperBoost::PER_SOCKET;  // the table pages differ per socket
             Generated(r);
             r.cells = {{Cell::MAX_BAD, Outcome::REFUSED, "Image data and BB-table share block 62 on SKT 3"}};
           }),
  };
  return rows;
}

}  // namespace sweep
