// The sweep table's rows of the mediatek family: partition maps with code
// and file-system areas, the boot and block-map pages the schemes build,
// and the plain skips with MediaTek mark rules.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/schemes/mediatek/MtkFixture.h"
#include "tests/schemes/mediatek/MtkJobOracle.h"
#include "tests/schemes/mediatek/MtkV310Oracle.h"
#include "tests/schemes/mediatek/MtkWctV306Oracle.h"
#include "tests/schemes/sweep/SweepTable.h"

namespace sweep {
namespace {

using Bytes = std::vector<u8>;

SweepRow Base(u32 id, const char* name, Settings settings = {}) {
  SweepRow r;
  r.id = id;
  r.name = name;
  r.blocks = 16;
  r.settings = std::move(settings);
  return r;
}

// Partition 1 a code partition over the job's blocks, 2..16 absent; with
// fdm, the FDM 4.5 fields too.
Settings OneCodePartition(bool fdm) {
  std::vector<mtkfixture::Partition> parts = {{0, 16, 1, 0}};
  while (parts.size() < 16) parts.push_back({0xFFFFFFFFu, 0, 0, 0});
  Settings s;
  mtkfixture::Apply(parts, [&](const std::string& n, u32 v) { s.push_back({n, v}); });
  if (fdm) {
    for (u32 n = 1; n <= 16; ++n) {
      s.push_back({mtkfixture::Name(n, "MRFlag"), 0});
      s.push_back({mtkfixture::Name(n, "Max blocks"), 0});
    }
    s.push_back({"Version", 0});
    s.push_back({"Feature set", 1});
  }
  return s;
}

// What a socket holds of logical page (l, p) of the one code partition: the
// image, with the boot page's block list of the partition's skip places.
std::vector<u8> CodePage(SweepJob& j, int dut, u32 l, u32 p) {
  std::vector<u8> b = j.ImagePage(l, p);
  if (l == 0 && p == 0)
    enginetest::mtkoracle::WctBootPage(b, 0, [&](u32 k) { return kit::KthGood(j.Bad(dut), k); });
  return b;
}
// The partition's blocks at their skip places, with the boot page.
::testing::AssertionResult CodePartition(SweepJob& j, int dut) {
  for (u32 l = 0; l < j.n; ++l) {
    const u32 phys = kit::KthGood(j.Bad(dut), l);
    for (u32 p = 0; p < j.Pages(); ++p)
      if (j.DevicePage(dut, phys, p) != CodePage(j, dut, l, p))
        return ::testing::AssertionFailure()
               << "DUT " << dut + 1 << " block " << phys << " page " << p << " is not logical " << l;
  }
  return ::testing::AssertionSuccess();
}

// ---- the WCT partitions of its own job test ----
bool WctLeftOut(u32 l) { return l < 2 || l == 10 || l == 11 || (l >= 20 && l < 40); }
// The boot page, P1's list page (its block's last) and P2's block map.
bool WctGenerated(SweepJob& j, u32 l, u32 p) {
  return (l == 2 && p == 0) || (l == 6 && p == j.Pages() - 1) || (l == 12 && p == 0);
}
u32 WctPhys(SweepJob& j, int dut, u32 l) {
  return l < 40 ? kit::KthGood(j.Bad(dut), l - 2) : kit::KthGood(j.Bad(dut), l - 40, 65);
}

// What socket dut holds for logical (l, p) of the WCT FMD 5 job under V306.
Bytes V306Want(SweepJob& j, int dut, u32 l, u32 p) {
  namespace mo = enginetest::mtkoracle;
  return mo::WctFmd5Want(
      l, p, [&j](u32 b, u32 q) { return j.ImagePage(b, q); },
      [dut](u32 x) { return mo::PhysIn(mo::V306Layout(dut), x); }, [](u32 x) { return x; });
}

}  // namespace

std::vector<SweepRow> RowsMediatek() {
  std::vector<SweepRow> rows;
  // File Trans and FDM 4.5: the same boot page over one code partition.
  for (u32 id : {0x63u, 0x9Du}) {
    SweepRow r = Base(id, id == 0x63 ? "MtkFileTrans" : "MtkFdm45", OneCodePartition(id == 0x9D));
    r.oracle = CodePartition;
    r.read = ReadPath::OTHER;
    r.read_out = CodePage;
    r.has_generated = true;
    r.sb = SuperBoost::PER_SOCKET;
    rows.push_back(r);
  }
  {
    // The partitions of its own job test: P0 at 2 (4 blocks), P1 at 6 (4,
    // its list page), P2 at 12 (8, its block map), the file system's
    // logical blocks from 40 on its physical area from 64.
    SweepRow r = Base(0xB2, "MtkWct",
                      {{"FMD Version", 0x400},
                       {"Feature set", 3},
                       {"Max Partitions", 3},
                       {"FielSystem Start Block", 40},
                       {"FielSystem Start Physical Block", 64},
                       {"FileSystem Physical number of Blocks", 512}});
    const u32 parts[3][3] = {{2, 4, 0}, {6, 4, 0x02}, {12, 8, 0x09}};
    for (u32 i = 0; i < 3; ++i) {
      const std::string p = "MTK Partition " + std::to_string(i);
      r.settings.push_back({p + " Start", parts[i][0]});
      r.settings.push_back({p + " Size", parts[i][1]});
      r.settings.push_back({p + " Attribute", parts[i][2]});
    }
    r.geo = Geo::KIT;
    r.kit = bbmtest::Geometry::With(1024, 8, 2048, 64, 8, 20);  // 8-page blocks
    r.blocks = 44;
    // Logical 2..39 skip from physical 0 (0, 1, 10, 11 and 20..39 are left
    // out and read erased), the file system's from physical 65. The boot
    // page, P1's list page and P2's block map are built per socket: the
    // WCT job test checks their fields, the sweep where they lie.
    r.oracle = [](SweepJob& j, int dut) {
      for (u32 l = 2; l < j.n; ++l) {
        if (WctLeftOut(l)) continue;
        for (u32 p = 0; p < j.Pages(); ++p) {
          if (WctGenerated(j, l, p)) continue;
          const u32 phys = WctPhys(j, dut, l);
          if (j.DevicePage(dut, phys, p) != j.ImagePage(l, p))
            return ::testing::AssertionFailure()
                   << "DUT " << dut + 1 << " block " << phys << " page " << p << " is not logical " << l;
        }
      }
      return ::testing::AssertionSuccess();
    };
    r.read = ReadPath::OTHER;
    r.read_out = [](SweepJob& j, int dut, u32 l, u32 p) {
      if (WctLeftOut(l)) return Bytes(j.PageBytes(), 0xFF);
      return WctGenerated(j, l, p) ? j.DevicePage(dut, WctPhys(j, dut, l), p) : j.ImagePage(l, p);
    };
    r.has_generated = true;  // the boot page
    r.data_logical = 3;      // physical 1 holds logical 3
    r.sb = SuperBoost::PER_SOCKET;
    // The file system's map table on page 1 of image block 1.
    r.settings.push_back({"Map Table Offset", 8 * (2048 + 64) + 2048 + 64});
    r.image = [](SweepJob& j) {
      std::vector<u8>& img = j.Image();
      const size_t block = (size_t)j.Pages() * j.PageBytes();
      std::fill(img.begin() + block, img.begin() + 2 * block, 0xFF);
      for (u32 e = 0; e <= 300; ++e)
        for (int k = 0; k < 4; ++k)
          img[block + j.PageBytes() + 4 * e + k] = (u8)((e == 0 ? 300 : e - 1) >> (8 * k));
    };
    rows.push_back(r);
  }
  {
    // One partition over the job's blocks.
    SweepRow r = Base(0xD5, "MtkMtdMp",
                      {{"Partition 0 Physical Start", 0}, {"Partition 0 Data Size", 16 * 8 * 2048}});
    r.oracle = SkipOracle();
    rows.push_back(r);
  }
  {
    // The re-mark block (the device's last) is its own tests' check.
    SweepRow r = Base(0xEE, "Mtk6516", {{"Check BB Marker In DataFile", 0}});
    r.oracle = SkipOracle();
    r.keep_good = {63};
    // Its data may not reach the re-mark block: on the small device the
    // engine's 4 bad blocks push the 60 image blocks onto it.
    r.cells = {{Cell::MAX_BAD, Outcome::REFUSED, "Re-mark block 63 is needed for data on DUT3 \n"}};
    rows.push_back(r);
  }
  {
    // Its bad-block rule reads two main-area bytes of pages 0 and 1, which
    // a factory mark leaves erased: no factory mark makes a block bad to
    // it (its own tests set those bytes), so the sweep draws none.
    SweepRow r = Base(0x122, "Mtk8636", {{"bad block detection", 1}});
    r.max_bad = 0;
    r.oracle = SkipOracle();
    r.cells = {{Cell::MAX_BAD, Outcome::NOT_APPLICABLE},
               {Cell::ONE_MORE_BAD, Outcome::NOT_APPLICABLE},
               {Cell::BLOCK0_BAD, Outcome::NOT_APPLICABLE}};
    rows.push_back(r);
  }
  {
    // The WCT FMD 5 job of its own tests: P0..P3 from 2 (P3 going round by
    // one), the FS partition at 20, program map 0..27, erase map 0..63. Its
    // placement oracle is written for that job's bad blocks: the sweep
    // takes those instead of a draw. Each ex-header copy carries its own
    // block's bytes.
    namespace mo = enginetest::mtkoracle;
    SweepRow r = Base(0xB9, "MtkWctV306");
    r.geo = Geo::THIS_BUILD;
    r.blocks = 28;
    for (u32 b = 0; b < 64; ++b) {
      if (b < 28) r.map.insert(b);
      r.erase_map.insert(b);
    }
    for (int s = 0; s < 4; ++s) r.fixed_bad[s] = mo::WctFmd5Bad(s);
    mo::WctFmd5Settings([&](const std::string& n, u32 v) { r.settings.push_back({n, v}); }, 0x40);
    r.image = [](SweepJob& j) { mo::WctFmd5Image(j.Image(), (u64)j.Pages() * j.PageBytes()); };
    r.oracle = [](SweepJob& j, int dut) {
      return j.HoldsLayout(dut, mo::WctFmd5Layout<SweepJob::Layout>(
                                    64, j.Pages(), [&](u32 l, u32 p) { return V306Want(j, dut, l, p); },
                                    [dut](u32 l) { return mo::PhysIn(mo::V306Layout(dut), l); }));
    };
    // The left-out blocks read erased, the others what the socket was given.
    r.read = ReadPath::OTHER;
    r.read_out = [](SweepJob& j, int dut, u32 l, u32 p) {
      return mo::WctFmd5InJob(l) ? V306Want(j, dut, l, p) : Bytes(j.PageBytes(), 0xFF);
    };
    r.sb = SuperBoost::PER_SOCKET;
    rows.push_back(r);
  }
  {
    // The IM fixture of its own tests in front of the pattern image on the
    // small device. Its placement oracle is written for that fixture's bad
    // blocks (each with 00 00 at page 0 bytes 512..513 too, where the
    // scheme's check looks): the sweep takes those instead of a draw.
    SweepRow r = Base(0xE8, "MtkWctV310",
                      {{"bad block detection", 2}, {"Check BB Marker In DataFile", 0}});
    r.blocks = 22;
    for (int s = 0; s < 4; ++s) r.fixed_bad[s] = enginetest::mtkoracle::kBad[s];
    r.image = [](SweepJob& j) {
      enginetest::mtkoracle::ImBuilder().WriteInto(j.Image());
      j.before_initialize = [&j] {
        for (int d = 0; d < 4; ++d)
          for (u32 b : j.Bad(d)) j.prog().Device(d)->Poke(j.Row(b, 0), 512, {0x00, 0x00});
      };
    };
    // The fault matrix's clean devices are not the fixture's: there the
    // cells check the job's outcome only.
    r.oracle = [](SweepJob& j, int dut) {
      if (j.Bad(dut) != enginetest::mtkoracle::kBad[dut]) return ::testing::AssertionSuccess();
      return j.HoldsLayout(dut, enginetest::mtkoracle::FixtureLayout<SweepJob::Layout>(
                                    dut, j.Pages(), j.PageBytes(), [&j](u32 b, u32 p) { return j.ImagePage(b, p); }));
    };
    r.data_logical = 2;  // physical 1 holds logical 2
    r.has_generated = true;  // the re-mark page on the device's last block
    r.gen_block = 63;
    // A read of the blocks the job programs gives what each socket holds
    // (the sector layout, the rebuilt pages), not the image.
    r.read = ReadPath::OTHER;
    r.read_windows = {{0, 3}, {4, 2}, {8, 3}, {17, 5}};
    r.read_out = [](SweepJob& j, int dut, u32 l, u32 p) {
      return enginetest::mtkoracle::FixtureWant(dut, l, p, j.PageBytes(),
                                                [&j](u32 b, u32 q) { return j.ImagePage(b, q); });
    };
    r.sb = SuperBoost::SHARED;
    rows.push_back(r);
  }
  return rows;
}

}  // namespace sweep
