// The two-partition skip (0xCB) on the rig: the partition length and its
// bound, the program map Initialize writes, the per-socket maps built after
// each scan, the partition refusals and the host's answer to them, what a
// read or a program of a block outside the layout gets, the two assertions,
// the 16-bit warning, and what is left after DeleteObj.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "frame/LM_Phapi.h"
#include "schemes/skip/BBMgr_PhoenixSkipType.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_PhoenixSkipType) <= LM_Phapi::kPsHeapSize, "pool");

const u32 kPhoenix = 0xCB;
const char* const kLength = "Phoenix FileSystem Partition Length";
const char* const kFile = "..\\BBMgr_PhoenixSkipType";
const char* const kOutOfRange = "Parameter out of range: Phoenix FileSystem Partition Length";
const char* const kWarning16 =
    "Warning: Mixed style for 16bit device has not been implemented yet. Only support remapping "
    "function under 16bit mode.\n";
constexpr u32 kNone = 0xFFFFFFFFu;
constexpr int kRead = AlgorithmTypes::READ;

BBMgr_PhoenixSkipType* Phoenix(BadBlockMgr* m) { return static_cast<BBMgr_PhoenixSkipType*>(m); }

std::vector<u32> Range(u32 first, u32 last) {
  std::vector<u32> v;
  for (u32 b = first; b <= last; ++b) v.push_back(b);
  return v;
}

// The four physical blocks of a translation (BbmTest::Placed).
template <class Placed>
std::vector<u32> Phys(const Placed& p) {
  return std::vector<u32>(p.phys, p.phys + 4);
}

bool SameFails(const std::vector<FailCall>& got, const std::vector<FailCall>& want) {
  if (got.size() != want.size()) return false;
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i].op != want[i].op || got[i].mask != want[i].mask || got[i].addr != want[i].addr ||
        got[i].value != want[i].value)
      return false;
  return true;
}

// "*******StdNand was built at HH:MM:SS*******************\n"
bool BuildTimeLine(const std::string& l) {
  const std::string head = "*******StdNand was built at ", tail = "*******************\n";
  if (l.size() != head.size() + 8 + tail.size() || l.compare(0, head.size(), head) != 0 ||
      l.compare(head.size() + 8, tail.size(), tail) != 0)
    return false;
  for (size_t i = 0; i < 8; ++i) {
    const char c = l[head.size() + i];
    if (i % 3 == 2 ? c != ':' : (c < '0' || c > '9')) return false;
  }
  return true;
}

// ---- life ----

// Construction and Initialize trace in that order; DeleteObj runs the
// destructor chain and gives back the four maps of 4 bytes per block.
TEST_F(BbmTest, PhoenixTracesItsLifeAndFreesItsMaps) {
  sim::ClearDebugLines();
  BadBlockMgr* m = Make(kPhoenix);
  const std::vector<std::string> lines = sim::DebugLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "BBMgr_PhoenixSkipType: construct\n");
  bool built = false;
  for (const std::string& l : lines) built = built || BuildTimeLine(l);
  EXPECT_TRUE(built);
  EXPECT_EQ(host().LiveBlocks(), 4u);
  EXPECT_EQ(host().LiveBytes(), 4u * 4u * kBlocks);

  std::vector<u32> bad[4] = {{2, 9, 10}, {}, {300}, {1023}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  sim::ClearDebugLines();
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
  EXPECT_EQ(sim::DebugLines(), (std::vector<std::string>{"BBMgr_PhoenixSkipType: dtor\n",
                                                         "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"}));
  host().EndJob();
  EXPECT_TRUE(host().Leaks().empty());
}

