// Scheme 0x9D ("MTK NAND FDM 4.5") in the file-transfer layout, on the
// MediaTek fixture: MRFlag as the fixture's MFlag except partition 3 with
// MRFlag 2, Max blocks 300 for the FS partition 4. The partition page marks
// partition 3 "RESB" and carries a four-byte count; partition 3 gets no
// block-map pages; "Version" 2 moves the generated spares to the second
// layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ecc/hamming.h"
#include "frame/LM_Phapi.h"
#include "schemes/mediatek/BBMgr_MTK_FDM45.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/kit/Oracles.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/mediatek/MtkFixture.h"

namespace fdm45test {

using Bytes = std::vector<u8>;
constexpr u32 kFdm45 = 0x9D;
constexpr u32 kMain = 2048;
const char* const kFile = "..\\BBMgr_MTK_FDM45.cpp";

static_assert(sizeof(BBMgr_MTK_FDM45) <= LM_Phapi::kPsHeapSize, "the scheme fits the pool");

// The fixture's settings in this scheme's names, and the two globals.
inline void Settings(const std::function<void(const std::string&, u32)>& set, u32 version = 0,
                     u32 features = 1) {
  const std::vector<mtkfixture::Partition> parts = mtkfixture::Partitions();
  for (u32 n = 1; n <= 16; ++n) {
    const mtkfixture::Partition& p = parts[n - 1];
    set(mtkfixture::Name(n, "Start"), p.start);
    set(mtkfixture::Name(n, "Size"), p.size);
    set(mtkfixture::Name(n, "CodeFlag"), p.code_flag);
    set(mtkfixture::Name(n, "MRFlag"), n == 3 ? 2 : p.m_flag);
    set(mtkfixture::Name(n, "Max blocks"), n == 4 ? 300 : 0);
  }
  set("Version", version);
  set("Feature set", features);
}

inline void Le32(Bytes& b, u32 at, u32 v) {
  for (int i = 0; i < 4; ++i) b[at + i] = (u8)(v >> (8 * i));
}
// The first layout's normal page: four sector codes at spare 44..59, the
// 16-bit sum of spare words 0..30 at 62.
inline void NormalSpare(Bytes& b) {
  for (u32 i = 0; i < 4; ++i) ecc::MtkCode512(b.data() + 512 * i, b.data() + kMain + 44 + 4 * i);
  u32 sum = 0;
  for (u32 k = 0; k < 62; k += 2) sum += b[kMain + k] | b[kMain + k + 1] << 8;
  b[kMain + 62] = (u8)sum;
  b[kMain + 63] = (u8)(sum >> 8);
}

// The boot page: eight records with the low 16 bits of the blocks of
// logical 1..3 at record bytes 50.. (partition 1 has 4 blocks; 4..6 are 0).
inline void BootRecords(Bytes& b, const std::function<u32(u32)>& phys) {
  for (u32 g = 0; g < 8; ++g)
    for (u32 j = 1; j <= 6; ++j) {
      const u32 v = j < 4 ? phys(j) : 0;
      b[64 * g + 50 + 2 * (j - 1)] = (u8)v;
      b[64 * g + 51 + 2 * (j - 1)] = (u8)(v >> 8);
    }
  NormalSpare(b);
}

}  // namespace fdm45test

