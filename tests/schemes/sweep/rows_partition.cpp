// The sweep table's rows of the partition-table schemes.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/schemes/partition/BootPagesOracle.h"
#include "tests/schemes/partition/MixedStyleOracle.h"
#include "tests/schemes/partition/PalmLayout.h"
#include "tests/schemes/partition/UbiHeaderImage.h"
#include "tests/schemes/partition/UbiPlacement.h"
#include "tests/schemes/sweep/SweepTable.h"

namespace sweep {

namespace {

// The ids that read 256 partitions.
SweepRow Qmp256(SweepRow r) { return PartitionRow(r, QmpParts(), "QMP", 256); }

// The v2.1 table: its size and data offset besides partitions 0..2.
SweepRow QmpV21(SweepRow r) {
  SweepRow q = PartitionRow(r);
  q.settings = PartitionSettings(QmpParts(), "QMP", 3, 0);
  q.settings.push_back({"QMP Max Partitions", 3});
  q.settings.push_back({"QMP Data Offset", 0});
  return q;
}

// The counted table from block 8: a bad block 7 refuses the socket (the
// matrix has that case) and the first partition is laid out in place, so
// random bad blocks stay out of blocks 7..15.
SweepRow NComputing(SweepRow r) {
  const std::vector<Part> parts = {{8, 15, 7}, {16, 47, 28}};
  SweepRow q = PartitionRow(r, parts);
  q.settings = PartitionSettings(parts, "QMP", 2, 0);
  q.settings.push_back({"QMP Max Partitions", 2});
  q.settings.push_back({"QMP Data Offset", 0});
  for (u32 b = 7; b < 16; ++b) q.keep_good.insert(b);
  q.data_block = q.data_logical = 16;
  return q;
}

// The image's header in block 0: a plain partition and two UBI partitions
// (data logical 1..25, fills 26..35 and 36..61), each partition's template
// page after the header, the fill blocks blank. Each data block is skipped
// within its partition; a fill block holds page 0 only (the partition's
// template, or for 0xFA its own header starting "#IBU") and every other
// good block stays unwritten.
SweepRow Ubi(SweepRow r) {
  static const std::vector<ubitest::Part>& parts = ubitest::SmallJobParts();
  static const std::vector<u32>& fill_first = ubitest::SmallJobFills();
  r.blocks = 64;
  r.image = [](SweepJob& j) {
    std::vector<u8>& img = j.Image();
    const u32 pb = j.PageBytes(), bb = j.Pages() * pb;
    std::fill(img.begin(), img.begin() + bb, 0xFF);
    ubitest::WriteHeader(img, parts);
    for (u32 i = 0; i < 3; ++i) std::fill(&img[(i + 1) * pb], &img[(i + 1) * pb + 2048], (u8)(0x40 + i));
    std::fill(img.begin() + 26 * bb, img.end(), 0xFF);
  };
  const bool ec_header = r.id == 0xFA;
  r.oracle = [ec_header](SweepJob& j, int dut) {
    std::set<u32> used;
    for (const ubitest::Placed& b : ubitest::Placement(parts, fill_first, j.Bad(dut))) {
      used.insert(b.phys);
      if (!b.fill) {
        ::testing::AssertionResult ok = j.Holds(dut, b.logical, b.phys);
        if (!ok) return ok;
        continue;
      }
      const std::vector<u8> t = j.DevicePage(dut, b.phys, 0);
      const std::vector<u8> ec = {0x23, 0x49, 0x42, 0x55};
      const bool held = ec_header ? std::vector<u8>(t.begin(), t.begin() + 4) == ec : t == j.ImagePage(0, b.part + 1);
      if (!held)
        return ::testing::AssertionFailure() << "fill block " << b.logical << " at " << b.phys
                                             << " does not start with its header page";
      for (u32 pg = 1; pg < j.Pages(); ++pg)
        if (j.Programmed(dut, b.phys, pg))
          return ::testing::AssertionFailure() << "fill block at " << b.phys << " page " << pg << " programmed";
    }
    for (u32 b = 0; b < j.Blocks(); ++b) {
      if (used.count(b) || std::count(j.Bad(dut).begin(), j.Bad(dut).end(), b)) continue;
      ::testing::AssertionResult ok = j.Untouched(dut, b);
      if (!ok) return ok;
    }
    return ::testing::AssertionSuccess();
  };
  r.read_windows = {{1, 25}};
  r.sb = SuperBoost::PER_SOCKET;
  // The first fill block of the second partition, on a clean device.
  r.has_generated = true;
  r.gen_block = 23;
  return r;
}

// The ids that write blank pages of their own: Super-Boost refuses them.
SweepRow UbiBlanks(SweepRow r) {
  r.sb = SuperBoost::SHARED;
  return r;
}

// The boot/code part of 20 blocks from block 0, the file system from 24.
SweepRow Efs(SweepRow r) {
  const std::vector<Part> parts = {{0, 23, 20}, {24, 63, 36}};
  r.settings = {{"EFS: Boot/Code Partition Size", 20},
                {"EFS: Image Start block", 24},
                {"EFS: Device Start block", 24}};
  r.blocks = 64;
  r.oracle = PartitionOracle(parts);
  r.read_windows = PartitionWindows(parts);
  // The file system's first device block must be good.
  r.keep_good = {24};
  return r;
}

// The OMAP boot area: blocks 0..3 take three copies of image block 0 on
// their first three good blocks (one bad block there at most), the second
// partition (blocks 4..39) the image blocks 4..35 skipped within it; the
// job's maps are blocks 0..39.
SweepRow OmapBoot(SweepRow r) {
  const std::vector<Part> boot = {{0, 3, 4}}, data = {{4, 39, 32}};
  std::vector<Part> parts = boot;
  parts.insert(parts.end(), data.begin(), data.end());
  SweepRow q = SmpRow(r, parts);
  q.blocks = 40;
  q.areas = {{1, 3, 1}};
  const Oracle held = PartitionOracle(data);
  q.oracle = [held](SweepJob& j, int dut) {
    u32 copies = 0;
    for (u32 b = 0; b < 4; ++b) {
      if (std::count(j.Bad(dut).begin(), j.Bad(dut).end(), b)) continue;
      ::testing::AssertionResult ok = copies++ < 3 ? j.Holds(dut, 0, b) : j.Untouched(dut, b);
      if (!ok) return ok << " (boot area block " << b << ")";
    }
    return held(j, dut);
  };
  q.read_windows = PartitionWindows(data);
  q.data_block = q.data_logical = 4;
  q.sb = SuperBoost::PER_SOCKET;
  return q;
}

// Without the boot area: the maps are blocks 8..39, blocks 0..7 are left to
// the boot code and never written; the first partition (8..11) is held
// whole, so it has to be good, the second (12..39) skips within itself,
// with room for the engine's maximum of bad blocks.
SweepRow NoOmapBoot(SweepRow r) {
  const std::vector<Part> parts = {{8, 11, 4}, {12, 39, 24}};
  SweepRow q = SmpRow(r, parts);
  q.blocks = 40;
  for (u32 b = 8; b < 40; ++b) q.map.insert(b);
  for (u32 b = 8; b < 12; ++b) q.keep_good.insert(b);
  const Oracle held = PartitionOracle(parts);
  q.oracle = [held](SweepJob& j, int dut) {
    for (u32 b = 0; b < 8; ++b) {
      if (std::count(j.Bad(dut).begin(), j.Bad(dut).end(), b)) continue;
      ::testing::AssertionResult ok = j.Untouched(dut, b);
      if (!ok) return ok << " (boot code block " << b << ")";
    }
    return held(j, dut);
  };
  q.data_block = q.data_logical = 12;
  return q;
}

// Four partitions, each its own style: a skip, one in place, and two that
// keep their bad block tables on page 0 of their two blocks (in place, and
// counted down from the end). The in-place partition and the first table
// blocks stay good so that the read covers them; the read gives back the
// skip and in-place partitions.
SweepRow MixedStyle(SweepRow r) {
  const std::vector<mixedtest::JobPart>& parts = mixedtest::JobParts();
  r.settings = {{"bad block detection", 2}};
  for (u32 n = 1; n <= 16; ++n) {
    const bool used = n <= parts.size();
    const std::string base = "QMP Partition " + std::to_string(n) + " ";
    r.settings.push_back({base + "Start", used ? parts[n - 1].start : kUnused});
    r.settings.push_back({base + "End", used ? parts[n - 1].end : kUnused});
    r.settings.push_back({base + "Length", used ? parts[n - 1].length : 0});
    if (used) r.settings.push_back({base + "Style", parts[n - 1].style});
  }
  r.blocks = 64;
  for (u32 b = 20; b < 32; ++b) r.keep_good.insert(b);
  r.oracle = [](SweepJob& j, int dut) {
    const std::set<u32> bad(j.Bad(dut).begin(), j.Bad(dut).end());
    for (const auto& e : mixedtest::JobLayout(bad)) {
      const mixedtest::Held& h = e.second;
      if (!h.image) continue;
      if (!h.table) {
        ::testing::AssertionResult ok = j.Holds(dut, h.logical, e.first);
        if (!ok) return ok;
        continue;
      }
      if (j.DevicePage(dut, e.first, 0) !=
          mixedtest::TablePage(j.ImagePage(h.logical, 0), j.Bad(dut), 0, j.MainBytes(), j.Blocks(), h.logical == 63))
        return ::testing::AssertionFailure() << "block " << e.first << " page 0 is not the table page";
      for (u32 p = 1; p < j.Pages(); ++p)
        if (j.DevicePage(dut, e.first, p) != j.ImagePage(h.logical, p))
          return ::testing::AssertionFailure() << "block " << e.first << " page " << p << " is not image block "
                                               << h.logical << "'s";
    }
    return ::testing::AssertionSuccess();
  };
  r.read_windows = {{0, 18}, {20, 10}};
  // Each socket's table pages are its own.
  r.sb = SuperBoost::PER_SOCKET;
  r.has_generated = true;
  r.gen_block = 30;
  return r;
}

// Boot code from block 0, tokens from block 8, the OS image from 40: each
// image block on its partition's good blocks, the reserve blocks nowhere,
// every other good block of the job unwritten. The read gives back each
// partition's data; a reserve block reads the highest block above what the
// job may program, and on the small device (the reserves take more than
// its bad-block maximum) there is none, which the scheme refuses.
SweepRow Palm(SweepRow r) {
  r.oracle = [](SweepJob& j, int dut) {
    std::set<u32> used;
    for (u32 l = 0; l < j.n; ++l) {
      if (palmtest::Reserve(l)) continue;
      const u32 phys = palmtest::Placed(l, j.Bad(dut));
      used.insert(phys);
      ::testing::AssertionResult ok = j.Holds(dut, l, phys);
      if (!ok) return ok;
    }
    for (u32 b = 0; b < j.n; ++b) {
      if (used.count(b) || std::count(j.Bad(dut).begin(), j.Bad(dut).end(), b)) continue;
      ::testing::AssertionResult ok = j.Untouched(dut, b);
      if (!ok) return ok;
    }
    return ::testing::AssertionSuccess();
  };
  r.read_windows = {{0, 6}, {8, 28}, {40, 20}};
  return r;
}

// The QMP layout, each partition walked over its good blocks, with block 0's
// first four pages the socket's own: its bad block list three times, then
// the status page. The read gives those pages back where block 0's image
// pages were.
SweepRow Btss(SweepRow r) {
  SweepRow q = PartitionRow(r);
  for (u32 n = 1; n <= 16; ++n) q.settings.push_back({"QMP Partition " + std::to_string(n) + " Attribute", 0});
  const auto own = [](SweepJob& j, int dut, u32 p) {
    return p < 3 ? bootoracle::ListPage(j.Bad(dut)) : bootoracle::StatusPage((u32)j.Bad(dut).size());
  };
  q.oracle = [own](SweepJob& j, int dut) {
    const std::set<u32> bad(j.Bad(dut).begin(), j.Bad(dut).end());
    const std::map<u32, u32> walk = bootoracle::SkipWalk({{0, 19}, {20, 39}, {40, 63}}, bad);
    std::set<u32> used;
    for (const Part& part : QmpParts())
      for (u32 lb = part.start; lb < part.start + part.length; ++lb) {
        const u32 phys = walk.at(lb);
        used.insert(phys);
        if (lb != 0) {
          ::testing::AssertionResult ok = j.Holds(dut, lb, phys);
          if (!ok) return ok;
          continue;
        }
        for (u32 p = 0; p < j.Pages(); ++p)
          if (j.DevicePage(dut, 0, p) != (p < 4 ? own(j, dut, p) : j.ImagePage(0, p)))
            return ::testing::AssertionFailure()
                   << "block 0 page " << p << " is not "
                   << (p < 3 ? "the list page" : p == 3 ? "the status page" : "the image's");
      }
    for (u32 b = 0; b < j.Blocks(); ++b) {
      if (used.count(b) || bad.count(b)) continue;
      ::testing::AssertionResult ok = j.Untouched(dut, b);
      if (!ok) return ok;
    }
    return ::testing::AssertionSuccess();
  };
  q.read = ReadPath::OTHER;
  q.read_out = [own](SweepJob& j, int dut, u32 l, u32 p) {
    return l == 0 && p < 4 ? own(j, dut, p) : j.ImagePage(l, p);
  };
  q.sb = SuperBoost::PER_SOCKET;
  q.has_generated = true;
  q.gen_page = 3;
  return q;
}

// The FlashFX region's reserved block area is its bad-block allowance,
// 24 in 1024 of its blocks, and needs three blocks: a kit geometry of 160
// blocks of 8 pages of 2048 + 64 bytes, QMP blocks 0..31 and the region
// 32..159, whose map blocks are then image blocks 155 and 156. The job's
// program map holds image blocks 0..7 and 32..39 (the scheme adds the map
// blocks); random bad blocks fall below block 10 only, so the QMP blocks
// skip and the region's blocks stay in place (the map pages are each
// socket's own and left to the scheme's own tests).
SweepRow Fx4(SweepRow r) {
  const std::vector<Part> parts = {{0, 31, 30}, {32, 159, 120}};
  r.settings = PartitionSettings(parts, "QMP", 2, 0);
  r.settings.push_back({"QMP Max Partitions", 2});
  r.settings.push_back({"QMP Data Offset", 0});
  r.geo = Geo::KIT;
  r.kit = bbmtest::Geometry::With(160, 8, 2048, 64, 8, 4);
  r.blocks = 160;
  for (u32 b = 0; b < 8; ++b) r.map.insert(b), r.map.insert(32 + b);
  for (u32 b = 0; b < 10; ++b) r.erase_map.insert(b);
  for (u32 b = 32; b < 40; ++b) r.erase_map.insert(b);
  for (u32 b = 152; b < 160; ++b) r.erase_map.insert(b);
  for (u32 b = 10; b < 160; ++b) r.keep_good.insert(b);
  r.oracle = [](SweepJob& j, int dut) {
    for (u32 l = 0; l < 8; ++l) {
      ::testing::AssertionResult ok = j.Holds(dut, l, kit::KthGood(j.Bad(dut), l));
      if (!ok) return ok;
    }
    for (u32 l = 32; l < 40; ++l) {
      ::testing::AssertionResult ok = j.Holds(dut, l, l);
      if (!ok) return ok;
    }
    return ::testing::AssertionSuccess();
  };
  r.read_windows = {{0, 8}, {32, 8}};
  // The map pages are each socket's own.
  r.sb = SuperBoost::PER_SOCKET;
  return r;
}

// The partitions walked in the target's view, where view block v of this
// build's device is device block v ^ 0x3E0 (its 4 MiB regions reversed):
// two partitions of 32 view blocks, 30 data blocks each, lie in device
// blocks 992..1023 and 960..991. The job's maps are image blocks 0..63. A
// random draw would fall among the device's low blocks, outside the view's
// partitions, so the bad blocks are given: view 8 (device 1000) in the
// first partition, views 32 and 47 (960, 975) in the second, and on DUT 4
// a low block outside the view with view 28 (1020).
SweepRow BroadcomXor(SweepRow r) {
  const std::vector<Part> parts = {{0, 31, 30}, {32, 63, 30}};
  SweepRow q = PartitionRow(r, parts);
  q.geo = Geo::THIS_BUILD;
  q.fixed_bad = {{{}, {1000}, {960, 975}, {5, 1020}}};
  q.oracle = [parts](SweepJob& j, int dut) {
    std::set<u32> view_bad;
    for (u32 b : j.Bad(dut)) view_bad.insert(b ^ 0x3E0u);
    for (const Part& p : parts)
      for (u32 k = 0; k < p.length; ++k) {
        const u32 view = kit::KthGood(view_bad, k, p.start);
        ::testing::AssertionResult ok = j.Holds(dut, p.start + k, view ^ 0x3E0u);
        if (!ok) return ok;
      }
    return ::testing::AssertionSuccess();
  };
  return q;
}

// The three multi-scheme partitions, each its own branch: blocks 0..3 in
// place with a hole where a block is bad, blocks 4..11 in place in pairs (a
// bad block leaves its pair's other block unwritten), and 16 data blocks
// skipped within blocks 12..31. The read gives back the skipped partition.
SweepRow Mbbs(SweepRow r) {
  SweepRow q = MbbsRow(r);
  const Oracle skipped = PartitionOracle({{12, 31, 16}});
  q.oracle = [skipped](SweepJob& j, int dut) {
    const std::set<u32> bad(j.Bad(dut).begin(), j.Bad(dut).end());
    for (u32 b = 0; b < 12; ++b) {
      if (bad.count(b)) continue;
      const bool hole = b >= 4 && bad.count(b ^ 1u);
      ::testing::AssertionResult ok = hole ? j.Untouched(dut, b) : j.Holds(dut, b, b);
      if (!ok) return ok << (hole ? " (pair hole)" : "");
    }
    return skipped(j, dut);
  };
  q.read = ReadPath::ROUND_TRIP;
  q.read_windows = {{12, 16}};
  return q;
}

}  // namespace

std::vector<SweepRow> RowsPartition() {
  std::vector<SweepRow> rows = {
      SmpRow(MakeRow(0x42, "SkipPartition")),
      // Laid out as the plain skip scheme lays it.
      MakeRow(0x6, "Qualcomm", {}, SkipOracle()),
      PartitionRow(MakeRow(0x1A, "QualcommMPF")),
      Efs(MakeRow(0x9, "QualcommEFS")),
      Palm(MakeRow(0x5D, "PalmMultiPartition",
                   {{"PMP: BootCode Parition MaxBB", 2},
                    {"PMP: Tokens Parition MaxBB", 4},
                    {"PMP: Tokens Parition Physical Block starts", 8},
                    {"PMP: OS Image Parition Physical Block starts", 40}})),
      PartitionRow(MakeRow(0x74, "GenericMPF")),
      PartitionRow(MakeRow(0x72, "XLoaderSkip")),
      QmpV21(MakeRow(0x73, "QualcommMPF21")),
      OmapBoot(MakeRow(0x78, "SkipPartitionOMAPBoot")),
      PartitionRow(MakeRow(0x69, "Marvell")),
      PartitionRow(MakeRow(0x81, "NFCECCMultiplePartition")),
      Efs(MakeRow(0x38, "Qualcomm6280EFS")),
      NoOmapBoot(MakeRow(0x95, "SkipPartitionNOOMAPBoot")),
      Efs(MakeRow(0x2B, "QualcommSkipEFS")),
      PartitionRow(MakeRow(0x88, "InfinionMPF"), QmpParts(), "IMP"),
      PartitionRow(MakeRow(0x99, "SkipMPFMLC")),
      MixedStyle(MakeRow(0x9C, "MixedStyleMPF")),
      BroadcomXor(MakeRow(0x56, "BH200Broadcom")),
      PartitionRow(MakeRow(0xBE, "HarmanMPF")),
      SmpRow(MakeRow(0xD7, "SkipPartitionV21")),
      PartitionRow(MakeRow(0xD9, "SkipMPFOMAP")),
      PartitionRow(MakeRow(0xDB, "QMPwithSpecialBBM")),
      NComputing(MakeRow(0xB6, "NCL30004")),
      PartitionRow(MakeRow(0xDD, "HarmanMPFV2")),
      Btss(MakeRow(0xED, "SkipMPFBTSS")),
      PartitionRow(MakeRow(0xE7, "QMPBRCMECC")),
      Mbbs(MakeRow(0xF3, "MBBSMPF")),
      // The last block is left out of the partitions.
      With(PartitionRow(MakeRow(0x101, "MPFIECC", {{"Internal ECC Starting Block #", 8}}),
                        {{0, 19, 18}, {20, 39, 18}, {40, 62, 20}}),
           [](SweepRow& r) {
             r.keep_good = {63};
             // Its on-chip ECC blocks rule Super-Boost out at Initialize.
             r.sb = SuperBoost::DECLINED;
           }),
      UbiBlanks(Ubi(MakeRow(0xFA, "HUMAXUBI"))),
      // Its on-chip ECC blocks rule Super-Boost out at Initialize.
      With(PartitionRow(MakeRow(0x103, "SkipMixedECC", {{"Check BB Marker In DataFile", 0}}), QmpParts(), "QMP", 256),
           [](SweepRow& r) { r.sb = SuperBoost::DECLINED; }),
      // The boot loader's partition is written with its own ECC: the
      // oracle and the read cover the other two.
      With(PartitionRow(MakeRow(0x105, "SkipECCBL", {{"Check BB Marker In DataFile", 0}})),
           [](SweepRow& r) {
             r.oracle = PartitionOracle({QmpParts()[1], QmpParts()[2]});
             r.read_windows = PartitionWindows({QmpParts()[1], QmpParts()[2]});
             r.sb = SuperBoost::PER_SOCKET;
           }),
      QmpV21(MakeRow(0x10A, "QualcommMPF21Enhance")),
      Fx4(MakeRow(0x117, "QualcommMPF21FlashFXPro4")),
      PartitionRow(MakeRow(0x11B, "MarvellMPF"), QmpParts(), "MMP"),
      PartitionRow(MakeRow(0x100, "HarmanMPFV3")),
      PartitionRow(MakeRow(0x9A, "HumaxHDRMPF")),
      Ubi(MakeRow(0x11A, "UBIFS")),
      PartitionRow(MakeRow(0xA7, "HarmanMPFV21")),
      Qmp256(MakeRow(0x109, "Visteon")),
      Qmp256(MakeRow(0x114, "VisteonUBI")),
      UbiBlanks(Ubi(MakeRow(0x104, "H4XXUBIFS"))),
      PartitionRow(MakeRow(0x124, "HarmanMPFV4")),
      QmpV21(MakeRow(0x125, "QMPWithPartialOOBRegion")),
      PartitionRow(MakeRow(0x127, "SkipWith3ByteSAMECC")),
      PartitionRow(MakeRow(0x126, "HarmanMPFV41")),
      PartitionRow(MakeRow(0x128, "MPWithMX6BCHECC")),
      // Each partition's data is its size less its maximum of bad blocks:
      // the QMP layout's partitions.
      With(PartitionRow(MakeRow(0x12A, "QMPV21EnWithBBLimitation")),
           [](SweepRow& r) {
             const u32 maximum[3] = {2, 2, 4};
             r.settings.clear();
             for (u32 n = 1; n <= 16; ++n) {
               const std::string base = "BBL Partition " + std::to_string(n) + " ";
               const bool used = n <= 3;
               r.settings.push_back({base + "Start", used ? QmpParts()[n - 1].start : kUnused});
               r.settings.push_back({base + "End", used ? QmpParts()[n - 1].end : kUnused});
               r.settings.push_back({base + "Maximum Num of BB Allowed", used ? maximum[n - 1] : 0});
             }
           }),
      // 2048 + 64 byte pages, 64 a block: this build's device, the maps
      // narrowed to blocks 0..23; block 0 holds each socket's boot record.
      With(MakeRow(0xFD, "IP8850EMICRONUBI"),
           [](SweepRow& r) {
             r.geo = Geo::THIS_BUILD;
             r.blocks = 24;
             r.image = [](SweepJob& j) {
               std::fill(j.Image().begin(), j.Image().begin() + j.Pages() * j.PageBytes(), 0xFF);
               ubitest::WriteHeader(j.Image(), ubitest::BootRecordJobParts());
             };
             // The data blocks skipped within their partitions; the boot
             // record and the fill blocks are left to the scheme's own tests.
             r.oracle = [](SweepJob& j, int dut) {
               const std::vector<ubitest::Placed> placed =
                   ubitest::Placement(ubitest::BootRecordJobParts(), ubitest::BootRecordJobFills(), j.Bad(dut));
               for (const ubitest::Placed& b : placed) {
                 if (b.fill) continue;
                 ::testing::AssertionResult ok = j.Holds(dut, b.logical, b.phys);
                 if (!ok) return ok;
               }
               return ::testing::AssertionSuccess();
             };
             r.read_windows = {{1, 13}};
             r.sb = SuperBoost::PER_SOCKET;
           }),
  };
  return rows;
}

}  // namespace sweep
