// BBMgr_MPF_DaVinci (0x11C) on the rig: partitions 1 and 2 kept in place
// with their bad blocks left without data, the later partitions skipped,
// the count rules and the socket failures, the debug lines, the image
// signature, the banner, the job map, the mark table, the answers of a
// scheme without tables, refused settings and refused host memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/bbt/BBMgr_MPF_DaVinci.h"
#include "tests/schemes/bbt/Bbt0Oracle.h"
#include "tests/schemes/bbt/NfcRigFixture.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_MPF_DaVinci) <= LM_Phapi::kPsHeapSize, "pool");

using bbt0test::Partitions;

const u32 kDaVinci = 0x11C;
const char* const kFile = "..\\BBMgr_MPF_DaVinci";

// Two in-place partitions below the kernel block, one skip partition from it.
const Partitions kParts = {{0, 23, 24}, {24, 49, 26}, {50, 1023, 900}};

// The partition settings and the event-log look-ups of the table members'
// rig fixture.
class DaVinciTest : public NfcRigTest {
 protected:
  // The sockets that get no data for page `page` of logical block blk, as a
  // mask, with the mode that must go with it.
  u32 NoDataMask(BadBlockMgr* m, u32 blk, u32 page) {
    Window w(Geometry(), blk, 1);
    Delivered got = PageData(m, w, blk, page);
    u32 mask = 0;
    for (u32 s = 0; s < 4; ++s) {
      if (got.data[s] == nullptr)
        mask |= 1u << s;
      else
        EXPECT_EQ(got.data[s], w.At(blk, page)) << "socket " << s << " gets the image's page";
    }
    EXPECT_EQ(got.mode, mask == 0 ? BadBlockMgr::DATA_MODE_SAME_FOR_ALL : BadBlockMgr::DATA_MODE_PER_SOCKET);
    return mask;
  }
};

// ---- maps, page data and failures ----

