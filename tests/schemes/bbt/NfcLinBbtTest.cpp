// Multi-Partition w NFC an BBT (0xA0) on the rig: the Linux table page on
// 8- and 16-bit buses with its Reed-Solomon code, the table blocks, the job
// map, the socket with too many bad blocks, the refusals, the unmapped
// blocks of a read, and a refusal at each allocation.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/bbt/BBMgr_NFC_GMPF_LinBBT.h"
#include "tests/schemes/bbt/Bbt0Oracle.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/kit/Traces.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_NFC_GMPF_LinBBT) <= LM_Phapi::kPsHeapSize, "pool");

using bbt0test::Bytes;

const u32 kLin = 0xA0;
const char* const kLinFile = "..\\BBMgr_NFC_GMPF_LinBBT.cpp";
// The last partition carries the table pages. It uses 20 of its 24 blocks, so 1000..1019 are
// selected.
const bbt0test::Partitions kParts = {{0, 499, 490}, {500, 999, 480}, {1000, 1023, 20}};

class LinBbtTest : public BbmTest {
 protected:
  // Settings are added or overwritten and not cleared, so a shorter list leaves the entries of an
  // earlier, longer one in place.
  void Use(const bbt0test::Partitions& parts) {
    for (const auto& s : bbt0test::PartitionSettings(parts)) Config().settings[s.first] = s.second;
  }
  bool Logged(const std::string& line) {
    const std::vector<std::string> log = EventLog();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  // Socket 0's page 0 of blk after a power-up with socket 0's bad blocks.
  std::vector<u8> TablePage(const Geometry& g, const std::vector<u32>& bad0, u32 blk = 1000) {
    Use(kParts);
    BadBlockMgr* m = Make(kLin, g);
    const std::vector<u32> bad[4] = {bad0, {}, {}, {}};
    EXPECT_EQ(PowerUpSeries(m, bad), 0);
    Window w(g, blk, 1);
    Delivered got = PageData(m, w, blk, 0);
    EXPECT_EQ(got.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    if (got.data[0] == nullptr) return {};
    return std::vector<u8>(got.data[0], got.data[0] + g.PageBytes());
  }
};

TEST_F(LinBbtTest, TablePageWithItsCode) {
  const std::vector<u8> page = TablePage(Geometry(), {1, 2, 5, 10}, 1019);
  ASSERT_EQ(page.size(), 2112u);
  std::vector<u8> want(2112, 0xFF);
  // Two bits per block, cleared when bad, four blocks to a byte from the low bits up. Blocks 1 and
  // 2 clear bits 2..5 of byte 0, giving C3; block 5 clears bits 2 and 3 of byte 1, giving F3;
  // block 10 clears bits 4 and 5 of byte 2, giving CF.
  want[0] = 0xC3, want[1] = 0xF3, want[2] = 0xCF;
  const std::vector<u8> head = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0x42, 0xEF, 0x0D, 0x76, 0x09, 0xA9, 0x07, 0xC9, 0x26};
  std::copy(head.begin(), head.end(), want.begin() + 512);
  EXPECT_EQ(page, want);
  EXPECT_EQ(kit::TraceCount("\n ECC for Socket# 4: "), 1u);
}

TEST_F(LinBbtTest, BlockZeroBad) { EXPECT_EQ(TablePage(Geometry(), {0})[0], 0xFC); }

TEST_F(LinBbtTest, SixteenBitSignatureSwappedMarksNot) {
  const std::vector<u8> page = TablePage(Geometry::Wide16(), {});
  ASSERT_EQ(page.size(), 2112u);
  // Three pairs are swapped, bytes 512..517. Byte 518 stays FF and the code starts at 519 as on
  // the 8-bit bus; a swap of the fourth pair would have put the FF at 519.
  EXPECT_EQ(Bytes(page, 512, 16), (std::vector<u8>{0x62, 0x42, 0x30, 0x74, 0xFF, 0x01, 0xFF, 0xA2, 0xAC, 0xE0, 0x7F,
                                                   0xCC, 0xCA, 0x6A, 0xEB, 0x4F}));
  EXPECT_TRUE(bbt0test::AllAre(page, 0, 512, 0xFF));
}

// Page 0 of every selected block of the last partition is the table page;
// its other pages, and blocks before 1000, come from the image.
TEST_F(LinBbtTest, TablePagesOnlyInTheLastPartition) {
  Use(kParts);
  BadBlockMgr* m = Make(kLin);
  const std::vector<u32> bad[4] = {{}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Window w(Geometry(), 998, 4);
  EXPECT_EQ(PageData(m, w, 999, 0).mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  // The very pointer into the window is expected, so page 1 is handed on without a copy.
  EXPECT_EQ(PageData(m, w, 1000, 1).data[0], w.At(1000, 1));
  Delivered t = PageData(m, w, 1001, 0);
  EXPECT_EQ(t.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  EXPECT_EQ(t.data[2][512], 0x42);
}

// One used partition: no table, every block outside it out of the job (one
// apply); a block outside reads at its own number.
TEST_F(LinBbtTest, SinglePartitionWritesNoTableAndAppliesOnce) {
  // 50 of the partition's 100 blocks are used, so the job is blocks 100..149, and 150 is already
  // out although it lies inside the partition.
  Use({{100, 199, 50}});
  BadBlockMgr* m = Make(kLin);
  const std::vector<u32> bad[4] = {{}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  size_t applies = 0;
  for (const FlagCall& c : FlagCalls()) applies += c.apply;
  EXPECT_EQ(applies, 1u);
  for (u32 b : {0u, 99u, 150u, 1023u}) EXPECT_FALSE(host().BlockFlagGet(BLOCK_MAP_PROGRAM, b)) << b;
  for (u32 b : {100u, 149u}) EXPECT_TRUE(host().BlockFlagGet(BLOCK_MAP_PROGRAM, b)) << b;
  Window w(Geometry(), 1020, 4);
  EXPECT_EQ(PageData(m, w, 1023, 0).mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
  // A block of the device that is not in the partition is answered with all ones and no error.
  // Only a number past the device, 1024 here, raises.
  const Placed out = Translate(m, 500);
  EXPECT_FALSE(out.error.raised);
  EXPECT_EQ(out.phys[0], 0xFFFFFFFFu);
  EXPECT_TRUE(Translate(m, 1024).error.raised);
}

TEST_F(LinBbtTest, TooManyBadBlocksFailsTheSocketWithoutATable) {
  Use(kParts);
  Geometry g;
  g.bad_max = 3;
  BadBlockMgr* m = Make(kLin, g);
  // Four blocks on socket 1, one more than allowed. Mask 2 is socket 1, which the log counts down
  // to as DUT3.
  Report(m, {{0x2, 1}, {0x2, 2}, {0x2, 3}, {0x2, 4}});
  m->BadBlocksReadNotify();
  EXPECT_TRUE(Logged("Found too many bad blocks: 4, on DUT3, max allowed is 3 \n"));
  const std::vector<FailCall> f = Fails();
  ASSERT_EQ(f.size(), 1u) << "failed once";
  EXPECT_EQ(f[0].mask, 0x02);
  Window w(g, 1000, 1);
  Delivered t = PageData(m, w, 1000, 0);
  // The failed socket gets no data for the table page, while its neighbour still gets one.
  EXPECT_EQ(t.data[1], nullptr);
  EXPECT_NE(t.data[0], nullptr);
}

TEST_F(LinBbtTest, ThirtyTwoBitBusRefusedAtConstruction) {
  Use(kParts);
  Geometry g;
  g.bus_width = 32;
  // The refusal comes out of the constructor, so there is no object to delete, and the pool has to
  // be empty by itself.
  const Raised r = Catch([&] { Construct(kLin, g); });
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "device data width specified niether 16 nor 8!?");
  EXPECT_EQ(PoolLive(), 0);
}

struct RefusalCase {
  const char* name;
  Geometry geo;
  bbt0test::Partitions parts;
  u32 code;
  std::string text;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class LinBbtRefusalTest : public LinBbtTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(LinBbtRefusalTest, RefusesWithNothingSelected) {
  const RefusalCase& c = GetParam();
  Use(c.parts);
  // The rig's block map has to match the device, since one case has more blocks than the usual
  // 1024.
  Config().map_blocks = c.geo.blocks;
  Raised r;
  MakeCaught(kLin, c.geo, &r);
  EXPECT_EQ(r.code, c.code);
  EXPECT_EQ(r.text, c.text);
  EXPECT_EQ(r.file, kLinFile);
  EXPECT_TRUE(FlagCalls().empty());
}

// The order of the checks shows in the texts. 30 blocks from 1000 exceed both the partition and
// the device, and the device text is the one raised; 101 blocks from 0 exceed only the partition.
// The last two cases need a second partition, because a single one writes no table. 2048 blocks at
// four per byte fill 512 bytes, just up to the marker.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinBbtRefusalTest,
    ::testing::Values(
        RefusalCase{"EndBeforeStart", Geometry(), {{0, 99, 50}, {300, 200, 0}}, 553, "Partition Start address exceeds end address."},
        RefusalCase{"LengthAboveSize", Geometry(), {{0, 99, 101}}, 553, "Partition length exceeds partition size."},
        RefusalCase{"Overlap", Geometry(), {{0, 99, 50}, {99, 200, 10}}, 553, "Partition overlap."},
        RefusalCase{"LengthPastDevice", Geometry(), {{0, 99, 50}, {1000, 1023, 30}}, 553, "Partition Length is invalid value."},
        RefusalCase{"SmallPage", Geometry::With(1024, 32, 256, 8, 8, 20), {{0, 99, 50}, {100, 1023, 10}}, 552, "LinBBT table page needs 528 page bytes and at most 2048 blocks"},
        RefusalCase{"TooManyBlocks", Geometry::Large4K(), {{0, 99, 50}, {100, 4095, 10}}, 552, "LinBBT table page needs 528 page bytes and at most 2048 blocks"}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

TEST_F(LinBbtTest, UnusedEntriesBetweenUsedOnesPass) {
  // An entry of all ones with length 0 is passed over, so the order and overlap checks do not see
  // it as a partition starting past the next one.
  Use({{0, 99, 50}, {0xFFFFFFFFu, 0xFFFFFFFFu, 0}, {200, 299, 50}});
  Raised r;
  MakeCaught(kLin, Geometry(), &r);
  EXPECT_FALSE(r.raised) << r.text;
}

TEST_F(LinBbtTest, RefusedAllocations) {
  Use(kParts);
  // At least 12 allocations must have been refused in turn; fewer would mean the walk ended early.
  EXPECT_EQ(RefusedAllocations(kLin, Geometry(), "No Enough memory allocated\n", kLinFile) >= 12, true);
}

}  // namespace
}  // namespace bbmtest