struct RefusedCase {
  const char* name;
  std::optional<u32> length;
  u32 refuse_alloc;  // the n-th MemAlloc of Initialize fails (0: none)
  const char* text;
  size_t maps_taken;  // host blocks live just after the refusal
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class PhoenixRefusedInitialize : public BbmTest, public ::testing::WithParamInterface<RefusedCase> {};

// A refused length takes nothing; a refused map leaves the ones before it,
// and DeleteObj frees them.
TEST_P(PhoenixRefusedInitialize, LeavesNothingAfterDeleteObj) {
  const RefusedCase& c = GetParam();
  if (c.length) Config().settings[kLength] = *c.length;
  BadBlockMgr* m = Construct(kPhoenix, Geometry::ThisBuild());
  if (c.refuse_alloc) host().SetAllocFailure(host().AllocCalls() + c.refuse_alloc, false);
  Raised r = Catch([&] { m->Initialize(); });
  ASSERT_TRUE(r.raised);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.file, kFile);
  EXPECT_EQ(r.text, c.text);
  EXPECT_EQ(host().LiveBlocks(), c.maps_taken);
  EXPECT_EQ(Delete(m), 0u) << "host memory left after DeleteObj";
  EXPECT_EQ(PoolLive(), 0);
  host().EndJob();
  EXPECT_TRUE(host().Leaks().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, PhoenixRefusedInitialize,
    ::testing::Values(RefusedCase{"LengthPastTheDevice", 1017u, 0, kOutOfRange, 0},
                      RefusedCase{"FirstMapRefused", std::nullopt, 1, "Allocation of block map Failed.", 0},
                      RefusedCase{"ThirdMapRefused", 10u, 3, "Allocation of block map Failed.", 2},
                      RefusedCase{"LastMapRefused", std::nullopt, 4, "Allocation of block map Failed.", 3}),
    [](const ::testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.name); });

// ---- the partition length and the program map ----

struct LengthCase {
  const char* name;
  Geometry g;
  std::optional<u32> length;
  u32 want_length;    // partition 1's logical blocks
  u32 want_max_bad;   // bad blocks partition 1 may hold
  bool refused;       // 553 "Parameter out of range: ..."
};

void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }

class PhoenixLengthTest : public BbmTest, public ::testing::WithParamInterface<LengthCase> {};

// Logical blocks 0..L + 3 are selected and L + 4 to the end of the device
// left out, over what the host had chosen, in one series closed by one
// apply; blocks past the device and the erase map are not touched. A
// refused length edits no map.
TEST_P(PhoenixLengthTest, SetsThePartitionsAndTheProgramMap) {
  const LengthCase& c = GetParam();
  if (c.length) Config().settings[kLength] = *c.length;
  if (c.g.blocks > kBlocks) Config().map_blocks = c.g.blocks;
  BadBlockMgr* m = Construct(kPhoenix, c.g);
  for (u32 b = 0; b < host().MapBlocks(); ++b) {
    host().BlockSelect(BLOCK_MAP_PROGRAM, b, b % 2 == 0);
    host().BlockSelect(BLOCK_MAP_ERASE, b, b % 3 != 0);
  }
  Raised r = Catch([&] { m->Initialize(); });

  if (c.refused) {
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.file, kFile);
    EXPECT_EQ(r.text, kOutOfRange);
    EXPECT_EQ(host().BlockFlagSets(), 0u);
    EXPECT_TRUE(host().Applies().empty());
    for (u32 b = 0; b < host().MapBlocks(); ++b)
      ASSERT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), b % 2 == 0) << "block " << b;
    return;
  }
  ASSERT_FALSE(r.raised) << r.code << " " << r.text;
  BBMgr_PhoenixSkipType* ph = Phoenix(m);
  EXPECT_EQ(ph->m_part_start[0], 0u);
  EXPECT_EQ(ph->m_part_end[0], 7u);
  EXPECT_EQ(ph->m_part_length[0], 4u);
  EXPECT_EQ(ph->m_part_max_bad[0], 4u);
  EXPECT_EQ(ph->m_part_start[1], 8u);
  EXPECT_EQ(ph->m_part_end[1], c.g.blocks - 1);
  EXPECT_EQ(ph->m_part_length[1], c.want_length);
  EXPECT_EQ(ph->m_part_max_bad[1], c.want_max_bad);

  EXPECT_EQ(host().Applies(), std::vector<u32>{c.g.blocks});
  for (u32 b = 0; b < c.g.blocks; ++b)
    ASSERT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), b < c.want_length + 4) << "block " << b;
  for (u32 b = c.g.blocks; b < host().MapBlocks(); ++b)
    ASSERT_EQ(host().BlockSelected(BLOCK_MAP_PROGRAM, b), b % 2 == 0) << "block " << b << " past the device";
  for (u32 b = 0; b < host().MapBlocks(); ++b)
    ASSERT_EQ(host().BlockSelected(BLOCK_MAP_ERASE, b), b % 3 != 0) << "erase map block " << b;
  // The block counts are the image on the device, whatever the length.
  EXPECT_EQ(m->NumBlocksProgGet(), c.g.blocks);
  EXPECT_EQ(m->NumBlocksReadGet(), c.g.blocks);
}