struct MapCase {
  const char* name;
  Partitions parts;
  u32 kernel;
  std::vector<u32> bad[4];
  std::vector<std::array<u32, 3>> maps;  // {socket, logical, physical}
  std::map<u32, u32> no_data;            // logical block -> sockets without data (others: none)
  std::vector<std::string> lines;        // posted
  std::vector<FailCall> fails;
  int result;
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class DaVinciMapTest : public DaVinciTest, public ::testing::WithParamInterface<MapCase> {};

TEST_P(DaVinciMapTest, MapsAndHandsOutTheData) {
  const MapCase& c = GetParam();
  Use(c.parts, {{"Kernel Block #", c.kernel}});
  BadBlockMgr* m = Make(kDaVinci);
  EXPECT_EQ(PowerUpSeries(m, c.bad), c.result);
  for (const auto& e : c.maps)
    EXPECT_EQ(Translate(m, e[1]).phys[e[0]], e[2]) << "socket " << e[0] << " logical " << e[1];
  for (const auto& e : c.no_data)
    for (u32 page : {0u, 1u, 63u})
      EXPECT_EQ(NoDataMask(m, e.first, page), e.second) << "block " << e.first << " page " << page;
  for (const std::string& l : c.lines) EXPECT_TRUE(Logged(l)) << l;
  // The line comes once per socket and block, on page 0 only.
  size_t ignored = 0;
  for (const auto& e : c.no_data) ignored += (size_t)__builtin_popcount(e.second);
  EXPECT_EQ(LoggedStarting("Device bad block igored "), ignored);
  const std::vector<FailCall> fails = Fails();
  ASSERT_EQ(fails.size(), c.fails.size());
  for (size_t i = 0; i < fails.size(); ++i) {
    EXPECT_EQ(fails[i].op, c.fails[i].op) << i;
    EXPECT_EQ(fails[i].mask, c.fails[i].mask) << i;
    EXPECT_EQ(fails[i].addr, c.fails[i].addr) << i;
    EXPECT_EQ(fails[i].value, c.fails[i].value) << i;
  }
}

std::vector<u32> Run(u32 first, u32 count) {
  std::vector<u32> v;
  for (u32 b = first; b < first + count; ++b) v.push_back(b);
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DaVinciMapTest,
    ::testing::Values(
        // In place: the block keeps its number everywhere; only its socket
        // loses the data, in partition 1 and in partition 2 alike.
        MapCase{"InPlaceBadBlocks", kParts, 50, {{}, {3}, {}, {30}},
                {{0, 3, 3}, {1, 3, 3}, {2, 3, 3}, {3, 3, 3}, {1, 4, 4}, {3, 30, 30}, {3, 31, 31}, {3, 50, 50}},
                {{3, 0x02}, {4, 0}, {30, 0x08}, {31, 0}},
                {"Device bad block igored DUT 3 block#: 3", "Device bad block igored DUT 1 block#: 1e"}, {}, 0},
        // Skip partition: the blocks behind the bad one move one block up,
        // and every socket gets the data.
        MapCase{"SkipPartitionBadBlock", kParts, 50, {{}, {}, {60}, {}},
                {{2, 59, 59}, {2, 60, 61}, {2, 500, 501}, {2, 949, 950}, {0, 60, 60}, {3, 949, 949}},
                {{60, 0}, {61, 0}},
                {"SKT:2, Blocks mapped 60 --> 61"}, {}, 0},
        // A skip partition below the kernel block: its bad block is skipped
        // and the data still go to the good block behind it.
        MapCase{"SkipPartitionBelowKernelBlock", {{0, 23, 24}, {24, 29, 6}, {30, 1023, 900}}, 50,
                {{}, {}, {35}, {}},
                {{2, 34, 34}, {2, 35, 36}, {2, 36, 37}, {1, 35, 35}},
                {{35, 0}, {36, 0}},
                {"SKT:2, Blocks mapped 35 --> 36"}, {}, 0},
        // Above the kernel block a bad block of partition 1 still gets no
        // data.
        MapCase{"InPlaceAboveKernelBlock", kParts, 10, {{20}, {}, {}, {}},
                {{0, 20, 20}, {0, 21, 21}},
                {{20, 0x01}, {9, 0}, {10, 0}},
                {"Device bad block igored DUT 4 block#: 14"}, {}, 0},
        // Partition 1 without a good block on socket 2; the others map on.
        MapCase{"InPlacePartitionAllBad", {{2, 5, 4}, {6, 49, 44}, {50, 1023, 900}}, 50,
                {{}, {}, Run(2, 4), {}},
                {{2, 2, 2}, {2, 5, 5}, {2, 6, 6}, {0, 2, 2}},
                {},
                {"Not enough good blocks in partition 0 on DUT2 \n"}, {{6, 0x04, 0, 1}}, 0},
        // One good block left is enough for an in-place partition.
        MapCase{"InPlacePartitionOneGoodBlock", {{2, 5, 4}, {6, 49, 44}, {50, 1023, 900}}, 50,
                {{}, {}, Run(2, 3), {}},
                {{2, 5, 5}}, {{2, 0x04}, {5, 0}}, {}, {}, 0},
        // A skip partition with one bad block more than its spares.
        MapCase{"SkipPartitionShort", {{0, 23, 24}, {24, 49, 26}, {50, 1023, 970}}, 50,
                {{}, Run(100, 5), {}, {}},
                {{1, 99, 99}, {1, 100, 105}, {0, 100, 100}},
                {},
                {"Not enough blocks in partition 2 on DUT3 \n"}, {{6, 0x02, 0, 1}}, 0},
        // Every socket fails in partition 1: no socket is left.
        MapCase{"NoSocketLeft", {{2, 5, 4}, {6, 49, 44}, {50, 1023, 900}}, 50,
                {Run(2, 4), Run(2, 4), Run(2, 4), Run(2, 4)},
                {},
                {},
                {"Not enough good blocks in partition 0 on DUT4 \n", "Not enough good blocks in partition 0 on DUT1 \n"},
                {{6, 0x01, 0, 1}, {6, 0x02, 0, 1}, {6, 0x04, 0, 1}, {6, 0x08, 0, 1}}, 1}),
    [](const ::testing::TestParamInfo<MapCase>& i) { return std::string(i.param.name); });

// The debug level: 0 posts no "igored" line, 1 the mapped lines of moved
// blocks, 2 also the in-place lines and "--> Not used".
TEST_F(DaVinciTest, DebugLevelChoosesTheLines) {
  for (u32 level : {0u, 1u, 2u}) {
    SCOPED_TRACE("level " + std::to_string(level));
    Use(kParts, {{"Debug Messages in Eventlog", level}});
    BadBlockMgr* m = Make(kDaVinci);
    const std::vector<u32> bad[4] = {{}, {3, 30}, {60}, {}};
    ASSERT_EQ(PowerUpSeries(m, bad), 0);
    NoDataMask(m, 3, 0);
    EXPECT_EQ(Logged("Device bad block igored DUT 3 block#: 3"), level != 0);
    EXPECT_TRUE(Logged("SKT:2, Blocks mapped 60 --> 61"));
    EXPECT_EQ(Logged("BB found & ignored for Skt: 3 P: 0 i:1 LogB:    3 Map2:    3 EndP:   23"), level == 2);
    EXPECT_EQ(Logged("BB found & ignored for Skt: 3 P: 1 i:2 LogB:   30 Map2:   30 EndP:   49"), level == 2);
    EXPECT_EQ(LoggedStarting("BB found & ignored "), level == 2 ? 2u : 0u);
    EXPECT_EQ(Logged("SKT:3, Blocks mapped 3 --> Not used"), level == 2);
    EXPECT_EQ(Logged("SKT:3, Blocks mapped 30 --> Not used"), level == 2);
    // The partition listing, whatever the level.
    EXPECT_TRUE(Logged("Skt P StartB EndB Size BB"));
    EXPECT_TRUE(Logged("  3 0    0   23   24    1"));
    EXPECT_TRUE(Logged("  3 1   24   49   26    1"));
    EXPECT_TRUE(Logged("  2 2   50 1023  900    1"));
    Stop();
  }
}

// ---- the image signature ----

struct SignatureCase {
  const char* name;
  std::array<u8, 5> head;  // page bytes 0 .. 4
  const char* line;        // null: accepted
};

void PrintTo(const SignatureCase& c, std::ostream* os) { *os << c.name; }

class DaVinciSignatureTest : public DaVinciTest, public ::testing::WithParamInterface<SignatureCase> {};

TEST_P(DaVinciSignatureTest, ChecksBlockOnePageZero) {
  const SignatureCase& c = GetParam();
  Use(kParts);
  BadBlockMgr* m = Make(kDaVinci);
  const std::vector<u32> bad[4] = {{}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Window w(Geometry(), 1, 1);
  std::copy(c.head.begin(), c.head.end(), w.At(1, 0));
  // Another page of the block is never checked.
  std::fill(w.At(1, 1), w.At(1, 1) + 5, 0x00);
  EXPECT_FALSE(Catch([&] { PageData(m, w, 1, 1); }).raised);
  for (int request = 0; request < 2; ++request) {
    Raised r = Catch([&] { PageData(m, w, 1, 0); });
    EXPECT_EQ(r.raised, c.line != nullptr) << "request " << request;
    if (c.line == nullptr) continue;
    EXPECT_EQ(r.code, 552u);
    EXPECT_EQ(r.text, "Signature missing in image.");
    EXPECT_EQ(r.file, kFile);
    const std::vector<std::string> log = EventLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), c.line);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DaVinciSignatureTest,
    ::testing::Values(SignatureCase{"LeadingZero", {0x00, 0xED, 0xAC, 0xA1, 0x5A}, nullptr},
                      SignatureCase{"LeadingFF", {0xFF, 0xED, 0xAC, 0xA1, 0x00}, nullptr},
                      SignatureCase{"ThirdByteZero", {0x00, 0xED, 0xAC, 0x00, 0x5A},
                                    "Image does not have proper Signature- ED AC  0 5A!"},
                      SignatureCase{"AllZero", {0x00, 0x00, 0x00, 0x00, 0x00},
                                    "Image does not have proper Signature-  0  0  0  0!"},
                      SignatureCase{"Erased", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                    "Image does not have proper Signature- FF FF FF FF!"},
                      SignatureCase{"OneByteMatches", {0x00, 0xED, 0x11, 0x22, 0x33},
                                    "Image does not have proper Signature- ED 11 22 33!"}),
    [](const ::testing::TestParamInfo<SignatureCase>& i) { return std::string(i.param.name); });

// With "Kernel Block #" at 1 or below block 1 is not checked.
TEST_F(DaVinciSignatureTest, NoCheckFromKernelBlockOne) {
  for (u32 kernel : {0u, 1u}) {
    Use(kParts, {{"Kernel Block #", kernel}});
    BadBlockMgr* m = Make(kDaVinci);
    const std::vector<u32> bad[4] = {{}, {}, {}, {}};
    ASSERT_EQ(PowerUpSeries(m, bad), 0);
    Window w(Geometry(), 1, 1);
    w.Fill(1, 0, 0xFF);
    EXPECT_FALSE(Catch([&] { PageData(m, w, 1, 0); }).raised) << "kernel block " << kernel;
    Stop();
  }
}

// ---- set-up and the answers ----

TEST_F(DaVinciTest, BannerJobMapMarkTableAndAnswers) {
  Use(kParts);
  BadBlockMgr* m = Make(kDaVinci);
  const std::string head = "BBMgr_MPF_DaVinci was built on ", tail = "    Bbt-P?:50 dbg:1";
  size_t banners = 0;
  for (const std::string& l : EventLog()) {
    if (l.compare(0, head.size(), head) != 0) continue;
    ++banners;
    ASSERT_GT(l.size(), head.size() + tail.size());
    EXPECT_EQ(l.substr(l.size() - tail.size()), tail) << l;
    // "Mmm dd yyyy hh:mm:ss", as the compiler writes the build's date and time.
    const std::string when = l.substr(head.size(), l.size() - head.size() - tail.size());
    ASSERT_EQ(when.size(), 20u) << when;
    EXPECT_EQ(std::string() + when[3] + when[6] + when[11] + when[14] + when[17], "   ::") << when;
  }
  EXPECT_EQ(banners, 1u);

  // The data blocks of the three partitions, nothing else.
  for (u32 b = 0; b < 1024; ++b) EXPECT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), b < 950) << b;

  EXPECT_TRUE(m->HasSpecialBBmark());
  const u16* codes = m->GetSpecialBBmark();
  ASSERT_NE(codes, nullptr);
  for (u32 k = 0; k < 64; ++k) EXPECT_EQ(codes[k], k == 0 ? 3 : k == 63 ? 15 : 0) << "code " << k;

  EXPECT_EQ(m->NumBlocksProgGet(), 1024u);
  EXPECT_EQ(m->NumBlocksReadGet(), 1024u);
  EXPECT_EQ(m->GetNumBlocksPreProg(), 0u);
  EXPECT_TRUE(m->BBMDisturbBlankCheck());
  EXPECT_EQ(m->BB_QueryStyle(), 2);
  EXPECT_EQ(m->BB_InitialHandleBBMark(), 1);
  EXPECT_EQ(m->BB_TableGetNumPages(), 0);
  int blk = -1, page = -1;
  EXPECT_EQ(m->BB_TableQueryPage(0, blk, page), 0);
  std::vector<u8> info(1024, 0x5A);
  EXPECT_EQ(m->BB_GetBadBlockInfo(info.data()), 0);
  EXPECT_EQ(info[0], 0x5A) << "info untouched";
  Raised r = Translate(m, 1024).error;
  EXPECT_EQ(r.code, 552u);
  EXPECT_EQ(r.text, "Wrong Block # Passed In");
  EXPECT_EQ(r.file, kFile);
}