namespace fdm45test {
namespace {

using bbmtest::BbmTest;
using bbmtest::Geometry;
using bbmtest::Raised;

class Fdm45Rig : public BbmTest {
 protected:
  // Two pages a block keep the image that holds the region table small.
  const Geometry geo = Geometry::With(1024, 2, 2048, 64, 8, 20);
  // The settings, and an image that holds only the region table (block 402).
  void UseSettings(u32 version = 0, u32 features = 1) {
    Settings([&](const std::string& n, u32 v) { Config().settings[n] = v; }, version, features);
    Config().image.clear();
    mtkfixture::PutTable(Config().image, 402ull * geo.pages * geo.PageBytes(),
                         mtkfixture::Identity(300));
  }
};

// Only the scheme's own traces; the family's layout traces stay off.
TEST_F(Fdm45Rig, WritesOnlyItsOwnTraces) {
  UseSettings();
  sim::ClearDebugLines();
  BadBlockMgr* m = Make(kFdm45, geo);
  EXPECT_TRUE(sim::DebugContains("BBMgr_MTK_FDM45: ctor\n"));
  EXPECT_FALSE(sim::DebugContains("m_region_num = "));
  EXPECT_FALSE(sim::DebugContains("nBlk = "));
  const std::vector<u32> none[4] = {{}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, none), 0);
  EXPECT_FALSE(sim::DebugContains("Make Pattern blk"));
  EXPECT_FALSE(sim::DebugContains("m_BadBlksInRegion"));
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_TRUE(sim::DebugContains("BBMgr_MTK_FDM45: dtor\n"));
}

// "Version" 2: the pattern page carries V in its main area only; the
// spare's value field keeps the image's bytes.
TEST_F(Fdm45Rig, VersionTwoKeepsThePatternValueOutOfTheSpare) {
  UseSettings(2);
  BadBlockMgr* m = Make(kFdm45, geo);
  const std::vector<u32> bad[4] = {{}, {120}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  bbmtest::Window w(geo, 400, 1);
  const BbmTest::Delivered d = PageData(m, w, 400, 0);
  ASSERT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  for (int s = 0; s < 4; ++s) {
    const u8 v = s == 1 ? 13 : 12;
    const u8* p = d.data[s];
    EXPECT_EQ(Bytes(p + 64, p + 68), (Bytes{v, 0, 0, 0})) << s;
    EXPECT_EQ(Bytes(p + 320, p + 324), (Bytes{v, 0, 0, 0})) << s;
    const u8* image = w.At(400, 0) + kMain;
    EXPECT_EQ(Bytes(p + kMain, p + kMain + 8), Bytes(image, image + 8)) << s;
  }
}

// Refusals in the settings' order, with nothing left after DeleteObj.
struct RefusalCase {
  const char* name;
  std::function<void(std::map<std::string, u32>&)> edit;
  u32 code;
  const char* text;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class Fdm45Refusal : public Fdm45Rig, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Fdm45Refusal, RefusesBeforeAnyMapEdit) {
  const RefusalCase& c = GetParam();
  UseSettings();
  c.edit(Config().settings);
  Raised r;
  BadBlockMgr* m = MakeCaught(kFdm45, geo, &r);
  ASSERT_TRUE(r.raised);
  EXPECT_EQ(r.code, c.code);
  EXPECT_EQ(r.file, kFile);
  EXPECT_EQ(r.text, c.text);
  EXPECT_EQ(host().BlockFlagSets(), 0u);
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Fdm45Refusal,
    ::testing::Values(
        RefusalCase{"NoMRFlag", [](auto& s) { s.erase(mtkfixture::Name(2, "MRFlag")); }, 553,
                    "Missing parameter: MTK Partition 2 MRFlag"},
        RefusalCase{"NoMaxBlocks", [](auto& s) { s.erase(mtkfixture::Name(16, "Max blocks")); },
                    553, "Missing parameter: MTK Partition 16 Max blocks"},
        RefusalCase{"NoVersion", [](auto& s) { s.erase("Version"); }, 553,
                    "Missing parameter: Version"},
        RefusalCase{"NoFeatureSet", [](auto& s) { s.erase("Feature set"); }, 553,
                    "Missing parameter: Feature set"},
        RefusalCase{"FsCountOverCapacity",
                    [](auto& s) { s[mtkfixture::Name(4, "Max blocks")] = 489; }, 553,
                    "MTK Partition 4 Max blocks exceeds the FS area capacity"},
        RefusalCase{"FotaWithoutPartitionTwoAsCode",
                    [](auto& s) {
                      s["Feature set"] = 2;
                      s[mtkfixture::Name(2, "CodeFlag")] = 0;
                    },
                    553, "FOTA layout needs partitions 1 and 2 as code partitions"}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace fdm45test

namespace enginetest {
namespace {

using fdm45test::Bytes;
using fdm45test::kMain;

class Fdm45Job : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", fdm45test::kFdm45);
    fdm45test::Settings([&](const std::string& n, u32 v) { Set(n, v); });
  }
  u32 Phys(int s, u32 l) { return mtkfixture::FixturePhys(s, l); }
};

// The fixture's sockets and placement; the partition page with the MRFlag
// marks and the four-byte count, block-map pages for partition 2 only.
TEST_F(Fdm45Job, PartitionPageFollowsMRFlagAndPartitionThreeHasNoBlockMap) {
  MakeImage(36);
  std::vector<u8>& img = cfg.host.image;
  const u64 block = (u64)Pages() * PageBytes();
  img.resize(402 * block, 0xFF);
  mtkfixture::PutTable(img, 402 * block, mtkfixture::Identity(300));
  const std::vector<mtkfixture::SocketLayout> layouts = mtkfixture::FixtureLayouts();
  for (int s = 0; s < 4; ++s)
    for (u32 b : layouts[s].bad) MarkFully(s, b);
  // The scheme adds the partition starts 0, 8, 16 and the pattern blocks.
  SelectMaps({1, 9, 17}, {0, 1, 2, 3});
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  EraseProgramVerify(1004);
  EXPECT_TRUE(FailReports().empty());

  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE("socket " + std::to_string(s));
    Bytes table = ImagePage(8, 63);
    fdm45test::Le32(table, 8, Phys(s, 8));
    for (u32 i = 0; i < 4; ++i) table[12 + i] = (u8)"ENFB"[i];
    fdm45test::Le32(table, 24, Phys(s, 16));
    for (u32 i = 0; i < 4; ++i) table[28 + i] = (u8)"RESB"[i];
    for (u32 j = 3; j <= 10; ++j) fdm45test::Le32(table, 16 * j - 8, 0);
    fdm45test::Le32(table, 160, 2);
    fdm45test::NormalSpare(table);
    EXPECT_EQ(DevicePage(s, Phys(s, 8), 63), table);

    Bytes map = ImagePage(8, 0);
    for (u32 k = 0; k < 8; ++k) fdm45test::Le32(map, 4 * k, Phys(s, 9 + k));
    fdm45test::NormalSpare(map);
    EXPECT_EQ(DevicePage(s, Phys(s, 8), 0), map);
    EXPECT_EQ(DevicePage(s, Phys(s, 16), 0), ImagePage(16, 0));
    EXPECT_EQ(DevicePage(s, Phys(s, 17), 0), ImagePage(17, 0));

    Bytes boot = ImagePage(0, 0);
    fdm45test::BootRecords(boot, [&](u32 l) { return Phys(s, l); });
    EXPECT_EQ(DevicePage(s, 0, 0), boot);
  }
  const std::vector<u8> t0 = DevicePage(0, 8, 63);
  EXPECT_EQ(Bytes(t0.begin() + 24, t0.begin() + 32), (Bytes{16, 0, 0, 0, 'R', 'E', 'S', 'B'}));
  const std::vector<u8> t2 = DevicePage(2, 9, 63);
  EXPECT_EQ(Bytes(t2.begin() + 24, t2.begin() + 28), (Bytes{18, 0, 0, 0}));
  EXPECT_EQ(Bytes(t0.begin() + 160, t0.begin() + 164), (Bytes{2, 0, 0, 0}));
}

}  // namespace
}  // namespace enginetest

namespace fdm45test {

// The FOTA partitions: 1 and 2 skip-mapped, 3 with a 40-block span, 4 after
// it, the FS partition 5 at 100 with 300 logical blocks.
struct Fota {
  u32 start, size, code, mr, max;
};
inline std::vector<Fota> FotaParts() {
  std::vector<Fota> p = {{0, 4, 1, 0, 0},   {4, 4, 1, 0, 0},   {8, 20, 1, 1, 40},
                         {30, 10, 1, 2, 0}, {100, 512, 0, 0, 300}};
  while (p.size() < 16) p.push_back({0xFFFFFFFFu, 0, 0, 0, 0});
  return p;
}
inline void FotaSettings(const std::vector<Fota>& parts,
                         const std::function<void(const std::string&, u32)>& set) {
  for (u32 n = 1; n <= 16; ++n) {
    const Fota& p = parts[n - 1];
    set(mtkfixture::Name(n, "Start"), p.start);
    set(mtkfixture::Name(n, "Size"), p.size);
    set(mtkfixture::Name(n, "CodeFlag"), p.code);
    set(mtkfixture::Name(n, "MRFlag"), p.mr);
    set(mtkfixture::Name(n, "Max blocks"), p.max);
  }
  set("Version", 0);
  set("Feature set", 0);
}

}  // namespace fdm45test

namespace fdm45test {
namespace {

class FotaRig : public Fdm45Rig {
 protected:
  void UseFota(const std::vector<Fota>& parts) {
    FotaSettings(parts, [&](const std::string& n, u32 v) { Config().settings[n] = v; });
    Config().image.clear();
    mtkfixture::PutTable(Config().image, 402ull * geo.pages * geo.PageBytes(),
                         mtkfixture::Identity(300));
  }
};

// Spans that do not hold their partition, or partitions that overlap, are
// refused before any map edit.
TEST_F(FotaRig, RefusesSpansBelowTheSizeAndOverlappingPartitions) {
  struct Case {
    int part;  // 1-based
    u32 start, max;
    const char* text;
  };
  for (const Case& c : {Case{3, 8, 19, "Parameter out of range: MTK Partition 3 Max blocks"},
                        Case{4, 27, 0, "MTK Partition 4 overlaps the partition before it"}}) {
    SCOPED_TRACE(c.text);
    Stop();
    std::vector<Fota> parts = FotaParts();
    parts[c.part - 1].start = c.start;
    if (c.max != 0) parts[c.part - 1].max = c.max;
    UseFota(parts);
    Raised r;
    BadBlockMgr* m = MakeCaught(kFdm45, geo, &r);
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(host().BlockFlagSets(), 0u);
    EXPECT_EQ(Delete(m), 0u);
    EXPECT_EQ(PoolLive(), 0);
  }
}

// With a 22-block span for partition 3, three bad blocks inside it push its
// last block onto partition 4's base: that socket fails; two are served.
TEST_F(FotaRig, APartitionRunningIntoTheNextBaseFailsItsSocket) {
  std::vector<Fota> parts = FotaParts();
  parts[2].max = 22;
  UseFota(parts);
  BadBlockMgr* m = Make(kFdm45, geo);
  const std::vector<u32> bad[4] = {{}, {10, 11, 12}, {10, 11}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  const std::vector<std::string> log = EventLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Partition 3 exceeds its Max blocks on DUT3 \n"), 1);
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].mask, 0x2);
  const Placed p = Translate(m, 30);
  EXPECT_EQ(p.phys[0], 30u);
  EXPECT_EQ(p.phys[2], 30u);
  EXPECT_EQ(Translate(m, 27).phys[2], 29u);
}

// A span that ends right below the FS area: a bad block inside it pushes
// partition 4's last block onto the FS start, and only that socket fails.
TEST_F(FotaRig, APartitionPushedIntoTheFsAreaFailsItsSocket) {
  std::vector<Fota> parts = FotaParts();
  parts[2].max = 82;  // partition 4 at 90..99 on a clean socket
  UseFota(parts);
  BadBlockMgr* m = Make(kFdm45, geo);
  const std::vector<u32> bad[4] = {{}, {}, {95}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  const std::vector<std::string> log = EventLog();
  EXPECT_EQ(std::count(log.begin(), log.end(), "Code partitions reach the FS area on DUT2 \n"), 1);
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].mask, 0x4);
  EXPECT_EQ(Translate(m, 39).phys[0], 99u);
}

}  // namespace
}  // namespace fdm45test