const Geometry kThis = Geometry::ThisBuild();
const Geometry kSmall = Geometry::Small();        // 64 blocks, at most 4 bad
const Geometry kLarge2K = Geometry::Large2K();    // 2048 blocks, at most 40 bad

INSTANTIATE_TEST_SUITE_P(
    Lengths, PhoenixLengthTest,
    ::testing::Values(
        // 1024 - 20 - 8: 20 spare blocks, so partition 1 keeps the maximum.
        LengthCase{"Default", kThis, std::nullopt, 996, 20, false},
        LengthCase{"Ten", kThis, 10u, 10, 20, false},
        LengthCase{"Zero", kThis, 0u, 0, 20, false},
        LengthCase{"NineteenSpare", kThis, 997u, 997, 19, false},
        LengthCase{"SixteenSpare", kThis, 1000u, 1000, 16, false},
        LengthCase{"NoSpare", kThis, 1016u, 1016, 0, false},
        LengthCase{"OnePastTheDevice", kThis, 1017u, 0, 0, true},
        LengthCase{"AllOnes", kThis, 0xFFFFFFFFu, 0, 0, true},
        // 64 - 4 - 8 = 52, 4 spare: below 20, so partition 1 may hold 4.
        LengthCase{"SmallDefault", kSmall, std::nullopt, 52, 4, false},
        LengthCase{"SmallLongest", kSmall, 56u, 56, 0, false},
        LengthCase{"SmallOnePast", kSmall, 57u, 0, 0, true},
        // 30 spare blocks is not below 20: the device's maximum of 40 stays.
        LengthCase{"Large2KThirtySpare", kLarge2K, 2010u, 2010, 40, false},
        // A device too small for the default (its allowed bad blocks and
        // partition 0 exceed it) refuses it rather than wrap.
        LengthCase{"DeviceTooSmallForTheDefault", Geometry::With(16, 8, 2048, 64, 8, 10), std::nullopt,
                   0, 0, true}),
    [](const ::testing::TestParamInfo<LengthCase>& i) { return std::string(i.param.name); });

// ---- the maps ----