// "Kernel Block #" takes the banner's place of "BBT Enabled", which is not
// read at all.
TEST_F(DaVinciTest, KernelBlockInTheBannerAndBbtEnabledIgnored) {
  Use(kParts, {{"Kernel Block #", 7}, {"BBT Enabled", 2}, {"Debug Messages in Eventlog", 3}});
  Make(kDaVinci);
  const std::string tail = "    Bbt-P?:7 dbg:3";
  size_t found = 0;
  for (const std::string& l : EventLog())
    found += l.rfind("BBMgr_MPF_DaVinci was built on ", 0) == 0 && l.size() > tail.size() &&
             l.substr(l.size() - tail.size()) == tail;
  EXPECT_EQ(found, 1u);
}

struct RefusalCase {
  const char* name;
  Partitions parts;
  std::map<std::string, u32> extra;
  const char* text;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class DaVinciRefusalTest : public DaVinciTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(DaVinciRefusalTest, RaisesInItsOwnFile) {
  const RefusalCase& c = GetParam();
  Use(c.parts, c.extra);
  BadBlockMgr* m = Construct(kDaVinci, Geometry());
  Raised r = Catch([&] { m->Initialize(); });
  ASSERT_TRUE(r.raised);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, c.text);
  EXPECT_EQ(r.file, kFile);
  EXPECT_EQ(host().BlockFlagSets(), 0u) << "no job map edit";
  EXPECT_EQ(Delete(m), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DaVinciRefusalTest,
    ::testing::Values(
        RefusalCase{"NoUsedPartition", {}, {}, "No used partition: QMP Partition 1 Start is -1."},
        RefusalCase{"MarkOffset63", kParts, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}},
                    "Invalid setting for \"Bad Block Marker Offset\""},
        RefusalCase{"Overlap", {{0, 23, 24}, {23, 49, 26}}, {}, "Partition overlap."},
        RefusalCase{"EndPastDevice", {{0, 1024, 24}}, {}, "Partition End Address exceeds device size."}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

// No table buffers: the four maps and the mark table are all it takes.
TEST_F(DaVinciTest, EveryRefusedAllocationRaisesAndLeavesNothing) {
  Use(kParts);
  EXPECT_EQ(RefusedAllocations(kDaVinci, Geometry(), "Malloc is not successful.", kFile), 5u);
}

}  // namespace
}  // namespace bbmtest