namespace enginetest {
namespace {

using fdm45test::Fota;

class FotaJob : public JobTest {
 protected:
  void SetUp() override {
    JobTest::SetUp();
    Set("Bad block handling type", fdm45test::kFdm45);
    fdm45test::FotaSettings(fdm45test::FotaParts(),
                            [&](const std::string& n, u32 v) { Set(n, v); });
    for (sim::SocketConfig& sc : cfg.sockets) sc.factory_bad.clear();
  }
  // The placement of the table, per socket: the test's own oracle.
  u32 Phys(int s, u32 l) {
    static const std::vector<u32> bad[4] = {{}, {3}, {5, 17}, {1, 52}};
    if (l < 8) return kit::KthGood(bad[s], l);
    if (l < 28) return kit::KthGood(bad[s], l - 8, kit::KthGood(bad[s], 7) + 1);
    if (l >= 30 && l < 40) return kit::KthGood(bad[s], l - 30, Phys(s, 8) + 40);
    return 0xFFFFFFFFu;
  }
  Bytes Want(int s, u32 l, u32 p) {
    Bytes b = ImagePage(l, p);
    if (l == 0 && p == 0) {
      fdm45test::BootRecords(b, [&](u32 x) { return Phys(s, x); });
    } else if (l == 4 && p == 0) {
      const char h[] = "MTK_FOTA_SUPER_BLOCK_HEADER_V01";
      std::copy(h, h + 31, b.begin());
    } else if (l == 4 && p == 1) {
      fdm45test::Le32(b, 4, 2);
      const u32 e[6] = {Phys(s, 8),  Phys(s, 27), Phys(s, 8) + 39,
                        Phys(s, 30), Phys(s, 39), Phys(s, 39)};
      for (u32 i = 0; i < 6; ++i) fdm45test::Le32(b, 8 + 4 * i, e[i]);
      std::fill(b.begin() + 32, b.begin() + 128, 0);
      std::fill(b.begin() + 128, b.begin() + 144, 0xFF);
      std::fill(b.begin() + 144, b.begin() + 268, 0);
      u32 sum = 0;
      for (u32 w = 0; w < 67; ++w)
        sum += b[4 * w] | b[4 * w + 1] << 8 | b[4 * w + 2] << 16 | (u32)b[4 * w + 3] << 24;
      fdm45test::Le32(b, 268, sum);
      fdm45test::NormalSpare(b);
    } else if (l == 4 && p == 2) {
      fdm45test::Le32(b, 8, Phys(s, 8));
      std::copy(std::begin("ENFB"), std::begin("ENFB") + 4, b.begin() + 12);
      fdm45test::Le32(b, 24, Phys(s, 30));
      std::copy(std::begin("RESB"), std::begin("RESB") + 4, b.begin() + 28);
      for (u32 e = 3; e <= 10; ++e) fdm45test::Le32(b, 16 * e - 8, 0);
      fdm45test::Le32(b, 160, 2);
      fdm45test::NormalSpare(b);
    } else if (l == 8 && p == 0) {
      for (u32 n = 0; n < 20; ++n) fdm45test::Le32(b, 4 * n, Phys(s, 9 + n));
      fdm45test::NormalSpare(b);
    }
    return b;
  }
};

// The FOTA placement on four sockets, the gaps out of the job, the three
// FOTA pages and the block-map page, verify and read-back.
TEST_F(FotaJob, PlacesFixedSpansAndWritesTheFotaPages) {
  const std::vector<u32> bad[4] = {{}, {3}, {5, 17}, {1, 52}};
  for (int d = 0; d < 4; ++d)
    for (u32 b : bad[d]) MarkFully(d, b);
  MakeImage(42);
  std::vector<u8>& img = cfg.host.image;
  const u64 block = (u64)Pages() * PageBytes();
  img.resize(402 * block, 0xFF);
  mtkfixture::PutTable(img, 402 * block, mtkfixture::Identity(300));
  const std::set<u32> program = {1, 2, 5, 7, 9, 27, 28, 29, 31, 39, 40, 99, 402, 1023};
  // Fresh devices are erased: a short erase map keeps the job small.
  SelectMaps(program, {0, 1, 2, 3});
  PoweredJob();
  EXPECT_TRUE(FailReports().empty());
  for (u32 b : {28u, 29u, 40u, 99u, 402u, 1023u})
    EXPECT_FALSE(host().BlockSelected(BLOCK_MAP_PROGRAM, b)) << b;
  for (u32 b : {0u, 4u, 8u, 27u, 30u, 39u, 400u, 401u})
    EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_PROGRAM, b)) << b;
  EraseProgramVerify(1004);
  EXPECT_TRUE(FailReports().empty());