// Each socket skips its own bad blocks inside each partition. Socket 0:
// {2, 9, 10}; socket 1: {7, 8} across the partition border; socket 2: the
// last four blocks of partition 0; socket 3: the last four of the device,
// whose logical blocks past the good blocks get entries past the device.
TEST_F(BbmTest, PhoenixMapsEachPartitionOnItsOwn) {
  BadBlockMgr* m = Make(kPhoenix);
  std::vector<u32> bad[4] = {{2, 9, 10}, {7, 8}, {4, 5, 6, 7}, {1020, 1021, 1022, 1023}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_TRUE(Fails().empty());
  const std::map<u32, std::vector<u32>> want = {
      {0, {0, 0, 0, 0}},           {1, {1, 1, 1, 1}},
      {2, {3, 2, 2, 2}},           {3, {4, 3, 3, 3}},
      {4, {8, 9, 8, 8}},           {5, {11, 10, 9, 9}},
      {6, {12, 11, 10, 10}},       {999, {1005, 1004, 1003, 1003}},
      {1015, {1021, 1020, 1019, 1019}}, {1016, {1022, 1021, 1020, 1024}},
      {1023, {1029, 1028, 1027, 1031}}, {1024, {kNone, kNone, kNone, kNone}},
      {0xFFFFFFFFu, {kNone, kNone, kNone, kNone}}};
  auto check = [&](const char* when) {
    for (const auto& w : want) {
      Placed p = Translate(m, w.first);
      EXPECT_FALSE(p.error.raised) << when << ": logical " << w.first;
      EXPECT_EQ(Phys(p), w.second) << when << ": logical " << w.first;
    }
  };
  check("after the scan");
  BBMgr_PhoenixSkipType* ph = Phoenix(m);
  EXPECT_EQ(ph->m_part_bad_count[0][0], 1u);
  EXPECT_EQ(ph->m_part_bad_count[0][1], 2u);
  EXPECT_EQ(ph->m_part_bad_count[1][0], 1u);
  EXPECT_EQ(ph->m_part_bad_count[1][1], 1u);
  EXPECT_EQ(ph->m_part_bad_count[2][0], 4u);
  EXPECT_EQ(ph->m_part_bad_count[3][1], 4u);

  // The list slots past the listed entries hold blocks a walk reading them
  // would skip; rebuilding the maps must not see them.
  const u32 cap = kBadMax + 1;
  for (int s = 0; s < 4; ++s)
    for (u32 i = m->m_num_listed[s]; i < cap; ++i) m->m_bad_list_p[s][i].blk = 11 + i;
  ASSERT_EQ(m->BadBlocksReadNotify(), 0);
  check("rebuilt with stale list slots");
}

// The maps follow the latest scan: a socket refused at one power-up is
// mapped afresh, and its partition counts cleared, at the next.
TEST_F(BbmTest, PhoenixRebuildsItsMapsAtEveryPowerUp) {
  BadBlockMgr* m = Make(kPhoenix);
  std::vector<u32> first[4] = {{2, 9, 10}, {1, 2, 3, 4, 5}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, first), 0);
  EXPECT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Phys(Translate(m, 2)), (std::vector<u32>{3, 7, 2, 2}));
  std::vector<u32> second[4] = {{}, {}, {9}, {}};
  ASSERT_EQ(PowerUpSeries(m, second), 0);
  EXPECT_EQ(Fails().size(), 1u) << "no refusal at the second power-up";
  EXPECT_EQ(Phoenix(m)->m_part_bad_count[1][0], 0u);
  EXPECT_EQ(Phys(Translate(m, 2)), (std::vector<u32>{2, 2, 2, 2}));
  EXPECT_EQ(Phys(Translate(m, 5)), (std::vector<u32>{9, 9, 10, 9}));
}

// ---- refusals ----

