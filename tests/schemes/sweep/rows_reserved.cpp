// The sweep table's rows of the reserved family: schemes that move a bad
// image block into a reserved area and record the move in a table of their
// own. The random bad blocks fall among the job's first blocks, so every
// reserved area (at the device's top) stays good.
#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/schemes/reserved/FfxOracle.h"
#include "tests/schemes/reserved/Mm2012Layout.h"
#include "tests/schemes/reserved/RbaOracle.h"
#include "tests/schemes/sweep/SweepTable.h"

namespace sweep {
namespace {

using Layout = SweepJob::Layout;
using Bytes = std::vector<u8>;

constexpr u32 kJob = 16;  // image blocks of every job

// This build's block count with 8-page blocks: for the schemes that need
// the block count but not the page count, a job of a few hundred pages.
const bbmtest::Geometry kShort = bbmtest::Geometry::With(1024, 8, 2048, 64, 8, 20);

SweepRow Base(u32 id, const char* name, Geo geo, Settings settings = {}) {
  SweepRow r;
  r.id = id;
  r.name = name;
  r.geo = geo;
  if (geo == Geo::KIT) r.kit = kShort;
  r.blocks = kJob;
  r.settings = std::move(settings);
  return r;
}

bool IsBad(SweepJob& j, int dut, u32 b) {
  return std::count(j.Bad(dut).begin(), j.Bad(dut).end(), b) != 0;
}

// The block that takes the k-th bad block (ascending) of socket dut.
using Replacement = std::function<u32(SweepJob&, int dut, u32 k)>;
// Counting down from `back` blocks below the device's last block, past the
// socket's bad blocks.
Replacement Down(u32 back) {
  return [back](SweepJob& j, int dut, u32 k) {
    u32 b = j.Blocks() - 1 - back;
    for (u32 good = 0;; --b) {
      if (IsBad(j, dut, b)) continue;
      if (good++ == k) return b;
    }
  };
}
// Counting up from the reserve of the last `reserve` blocks.
Replacement Up(u32 reserve) {
  return [reserve](SweepJob& j, int dut, u32 k) {
    return kit::KthGood(j.Bad(dut), k, j.Blocks() - reserve);
  };
}

// The scheme's own pages that the layout adds or replaces.
using Extra = std::function<void(SweepJob&, int dut, Layout&)>;

// The job's image blocks [from, n) in place, each bad one at its
// replacement (the bad blocks below the reserve in ascending order), then
// the scheme's own pages.
Oracle Relocated(Replacement to, Extra extra = nullptr, u32 from = 0) {
  return [to, extra, from](SweepJob& j, int dut) {
    Layout l;
    u32 k = 0;
    for (u32 b = from; b < j.n; ++b) l[IsBad(j, dut, b) ? to(j, dut, k++) : b] = SweepJob::Img(b);
    if (extra) extra(j, dut, l);
    return j.HoldsLayout(dut, l);
  };
}

void PutLe16(Bytes& v, size_t at, u32 x) {
  v[at] = (u8)x;
  v[at + 1] = (u8)(x >> 8);
}

// ---- the file-system style: page 0 of block 0 keeps the image's first 8
// bytes, then a (bad, replacement) pair per bad block, 16-bit little-endian,
// then 0xFF ----
Bytes FsMapPage(SweepJob& j, int dut) {
  Bytes page(j.PageBytes(), 0xFF);
  const Bytes image = j.ImagePage(0, 0);
  std::copy(image.begin(), image.begin() + 8, page.begin());
  const Replacement to = Up(j.rec.params.blk_bad_max);
  size_t at = 8;
  for (u32 k = 0; k < j.Bad(dut).size(); ++k, at += 4) {
    PutLe16(page, at, j.Bad(dut)[k]);
    PutLe16(page, at + 2, to(j, dut, k));
  }
  return page;
}

// The FlashFX map-table entries: a map copy, a moved block.
constexpr u32 kFfxMap = 0x7FFFFFFF, kFfxMoved = 0x80000000;

// ---- the Monahans table: the last page of block 0 carries "NR", the count
// and a (bad, replacement) pair per bad block over the image page; the
// pair list is checked, the spare codes are the variants' own tests' ----
constexpr u32 kMonReserved = 4;
Bytes MonahansHead(SweepJob& j, int dut) {
  Bytes h = {0x4E, 0x52, 0, 0};
  PutLe16(h, 2, (u32)j.Bad(dut).size());
  const Replacement to = Down(0);
  for (u32 k = 0; k < j.Bad(dut).size(); ++k) {
    h.resize(h.size() + 4);
    PutLe16(h, h.size() - 4, j.Bad(dut)[k]);
    PutLe16(h, h.size() - 2, to(j, dut, k));
  }
  return h;
}
Oracle MonahansOracle() {
  const Oracle blocks = Relocated(Down(0), nullptr, 1);
  return [blocks](SweepJob& j, int dut) {
    ::testing::AssertionResult r = blocks(j, dut);
    if (!r) return r;
    const u32 table = j.Pages() - 1;
    for (u32 p = 0; p < table; ++p)
      if (j.DevicePage(dut, 0, p) != j.ImagePage(0, p))
        return ::testing::AssertionFailure() << "DUT " << dut + 1 << " block 0 page " << p;
    const Bytes want = MonahansHead(j, dut), got = j.DevicePage(dut, 0, table);
    Bytes region(got.begin(), got.begin() + 4 + 4 * kMonReserved);
    Bytes expect(4 + 4 * kMonReserved, 0xFF);
    std::copy(want.begin(), want.end(), expect.begin());
    if (region != expect)
      return ::testing::AssertionFailure() << "DUT " << dut + 1 << " table region differs";
    return ::testing::AssertionSuccess();
  };
}
// A read gives the table page as the device holds it.
ReadOut TablePageRead(u32 block, std::function<u32(SweepJob&)> page) {
  return [block, page](SweepJob& j, int dut, u32 l, u32 p) {
    return l == block && p == page(j) ? j.DevicePage(dut, block, p) : j.ImagePage(l, p);
  };
}
u32 LastPage(SweepJob& j) { return j.Pages() - 1; }
// The RAW window of layout L: the first three good blocks in a row from 10.
u32 Mm2012Raw(SweepJob& j, int dut) {
  u32 raw = 10;
  while (IsBad(j, dut, raw) || IsBad(j, dut, raw + 1) || IsBad(j, dut, raw + 2)) ++raw;
  return raw;
}
// A read gives every page of the block as the device holds it.
ReadOut BlockRead(u32 block) {
  return [block](SweepJob& j, int dut, u32 l, u32 p) {
    return l == block ? j.DevicePage(dut, block, p) : j.ImagePage(l, p);
  };
}

}  // namespace

std::vector<SweepRow> RowsReserved() {
  std::vector<SweepRow> rows;
  {
    // The reserve is the device's last blk_bad_max blocks, taken upward.
    SweepRow r = Base(0xB, "FileSystem", Geo::SMALL);
    r.oracle = Relocated(Up(4), [](SweepJob& j, int dut, Layout& l) {
      std::map<u32, Bytes> pages = {{0, FsMapPage(j, dut)}};
      for (u32 p = 1; p < j.Pages(); ++p) pages[p] = j.ImagePage(0, p);
      l[0] = SweepJob::Pages(pages);
    });
    r.read = ReadPath::OTHER;
    r.read_out = [](SweepJob& j, int dut, u32 l, u32 p) {
      return l == 0 && p == 0 ? FsMapPage(j, dut) : j.ImagePage(l, p);
    };
    r.has_generated = true;
    r.sb = SuperBoost::PER_SOCKET;
    rows.push_back(r);
  }
  // A device of 256 blocks of 64 pages of 4096 + 128 bytes: its boot area
  // is the whole device; bad blocks go to its top.
  for (u32 id : {0x7Fu, 0xA9u}) {
    SweepRow r = Base(id, id == 0x7F ? "PanNoMap" : "PanNoMapConfig", Geo::KIT);
    r.kit = bbmtest::Geometry::With(256, 64, 4096, 128, 8, 8);
    r.blocks = 6;  // large pages: a short job
    r.oracle = Relocated(Down(0));
    rows.push_back(r);
  }
  // The Monahans table schemes: four reserved blocks at the top, the table
  // on block 0's last page (block 0 stays good: the sweep never marks it).
  const struct {
    u32 id;
    const char* name;
    const char* count;
  } kMonahans[] = {{0x6C, "Monahans", "MON: Number of Reserved blocks"},
                   {0xC9, "MonahansAtmelEcc", "MON: Number of Reserved blocks"},
                   {0xE6, "MonahansInternalEcc", "MON: Number of Reserved blocks"},
                   {0xE9, "MonahansInternalEccV2", "MON: Number of Reserved blocks"},
                   {0xF8, "MonahansBchEcc", "MON: Number of Reserved blocks"},
                   {0x11E, "ReserveBbt", "MON: Number of Reserved blocks"},
                   {0xE1, "BootRom", "RBA area: Number of blocks"}};
  for (const auto& m : kMonahans) {
    SweepRow r = Base(m.id, m.name, Geo::SMALL, {{m.count, kMonReserved}, {"Spare area", 1}});
    r.oracle = MonahansOracle();
    r.read = ReadPath::OTHER;
    r.read_out = TablePageRead(0, LastPage);
    r.has_generated = true;
    r.gen_page = 7;
    r.sb = SuperBoost::PER_SOCKET;
    // Their on-chip ECC blocks rule Super-Boost out at Initialize.
    if (m.id == 0xE6 || m.id == 0xE9) r.sb = SuperBoost::DECLINED;
    rows.push_back(r);
  }
  {
    SweepRow r = Base(0xC0, "SkipMonahansEcc", Geo::SMALL);
    r.oracle = SkipOracle();
    rows.push_back(r);
  }
  // The FlashFX block-map schemes on 1024 blocks: 24 reserved at the top,
  // the two map copies on the last blocks, the replacements below them.
  const struct {
    u32 id;
    const char* name;
  } kFfx[] = {{0x4C, "DatalightV3"},      {0x8E, "DatalightV3Mvecc"}, {0xD2, "DatalightV41"},
              {0xD4, "DatalightV41Omap"}, {0xCE, "DatalightV33"},     {0xD0, "DatalightV33Bcm5892"},
              {0x107, "DatalightTera"}};
  for (const auto& f : kFfx) {
    // 0xD2 below keeps this build's device for its map page.
    SweepRow r = Base(f.id, f.name, f.id == 0xD2 ? Geo::THIS_BUILD : Geo::KIT);
    if (f.id == 0x107) r.settings.push_back({"ECC store from", 8});
    if (f.id == 0xD4) r.sb = SuperBoost::DECLINED;  // as 0xE6 above
    r.oracle = Relocated(Down(2));
    // Its reserve is 24 of 1024 blocks (26 for the header schemes), above
    // the engine's 20: one more bad block still fits (Tera keeps the
    // engine's maximum).
    if (f.id != 0x107) r.cells = {{Cell::ONE_MORE_BAD, Outcome::ALL_PASS}};
    rows.push_back(r);
  }
  // 0xD2 also programs its map blocks (logical 1000 and 1001, the windows
  // running over the unselected blocks between; the family's one row on
  // the full job): both copies of each socket's map page, with the status
  // byte and the code copies.
  {
    const std::function<Bytes(Bytes)> finish = [](Bytes p) {
      return ffxtest::WithHeaderSpare(p, 2048, 7, 12, 8, 1);
    };
    SweepRow& r = *std::find_if(rows.begin(), rows.end(), [](const SweepRow& x) { return x.id == 0xD2; });
    r.sb = SuperBoost::PER_SOCKET;
    // The long windows cost: the accelerated kind runs in the other rows.
    r.fpga = kStandard | kSuperBoost;
    r.blocks = 1002;
    for (u32 b = 0; b < kJob; ++b) r.map.insert(b);
    r.map.insert({1000, 1001});
    r.areas = {{kJob, 1024 - kJob, 0}};
    r.read_windows = {{0, kJob}};
    r.oracle = [finish](SweepJob& j, int dut) {
      Layout l;
      u32 k = 0;
      std::map<u32, u32> entries = {{0, kFfxMap}, {1, kFfxMap}};
      u32 slot = 2;
      for (u32 b : j.Bad(dut)) entries[slot++] = kFfxMoved + b;
      for (u32 b = 0; b < kJob; ++b) l[IsBad(j, dut, b) ? Down(2)(j, dut, k++) : b] = SweepJob::Img(b);
      for (int copy = 0; copy < 2; ++copy) {
        std::map<u32, Bytes> pages = {{0, finish(ffxtest::Page(ffxtest::Header(), copy, entries))}};
        for (u32 p = 1; p < j.Pages(); ++p) pages[p] = Bytes(j.PageBytes(), 0xFF);
        l[1022 + copy] = SweepJob::Pages(pages);
      }
      return j.HoldsLayout(dut, l);
    };
    r.has_generated = true;
    r.gen_block = 1022;
  }
  {
    // Image 1 on 0..3 and image 2 on 7..10, each skipping into its three
    // pad blocks; the file system from 14 on the block-map page.
    SweepRow r = Base(0x8D, "TiXlFfx3", Geo::KIT,
                      {{"TI Parition: 1st Image Start Block", 0},
                       {"TI Partition: 1st Image Code Size (blocks)", 4},
                       {"TI Partition: 2nd Image Start Block", 7},
                       {"TI Partition: 2nd Image Code Size (blocks)", 4},
                       {"TI Partition: FS Image Start Block", 14}});
    r.areas = {{0, 7, 2}, {7, 7, 2}};
    r.oracle = [](SweepJob& j, int dut) {
      Layout l;
      for (u32 first : {0u, 7u})
        for (u32 b = first; b < first + 4; ++b)
          l[kit::KthGood(j.Bad(dut), b - first, first)] = SweepJob::Img(b);
      return j.HoldsLayout(dut, l);
    };
    // The engine's 20 bad blocks over 1..20 are more than its reserve
    // array takes.
    r.cells = {{Cell::MAX_BAD, Outcome::REFUSED, "Reserved block array too small, need:20 blocks on DUT2 \n"}};
    // The pads read erased.
    r.read = ReadPath::OTHER;
    r.read_out = [](SweepJob& j, int, u32 l, u32 p) {
      return (l >= 4 && l < 7) || (l >= 11 && l < 14) ? Bytes(j.PageBytes(), 0xFF)
                                                       : j.ImagePage(l, p);
    };
    rows.push_back(r);
  }
  {
    SweepRow r = Base(0xEC, "MonahansFx41Mix", Geo::KIT,
                      {{"MON: Number of Reserved blocks", 5}});
    // The Monahans front area (blocks 0..5, its table on block 0's last
    // page) relocates into the 5 reserved blocks at the top, the FlashFX
    // volume from 6 below them and its two map copies (from 1016 down).
    r.keep_good = {6};
    r.oracle = [](SweepJob& j, int dut) {
      Layout l;
      u32 front = 0, volume = 0;
      for (u32 b = 1; b < j.n; ++b) {
        if (!IsBad(j, dut, b)) {
          l[b] = SweepJob::Img(b);
          continue;
        }
        l[b < 6 ? Down(0)(j, dut, front++) : Down(7)(j, dut, volume++)] = SweepJob::Img(b);
      }
      return j.HoldsLayout(dut, l);
    };
    r.sb = SuperBoost::DECLINED;  // as 0xE6 above
    // Its front area's reserve is the 5 blocks of its setting.
    r.cells = {{Cell::MAX_BAD, Outcome::REFUSED, "Found too many bad blocks: 20, on DUT3, max allowed is 5 \n"}};
    r.read = ReadPath::OTHER;
    r.read_out = TablePageRead(0, LastPage);
    rows.push_back(r);
  }
  {
    // 256 blocks of 64 pages: the page count its list page needs.
    SweepRow r = Base(0xDE, "LexmarkRba", Geo::KIT,
                      {{"Lex: Manufactory ID", 0xEC},
                       {"Lex: Device ID", 0xDA},
                       {"Lex: Number of Reserved blocks", 24},
                       {"Check BB Marker In DataFile", 0}});
    r.kit = bbmtest::Geometry::With(256, 64, 2048, 64, 8, 8);
    // Block 0 holds the socket's table.
    r.oracle = Relocated(Down(0), nullptr, 1);
    r.read = ReadPath::OTHER;
    r.read_out = BlockRead(0);
    r.sb = SuperBoost::PER_SOCKET;
    rows.push_back(r);
  }
  {
    // The 2048-block device its reserve needs, with 8-page blocks (two row
    // address cycles).
    SweepRow r = Base(0x113, "RbaLge25", Geo::KIT);
    r.kit = bbmtest::Geometry::With(2048, 8, 2048, 64, 8, 40);
    r.oracle = Relocated(Down(0));
    rows.push_back(r);
  }
  {
    // The 4096-block device of 4096 + 128-byte pages its layout needs, with
    // 8-page blocks (two row address cycles).
    SweepRow r = Base(0x118, "RbaLge22", Geo::KIT);
    r.kit = bbmtest::Geometry::With(4096, 8, 4096, 128, 8, 80);
    r.oracle = Relocated(Down(0));
    rows.push_back(r);
  }
  {
    // Block 0: the map page in 528-byte units, then filler pages.
    SweepRow r = Base(0x115, "RbaLge14", Geo::KIT, {{"Check BB Marker In DataFile", 0}});
    r.oracle = Relocated(Down(0), [](SweepJob& j, int dut, Layout& l) {
      const u32 top = j.Blocks() - 1, count = (u32)j.Bad(dut).size();
      std::vector<u8> head = rbatest::Cat({rbatest::kSigLe, rbatest::Le32(count), rbatest::Le32(top - count)});
      for (u32 k = 0; k < count; ++k)
        head = rbatest::Cat({head, rbatest::Le32(j.Bad(dut)[k]), rbatest::Le32(top - k)});
      std::map<u32, Bytes> pages = {{0, rbatest::UnitPage(head)}};
      for (u32 p = 1; p < j.Pages(); ++p) pages[p] = rbatest::UnitPage({});
      l[0] = SweepJob::Pages(pages);
    }, 1);
    r.read = ReadPath::OTHER;
    r.read_out = BlockRead(0);
    r.has_generated = true;
    r.sb = SuperBoost::PER_SOCKET;
    // Its map lives in block 0.
    r.cells = {{Cell::BLOCK0_BAD, Outcome::REFUSED, "0 block is bad block on DUT3 \n"}};
    rows.push_back(r);
  }
  {
    SweepRow r = Base(0xC1, "Rba4Bcm", Geo::KIT);
    r.oracle = Relocated(Down(0));
    rows.push_back(r);
  }
  {
    SweepRow r = Base(0xDA, "Hyundai", Geo::KIT);
    r.oracle = Relocated(Down(2));
    rows.push_back(r);
  }
  {
    SweepRow r = Base(0xD6, "TdHiffs", Geo::SMALL);
    r.oracle = Relocated(Down(0));
    rows.push_back(r);
  }
  {
    // The boot code's 4 blocks skip within the boot area's 8; its spare
    // blocks 4..7 are blank in the image; the data from 8 on moves to the
    // top.
    SweepRow r = Base(0xA3, "AdiHiffs", Geo::SMALL, {{"HiFFS Version", 0}, {"BootCode SizeBlock", 4}});
    r.image = [](SweepJob& j) {
      const size_t block = (size_t)j.Pages() * j.PageBytes();
      std::fill(j.Image().begin() + 4 * block, j.Image().begin() + 8 * block, 0xFF);
    };
    r.areas = {{0, 8, 2}};
    r.oracle = [](SweepJob& j, int dut) {
      Layout l;
      for (u32 b = 0; b < 4; ++b) l[kit::KthGood(j.Bad(dut), b)] = SweepJob::Img(b);
      std::vector<u32> data;
      for (u32 b : j.Bad(dut))
        if (b >= 8) data.push_back(b);
      for (u32 b = 8, k = 0; b < j.n; ++b)
        l[std::count(data.begin(), data.end(), b) ? Down(0)(j, dut, k++) : b] = SweepJob::Img(b);
      return j.HoldsLayout(dut, l);
    };
    rows.push_back(r);
  }
  {
    SweepRow r = Base(0x11F, "MixedMm2012", Geo::KIT);
    for (const auto& kv : mm2012test::LayoutL()) r.settings.push_back(kv);
    // Layout L of its own tests, the job over its front: the three copies
    // (header page, then the block's image one page later), the Monahans
    // blocks 4..9 in place (kept good: a bad one there is refused), the RAW
    // window on the first three good blocks in a row from 10, the
    // information page on block 0's last page and the window's first.
    r.blocks = 13;
    r.keep_good = {4, 5, 6, 7, 8, 9};
    r.oracle = [](SweepJob& j, int dut) {
      const u32 last = j.Pages() - 1;
      const Bytes info = j.DevicePage(dut, 0, last);
      for (u32 p = 0; p < last; ++p)
        if (j.Programmed(dut, 0, p))
          return ::testing::AssertionFailure() << "DUT " << dut + 1 << " block 0 page " << p;
      for (u32 b = 1; b <= 3; ++b) {
        if (IsBad(j, dut, b)) continue;
        const Bytes head = mm2012test::Le({0xA1ACED00, 0, 3, b}), page = j.DevicePage(dut, b, 0);
        if (!std::equal(head.begin(), head.end(), page.begin()))
          return ::testing::AssertionFailure() << "DUT " << dut + 1 << " copy " << b << " header";
        for (u32 p = 1; p < j.Pages(); ++p)
          if (j.DevicePage(dut, b, p) != j.ImagePage(b, p - 1))
            return ::testing::AssertionFailure() << "DUT " << dut + 1 << " copy " << b << " page " << p;
      }
      Layout l;
      for (u32 b = 4; b < 10; ++b) l[b] = SweepJob::Img(b);
      const u32 raw = Mm2012Raw(j, dut);
      l[raw + 1] = SweepJob::Img(11);
      l[raw + 2] = SweepJob::Img(12);
      ::testing::AssertionResult r = j.HoldsLayout(dut, l);
      if (!r) return r;
      if (j.DevicePage(dut, raw, 0) != info)
        return ::testing::AssertionFailure() << "DUT " << dut + 1 << " RAW window's information page";
      return ::testing::AssertionSuccess();
    };
    r.read = ReadPath::OTHER;
    r.read_windows = {{4, 9}};
    r.read_out = [](SweepJob& j, int dut, u32 l, u32 p) {
      if (l != 10) return j.ImagePage(l, p);
      return p == 0 ? j.DevicePage(dut, 0, j.Pages() - 1) : Bytes(j.PageBytes(), 0xFF);
    };
    r.has_generated = true;
    r.gen_page = 7;
    r.sb = SuperBoost::SHARED;
    // Its Monahans pool is the 16 reserved blocks of layout L. Block 0 and
    // the RAW window's first block carry one page each by design, which the
    // stop cell takes for a block left half programmed.
    r.cells = {{Cell::MAX_BAD, Outcome::REFUSED, "Found too many bad blocks: 20, on DUT3, max allowed is 16"},
               {Cell::STOP, Outcome::NOT_APPLICABLE}};
    rows.push_back(r);
  }
  // ICERA: header copies on blocks 0..3 (at most one of them bad), the boot
  // code (image blocks 4..7) on the first good blocks of the spare area
  // 4..15, the partition from 16 skipping its bad blocks; the header and
  // bitmap pages are the ICERA job test's, the image pages 2.. of each
  // header block the sweep's.
  for (u32 id : {0x98u, 0xF0u}) {
    SweepRow r = Base(id, id == 0x98 ? "Icera" : "Icera4bitEcc", Geo::KIT,
                      {{"ICERA: Max BB in Header Area", 1}});
    r.blocks = 24;
    r.areas = {{0, 4, 1}};
    r.oracle = [](SweepJob& j, int dut) {
      Layout l;
      for (u32 b = 0; b < 4; ++b) {
        if (IsBad(j, dut, b)) continue;
        std::map<u32, Bytes> pages;
        for (u32 p = 2; p < j.Pages(); ++p) pages[p] = j.ImagePage(b, p);
        l[b] = SweepJob::Pages(pages);
      }
      for (u32 c = 0; c < 4; ++c) l[kit::KthGood(j.Bad(dut), c, 4)] = SweepJob::Img(4 + c);
      for (u32 b = 16; b < j.n; ++b) l[kit::KthGood(j.Bad(dut), b - 16, 16)] = SweepJob::Img(b);
      return j.HoldsLayout(dut, l);
    };
    r.read_windows = {{16, 8}};
    r.data_block = r.data_logical = 16;
    r.has_generated = true;
    r.sb = SuperBoost::PER_SOCKET;
    rows.push_back(r);
  }
  return rows;
}

}  // namespace sweep