  const u32 fota[4] = {4, 5, 4, 5};
  for (int s = 0; s < 4; ++s) {
    SCOPED_TRACE("socket " + std::to_string(s));
    EXPECT_EQ(Phys(s, 4), fota[s]);
    for (u32 l : {1u, 4u, 8u, 27u, 30u, 31u, 39u})
      for (u32 p : {0u, 1u, 2u, 63u})
        EXPECT_EQ(DevicePage(s, Phys(s, l), p), Want(s, l, p)) << l << "/" << p;
    for (u32 first : {0u, 26u, 38u})
      EXPECT_TRUE(ReadsBack(s, first, 5, [&](u32 l, u32 p) {
        return host().BlockSelected(BLOCK_MAP_PROGRAM, l) ? Want(s, l, p)
                                                          : Bytes(PageBytes(), 0xFF);
      })) << "from " << first;
  }
  // The figures of the layout: socket 0 and socket 3's space pages, socket
  // 2's block-map page with the gap block 28 unmapped.
  const Bytes s0 = DevicePage(0, 4, 1), s3 = DevicePage(3, 5, 1), map2 = DevicePage(2, 9, 0);
  auto words = [](const Bytes& b, u32 at, u32 n) {
    std::vector<u32> v;
    for (u32 i = 0; i < n; ++i)
      v.push_back(b[at + 4 * i] | b[at + 4 * i + 1] << 8 | b[at + 4 * i + 2] << 16 |
                  (u32)b[at + 4 * i + 3] << 24);
    return v;
  };
  EXPECT_EQ(words(s0, 8, 6), (std::vector<u32>{8, 27, 47, 48, 57, 57}));
  EXPECT_EQ(words(s3, 8, 6), (std::vector<u32>{9, 28, 48, 49, 59, 59}));
  EXPECT_EQ(words(s0, 268, 1)[0], words(ImagePage(4, 1), 0, 1)[0] + 242);
  EXPECT_EQ(words(s3, 268, 1)[0], words(ImagePage(4, 1), 0, 1)[0] + 250);
  std::vector<u32> m2 = {10, 11, 12, 13, 14, 15, 16};
  for (u32 b = 18; b <= 29; ++b) m2.push_back(b);
  m2.push_back(0xFFFFFFFFu);
  EXPECT_EQ(words(map2, 0, 20), m2);
  // The header page keeps the image's spare.
  const Bytes h = DevicePage(1, 5, 0), hi = ImagePage(4, 0);
  EXPECT_EQ(Bytes(h.begin() + 31, h.end()), Bytes(hi.begin() + 31, hi.end()));
}

}  // namespace
}  // namespace enginetest