struct RefusalCase {
  const char* name;
  std::optional<u32> length;
  std::vector<u32> bad;  // socket 2's bad blocks
  int partition;         // the partition that refuses it, -1 none
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class PhoenixRefusalTest : public BbmTest, public ::testing::WithParamInterface<RefusalCase> {};

// A partition holding more bad blocks than it may posts its line with the
// socket's shown number (socket 2 shows 2) and fails the socket at address 0
// with value 1; the other sockets still answer, so the result stays 0.
TEST_P(PhoenixRefusalTest, RefusesASocketWhosePartitionHasTooManyBadBlocks) {
  const RefusalCase& c = GetParam();
  if (c.length) Config().settings[kLength] = *c.length;
  BadBlockMgr* m = Make(kPhoenix);
  std::vector<u32> bad[4] = {{}, {}, c.bad, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  std::vector<std::string> lines;
  for (const std::string& l : EventLog())
    if (l.rfind("Not enough", 0) == 0) lines.push_back(l);
  if (c.partition < 0) {
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(Fails().empty());
    return;
  }
  EXPECT_EQ(lines, std::vector<std::string>{"Not enough blocks in partition " +
                                            std::to_string(c.partition) + " on skt 2 \n"});
  EXPECT_TRUE(SameFails(Fails(), {{kRead, 0x4, 0, 1}}));
}

INSTANTIATE_TEST_SUITE_P(
    Partitions, PhoenixRefusalTest,
    ::testing::Values(
        RefusalCase{"FourInPartition0", std::nullopt, {1, 2, 3, 4}, -1},
        RefusalCase{"FiveInPartition0", std::nullopt, {1, 2, 3, 4, 5}, 0},
        RefusalCase{"DefaultTakesTwenty", std::nullopt, Range(8, 27), -1},
        RefusalCase{"SixteenSpareTakesSixteen", 1000u, Range(100, 115), -1},
        RefusalCase{"SixteenSpareRefusesSeventeen", 1000u, Range(100, 116), 1},
        RefusalCase{"SeventeenUpToTheLastBlock", 1000u, Range(1007, 1023), 1},
        RefusalCase{"NoSpareRefusesOne", 1016u, {1023}, 1},
        RefusalCase{"NoSpareStillTakesPartition0", 1016u, {3, 5}, -1}),
    [](const ::testing::TestParamInfo<RefusalCase>& i) { return std::string(i.param.name); });

// Refusing the only socket in the job leaves the host none: the result is
// 1, for the engine to end the power-up. The map is built all the same.
TEST_F(BbmTest, PhoenixRefusingTheLastSocketAnswersOne) {
  Config().job_sockets = 0x2;
  BadBlockMgr* m = Make(kPhoenix);
  std::vector<u32> bad[4] = {{}, {1, 2, 3, 4, 5}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 1);
  EXPECT_TRUE(SameFails(Fails(), {{kRead, 0x2, 0, 1}}));
  EXPECT_EQ(Phys(Translate(m, 1)), (std::vector<u32>{1, 6, 1, 1}));
  EXPECT_EQ(Phys(Translate(m, 4)), (std::vector<u32>{8, 8, 8, 8}));
}

// The base checks come first: a socket with more bad blocks than the
// device allows is refused there, and no partition is checked or mapped
// when that leaves no socket.
TEST_F(BbmTest, PhoenixStopsAfterTheBaseCheckLeavesNoSocket) {
  Config().job_sockets = 0x1;
  BadBlockMgr* m = Make(kPhoenix);
  std::vector<u32> bad[4] = {Range(1, 21), {}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 1);
  EXPECT_TRUE(SameFails(Fails(), {{kRead, 0x1, 0, 1}}));
  for (const std::string& l : EventLog()) EXPECT_EQ(l.rfind("Not enough", 0), std::string::npos) << l;
  EXPECT_EQ(Phys(Translate(m, 0)), (std::vector<u32>{kNone, kNone, kNone, kNone}));
}

// ---- blocks outside the layout ----

class PhoenixWindowTest : public BbmTest {
 protected:
  // A window of one page: logical block blk, page 0.
  ImagePageInfo Window(u32 blk) {
    ImagePageInfo w{};
    w.beg_data_p = m_buf.data();
    w.end_data_p = m_buf.data() + m_buf.size() - 1;
    const u64 off = (u64)blk * kPages * kPageBytes;
    w.beg_offset64 = off;
    w.beg_offset_lo = (u32)off;
    w.beg_offset_hi = (u32)(off >> 32);
    w.first_sector = blk;
    w.num_sectors = 1;
    return w;
  }
  u8* ReadDst(BadBlockMgr* m, u32 blk) {
    ImagePageInfo w = Window(blk);
    u8 sentinel = 0;
    u8* dst = &sentinel;
    m->PageDataGetRead(blk, 0, dst, w);
    return dst;
  }
  Raised ProgramData(BadBlockMgr* m, u32 blk, u8* (&data)[4]) {
    ImagePageInfo w = Window(blk);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SOCKET;
    Raised r = Catch([&] { m->PageDataGet(blk, 0, mode, data, w); });
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
    return r;
  }
  std::vector<u8> m_buf = std::vector<u8>(kPageBytes, 0x5A);  // the window's one page
};

// L = 1016 leaves no spare: socket 2's bad block 100 refuses it, and its
// last logical block, 1019, gets an entry past the device. Refused, socket
// 2 leaves the job and the block is read and programmed on the others; a
// socket still active with such an entry keeps the block from being read
// or programmed. The translation gives the entries as they are.
TEST_F(PhoenixWindowTest, LeavesOutBlocksWhoseEntryOnAnActiveSocketIsPastTheDevice) {
  Config().settings[kLength] = 1016;
  BadBlockMgr* m = Make(kPhoenix);
  std::vector<u32> bad[4] = {{}, {}, {100}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  ASSERT_EQ(Fails().size(), 1u);
  ASSERT_EQ(theLM_Phapi.ActiveDUTMaskGet(), 0xB);
  EXPECT_EQ(Phys(Translate(m, 1019)), (std::vector<u32>{1023, 1023, 1024, 1023}));

  u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
  EXPECT_EQ(ReadDst(m, 1019), m_buf.data());
  Raised r = ProgramData(m, 1019, data);
  EXPECT_FALSE(r.raised) << r.code;
  EXPECT_EQ(data[0], m_buf.data());

  SetActive(0xF);  // socket 2 back in the job
  EXPECT_EQ(ReadDst(m, 1018), m_buf.data());
  EXPECT_EQ(ReadDst(m, 1019), nullptr);
  r = ProgramData(m, 1019, data);
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.code, 40u);
  EXPECT_EQ(r.file, kFile);
  EXPECT_EQ(r.text, "");

  // Past the last good block of every socket.
  SetActive(0xB);
  EXPECT_EQ(Phys(Translate(m, 1020)), (std::vector<u32>{1024, 1024, 1025, 1024}));
  EXPECT_EQ(ReadDst(m, 1020), nullptr);
  r = ProgramData(m, 1020, data);
  EXPECT_EQ(r.code, 40u);
}

// With L = 10, logical blocks 14 and above have good entries but lie
// outside partition 1: a read stores nothing for them.
TEST_F(PhoenixWindowTest, ReadsNothingPastThePartitionLength) {
  Config().settings[kLength] = 10;
  BadBlockMgr* m = Make(kPhoenix);
  std::vector<u32> bad[4] = {{2, 9, 10}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(Phys(Translate(m, 14)), (std::vector<u32>{20, 18, 18, 18}));
  EXPECT_EQ(ReadDst(m, 13), m_buf.data());
  for (u32 blk : {14u, 15u, 20u, 1023u, 1024u}) EXPECT_EQ(ReadDst(m, blk), nullptr) << "logical " << blk;
}

// ---- assertions, 16 bits ----

// A device of 6 blocks cannot hold partition 0: the scan's map building
// stops with the first assertion.
TEST_F(BbmTest, PhoenixAssertsThatPartitionZeroLiesOnTheDevice) {
  Config().settings[kLength] = 0;
  BadBlockMgr* m = Make(kPhoenix, Geometry::With(6, 8, 2048, 64, 8, 1));
  std::vector<u32> bad[4] = {{}, {}, {}, {}};
  Raised r = Catch([&] { PowerUpSeries(m, bad); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.code, 32u);
  EXPECT_EQ(r.file, kFile);
  EXPECT_EQ(r.text, "assert failed: endPart < m_dev_blocks");
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

// A partition 1 starting below logical 4 would give a negative first
// logical block (the start is moved to block 2 behind the scheme's back).
TEST_F(BbmTest, PhoenixAssertsThatPartitionOneStartsAtALogicalBlock) {
  BadBlockMgr* m = Make(kPhoenix);
  Phoenix(m)->m_part_start[1] = 2;
  std::vector<u32> bad[4] = {{}, {}, {}, {}};
  Raised r = Catch([&] { PowerUpSeries(m, bad); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.code, 32u);
  EXPECT_EQ(r.file, kFile);
  EXPECT_EQ(r.text, "assert failed: logBlock >= 0");
}

// On a 16-bit bus the warning is posted once and nothing else changes; an
// 8-bit device posts none.
TEST_F(BbmTest, PhoenixWarnsOnA16BitDeviceAndGoesOn) {
  for (const Geometry& g : {Geometry::Wide16(), Geometry::ThisBuild()}) {
    const bool wide = g.bus_width == 16;
    SCOPED_TRACE(wide ? "16-bit" : "8-bit");
    BadBlockMgr* m = nullptr;
    Raised r = Catch([&] { m = Make(kPhoenix, g); });
    ASSERT_FALSE(r.raised) << r.code << " " << r.text;
    size_t warnings = 0;
    for (const std::string& l : EventLog()) warnings += l == kWarning16;
    EXPECT_EQ(warnings, wide ? 1u : 0u);
    EXPECT_EQ(host().LiveBlocks(), 4u);
    std::vector<u32> bad[4] = {{2, 9, 10}, {}, {}, {}};
    ASSERT_EQ(PowerUpSeries(m, bad), 0);
    EXPECT_EQ(Phys(Translate(m, 2)), (std::vector<u32>{3, 2, 2, 2}));
    EXPECT_EQ(Phys(Translate(m, 5)), (std::vector<u32>{11, 9, 9, 9}));
    EXPECT_EQ(Phys(Translate(m, 6)), (std::vector<u32>{12, 10, 10, 10}));
    Stop();
  }
}

}  // namespace
}  // namespace bbmtest
