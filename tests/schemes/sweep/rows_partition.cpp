// The sweep table's rows of the partition-table schemes.
#include <algorithm>

#include "tests/schemes/partition/UbiHeaderImage.h"
#include "tests/schemes/sweep/SweepTable.h"

namespace sweep {

namespace {

// A row whose job (image tables or settings) is not worked out for the
// sweep yet; its scheme's own job tests cover it.
SweepRow Later(SweepRow r) {
  r.pending = "the sweep job of this row is not worked out yet";
  return r;
}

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
// (data logical 1..25), each partition's template page after the header;
// the layout and the fill blocks are left to the schemes' own tests.
SweepRow Ubi(SweepRow r) {
  r.blocks = 64;
  r.image = [](SweepJob& j) {
    std::vector<u8>& img = j.Image();
    const u32 pb = j.PageBytes();
    std::fill(img.begin(), img.begin() + j.Pages() * pb, 0xFF);
    ubitest::WriteHeader(img, {{0, 10, 1, 12, false}, {10, 10, 13, 20, true}, {20, 5, 33, 31, true}});
    for (u32 i = 0; i < 3; ++i) std::fill(&img[(i + 1) * pb], &img[(i + 1) * pb + 2048], (u8)(0x40 + i));
  };
  r.read_windows = {{1, 25}};
  r.sb = SuperBoost::PER_SOCKET;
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

}  // namespace

std::vector<SweepRow> RowsPartition() {
  std::vector<SweepRow> rows = {
      SmpRow(MakeRow(0x42, "SkipPartition")),
      MakeRow(0x6, "Qualcomm"),
      PartitionRow(MakeRow(0x1A, "QualcommMPF")),
      Efs(MakeRow(0x9, "QualcommEFS")),
      // Boot code from block 0, tokens from block 8, the OS image from 40.
      With(MakeRow(0x5D, "PalmMultiPartition",
                   {{"PMP: BootCode Parition MaxBB", 2},
                    {"PMP: Tokens Parition MaxBB", 4},
                    {"PMP: Tokens Parition Physical Block starts", 8},
                    {"PMP: OS Image Parition Physical Block starts", 40}}),
           [](SweepRow& r) { r.read = ReadPath::NONE; }),
      PartitionRow(MakeRow(0x74, "GenericMPF")),
      PartitionRow(MakeRow(0x72, "XLoaderSkip")),
      QmpV21(MakeRow(0x73, "QualcommMPF21")),
      // The boot blocks at the bottom hold the scheme's own copies.
      With(SmpRow(MakeRow(0x78, "SkipPartitionOMAPBoot")),
           [](SweepRow& r) {
             r.sb = SuperBoost::PER_SOCKET;
             r.oracle = nullptr;
             r.read = ReadPath::NONE;
           }),
      PartitionRow(MakeRow(0x69, "Marvell")),
      PartitionRow(MakeRow(0x81, "NFCECCMultiplePartition")),
      Efs(MakeRow(0x38, "Qualcomm6280EFS")),
      // Blocks 0..7 are left to the boot code, the first partition is held
      // whole; the layout is left to the scheme's own tests.
      With(SmpRow(MakeRow(0x95, "SkipPartitionNOOMAPBoot"), {{8, 19, 10}, {20, 39, 18}, {40, 63, 20}}),
           [](SweepRow& r) {
             for (u32 b = 0; b < 20; ++b) r.keep_good.insert(b);
             r.oracle = nullptr;
             r.read = ReadPath::NONE;
           }),
      Efs(MakeRow(0x2B, "QualcommSkipEFS")),
      PartitionRow(MakeRow(0x88, "InfinionMPF"), QmpParts(), "IMP"),
      PartitionRow(MakeRow(0x99, "SkipMPFMLC")),
      // Each partition takes its own style; the layout is left to its own tests.
      With(PartitionRow(MakeRow(0x9C, "MixedStyleMPF")),
           [](SweepRow& r) {
             r.oracle = nullptr;
             r.read = ReadPath::NONE;
           }),
      Later(PartitionRow(MakeRow(0x56, "BH200Broadcom"))),
      PartitionRow(MakeRow(0xBE, "HarmanMPF")),
      SmpRow(MakeRow(0xD7, "SkipPartitionV21")),
      PartitionRow(MakeRow(0xD9, "SkipMPFOMAP")),
      PartitionRow(MakeRow(0xDB, "QMPwithSpecialBBM")),
      NComputing(MakeRow(0xB6, "NCL30004")),
      PartitionRow(MakeRow(0xDD, "HarmanMPFV2")),
      // The boot pages of the first partition are the scheme's own.
      With(PartitionRow(MakeRow(0xED, "SkipMPFBTSS")),
           [](SweepRow& r) {
             r.sb = SuperBoost::PER_SOCKET;
             r.oracle = nullptr;
             r.read = ReadPath::NONE;
             for (u32 n = 1; n <= 16; ++n) r.settings.push_back({"QMP Partition " + std::to_string(n) + " Attribute", 0});
           }),
      PartitionRow(MakeRow(0xE7, "QMPBRCMECC")),
      MbbsRow(MakeRow(0xF3, "MBBSMPF")),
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
      Later(QmpV21(MakeRow(0x117, "QualcommMPF21FlashFXPro4"))),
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
               ubitest::WriteHeader(j.Image(), {{0, 4, 1, 6, false}, {4, 6, 8, 10, true}, {10, 3, 20, 6, true}});
             };
             r.read_windows = {{1, 13}};
             r.sb = SuperBoost::PER_SOCKET;
           }),
  };
  return rows;
}

}  // namespace sweep
