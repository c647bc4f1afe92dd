// The skip schemes that refuse devices: EMP (blocks 0 and 1), Check_image_ECC
// and OMAP4FX7500 after the scan, Inventec and RGB while the engine reports
// bad blocks in their forbidden range.
#include <map>
#include <string>
#include <vector>

#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

// Scheme ids as Make and Construct take them. Each test case picks its scheme by one of these, so
// the same test body can run over several schemes.
const u32 kEmp = 0x92;
const u32 kInventec = 0x58;
const u32 kRGB = 0x5E;
const u32 kCheckImage = 0xFE;
const u32 kOmap = 0xE4;

// Keys of the two settings that describe the required-good area. It covers start to start + count
// - 1, so 100 and 8 give blocks 100 to 107, and block 108 is outside.
const char* const kStart = "Required good block area: Start block";
const char* const kCount = "Required good block area: Number of blocks";

// A SocketsFail call as text, for readable comparisons: "op mask addr value".
std::string Call(int op, u8 mask, u32 addr, u16 value) {
  return std::to_string(op) + " 0x" + std::to_string(mask) + " " + std::to_string(addr) + " " +
         std::to_string(value);
}
// Each refusal expected in this file is recorded as a READ failure, so the cases spell out only
// mask, address and value. Expected and recorded calls both go through Call, which keeps the texts
// comparable.
std::string R(u8 mask, u32 addr, u16 value) {
  return Call((int)AlgorithmTypes::READ, mask, addr, value);
}

// The blocks in `also` come first, then first to first + count - 1. Blocks(10, 20, {1}) is
// therefore 1, 10, 11 up to 29, which makes 21 entries, while Blocks(10, 20) has 20.
std::vector<u32> Blocks(u32 first, u32 count, std::vector<u32> also = {}) {
  for (u32 b = first; b < first + count; ++b) also.push_back(b);
  return also;
}

// Three socket numberings meet in these tests. Index s and mask bit 1 << s belong together, the
// DUT number is s + 1, and the Skt number in the event log is 4 - s. Index 3 is thus mask 0x8,
// DUT4 and Skt1.
class SkipRefuseTest : public BbmTest {
 protected:
  // `from` skips calls that were recorded earlier. With the default, a test also proves that
  // nothing failed before the step it looks at.
  std::vector<std::string> FailTexts(size_t from = 0) {
    std::vector<std::string> v;
    std::vector<FailCall> f = Fails();
    for (size_t i = from; i < f.size(); ++i) v.push_back(Call(f[i].op, f[i].mask, f[i].addr, f[i].value));
    return v;
  }
  // `from` has to be a log size taken earlier in the same job. A value beyond the current size
  // would put the begin iterator past the end.
  std::vector<std::string> LogFrom(size_t from) {
    std::vector<std::string> log = EventLog();
    return std::vector<std::string>(log.begin() + (std::ptrdiff_t)from, log.end());
  }
  // Reads only the first m_num_listed[s] entries, the filled part of the list, and keeps their
  // order, so comparisons check the order of the list as well.
  std::vector<u32> Listed(BadBlockMgr* m, int s) {
    std::vector<u32> v;
    for (u32 i = 0; i < m->m_num_listed[s]; ++i) v.push_back(m->m_bad_list_p[s][i].blk);
    return v;
  }
};

// ---- after the scan: EMP, Check_image_ECC, OMAP4FX7500 ----

struct ScanCase {
  // Becomes the suffix of the generated test name, so it must be unique in the suite and hold only
  // letters, digits and underscores.
  const char* name;
  u32 id;
  u8 job;  // sockets in the job (and active)
  // Indexed by socket, 0 to 3. The same block may stand under several sockets; it then goes out as
  // one report with a combined mask.
  std::vector<u32> bad[4];
  std::map<std::string, u32> settings;
  std::vector<std::string> log;    // posted by BadBlocksReadNotify
  std::vector<std::string> fails;  // SocketsFail calls it made
  // What BadBlocksReadNotify returns: 0 while at least one socket is left in the job, 1 once the
  // refusals have taken the last one.
  int result;
};

void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }

class SkipScanRefusalTest : public SkipRefuseTest, public ::testing::WithParamInterface<ScanCase> {};

// Plays the engine's part by hand: announce the devices, report each bad block, then close the
// scan. The refusals are expected from the closing call alone.
TEST_P(SkipScanRefusalTest, PostsAndFailsTheRefusedSockets) {
  const ScanCase& c = GetParam();
  Config().job_sockets = c.job;
  SetActive(c.job);
  for (const auto& s : c.settings) Config().settings[s.first] = s.second;
  BadBlockMgr* m = Make(c.id);
  // The engine's reports: ascending blocks, each with the sockets it is bad on.
  std::map<u32, u16> masks;
  // Turns the lists per socket into one mask per block. With block 1 under sockets 0 and 2,
  // masks[1] becomes 0x5 and is reported once. The map's ordering gives the ascending block order.
  for (int s = 0; s < 4; ++s)
    for (u32 b : c.bad[s]) masks[b] |= (u16)(1u << s);
  m->NewDevicesNotify();
  // A nonzero answer would mean that the job ends during the scan. These schemes have to accept
  // each report, even of a block they refuse later, so the test stops here if one does not.
  for (const auto& e : masks) ASSERT_EQ(m->ReportBadBlock(e.second, e.first), 0);
  // Taken after the reports, so that the log comparison sees only what BadBlocksReadNotify posts.
  // FailTexts below has no such start and therefore also shows that the reports failed no socket.
  const size_t log0 = EventLog().size();
  EXPECT_EQ(m->BadBlocksReadNotify(), c.result);
  EXPECT_EQ(LogFrom(log0), c.log);
  EXPECT_EQ(FailTexts(), c.fails);
  for (int s = 0; s < 4; ++s)
    EXPECT_LE(m->m_num_listed[s], kBadMax) << "socket " << s << ": the check cuts the list back";
}

// EMP's own lines: IFBS stands for a bad block 1 and MBBS for a bad block 0. They count DUTs from
// 1 upwards, unlike the base check's Skt numbers, so one socket can appear as DUT2 and Skt3 in the
// same log.
const std::string kIfbs1 = "\tIFBS block of DUT1\tis bad\n";
const std::string kIfbs2 = "\tIFBS block of DUT2\tis bad\n";
const std::string kIfbs3 = "\tIFBS block of DUT3\tis bad\n";
const std::string kMbbs2 = "\tMBBS block of DUT2\tis bad\n";
const std::string kMbbs4 = "\tMBBS block of DUT4\tis bad\n";

// The value in a SocketsFail call tells who refused: 1 for the base checks, 0 for EMP's own. In
// EmpBothBlocksOnDut2 one socket is failed three times: by the base check for block 0, then by EMP
// for block 0 and for block 1. Twenty bad blocks pass and 21 are refused, with a text that names
// 22. Check_image_ECC lets block 0 pass where OMAP4FX7500 refuses it.
INSTANTIATE_TEST_SUITE_P(
    Schemes, SkipScanRefusalTest,
    ::testing::Values(
        ScanCase{"EmpIfbsOnDut3", kEmp, 0xF, {{}, {}, {1}, {}}, {}, {kIfbs3}, {R(0x4, 0, 0)}, 0},
        // Block 0: the base check first (value 1), then the scheme's own line (value 0).
        ScanCase{"EmpMbbsOnDut4", kEmp, 0xF, {{}, {}, {}, {0}}, {},
                 {"Block 0 is bad on Skt1", kMbbs4}, {R(0x8, 0, 1), R(0x8, 0, 0)}, 0},
        // The base check leaves no socket: its result comes back at once.
        ScanCase{"EmpMbbsOnTheLastSocket", kEmp, 0x8, {{}, {}, {}, {0}}, {},
                 {"Block 0 is bad on Skt1"}, {R(0x8, 0, 1)}, 1},
        ScanCase{"EmpIfbsOnTheLastSocket", kEmp, 0x4, {{}, {}, {1}, {}}, {}, {kIfbs3},
                 {R(0x4, 0, 0)}, 1},
        ScanCase{"EmpIfbsAnd17OnDut1", kEmp, 0xF, {{1, 17}, {}, {}, {}}, {}, {kIfbs1},
                 {R(0x1, 0, 0)}, 0},
        ScanCase{"EmpBothBlocksOnDut2", kEmp, 0xF, {{}, {0, 1}, {}, {}}, {},
                 {"Block 0 is bad on Skt3", kMbbs2, kIfbs2},
                 {R(0x2, 0, 1), R(0x2, 0, 0), R(0x2, 0, 0)}, 0},
        ScanCase{"EmpTwoSocketsNoneLeft", kEmp, 0x5, {{1}, {}, {1}, {}}, {}, {kIfbs1, kIfbs3},
                 {R(0x1, 0, 0), R(0x4, 0, 0)}, 1},
        ScanCase{"EmpOtherBlocks", kEmp, 0xF, {{2, 3}, {}, {}, {17, 1023}}, {}, {}, {}, 0},
        // Too many bad blocks: the base line, then block 1 is still in the cut list.
        ScanCase{"EmpTooManyWithBlock1", kEmp, 0xF, {{}, Blocks(10, 20, {1}), {}, {}}, {},
                 {"To many bad blocks on Skt3, need:22 blocks", kIfbs2},
                 {R(0x2, 0, 1), R(0x2, 0, 0)}, 0},

        ScanCase{"CheckImageBlock0", kCheckImage, 0xF, {{}, {0}, {}, {}}, {}, {}, {}, 0},
        ScanCase{"CheckImageBlock0OnTheLastSocket", kCheckImage, 0x2, {{}, {0}, {}, {}}, {}, {}, {},
                 0},
        ScanCase{"CheckImageTooMany", kCheckImage, 0xF, {{}, {}, Blocks(10, 21), {}}, {},
                 {"To many bad blocks on Skt2, need:22 blocks"}, {R(0x4, 0, 1)}, 0},
        ScanCase{"CheckImageTooManyWithBlock0", kCheckImage, 0xF, {{}, {}, Blocks(10, 20, {0}), {}},
                 {}, {"To many bad blocks on Skt2, need:22 blocks"}, {R(0x4, 0, 1)}, 0},
        ScanCase{"CheckImageAllowedNumber", kCheckImage, 0xF, {{}, {}, Blocks(10, 20), {}}, {}, {},
                 {}, 0},
        ScanCase{"CheckImageTooManyOnTheLastSocket", kCheckImage, 0x4, {{}, {}, Blocks(10, 21), {}},
                 {}, {"To many bad blocks on Skt2, need:22 blocks"}, {R(0x4, 0, 1)}, 1},
        // Block 0 inside the required-good area is passed over; the next entry is not.
        ScanCase{"CheckImageBlock0InTheArea", kCheckImage, 0xF, {{0}, {}, {}, {}},
                 {{kStart, 0}, {kCount, 10}}, {}, {}, 0},
        ScanCase{"CheckImageBlock0ThenInTheArea", kCheckImage, 0xF, {{0, 5}, {}, {}, {}},
                 {{kStart, 0}, {kCount, 10}}, {"Bad block in Required good block area on Skt4"},
                 {R(0x1, 0, 1)}, 0},
        ScanCase{"CheckImageInTheArea", kCheckImage, 0xF, {{}, {}, {}, {99, 107, 108}},
                 {{kStart, 100}, {kCount, 8}}, {"Bad block in Required good block area on Skt1"},
                 {R(0x8, 0, 1)}, 0},

        ScanCase{"OmapBlock0", kOmap, 0xF, {{}, {0}, {}, {}}, {}, {"Block 0 is bad on Skt3"},
                 {R(0x2, 0, 1)}, 0},
        ScanCase{"OmapBlock0OnTheLastSocket", kOmap, 0x2, {{}, {0}, {}, {}}, {},
                 {"Block 0 is bad on Skt3"}, {R(0x2, 0, 1)}, 1},
        ScanCase{"OmapTooMany", kOmap, 0xF, {Blocks(10, 21), {}, {}, {}}, {},
                 {"To many bad blocks on Skt4, need:22 blocks"}, {R(0x1, 0, 1)}, 0},
        ScanCase{"OmapInTheArea", kOmap, 0xF, {{}, {}, {}, {107}}, {{kStart, 100}, {kCount, 8}},
                 {"Bad block in Required good block area on Skt1"}, {R(0x8, 0, 1)}, 0},
        ScanCase{"OmapOtherBlocks", kOmap, 0xF, {{1}, {2}, {3}, {1023}}, {}, {}, {}, 0}),
    [](const ::testing::TestParamInfo<ScanCase>& i) { return std::string(i.param.name); });

// EMP's refusal leaves the other sockets in the job.
TEST_F(SkipRefuseTest, EmpRefusesOnlyTheSocketWithBlock1) {
  BadBlockMgr* m = Make(kEmp);
  std::vector<u32> bad[4] = {{1, 17}, {}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  // The host numbers its sockets like the Skt texts, so bad[0] shows up as socket 4 and the
  // untouched indexes 1 to 3 as sockets 3 to 1.
  EXPECT_EQ(host().StateOf(4), sim::SocketState::Failed);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(host().StateOf(k), sim::SocketState::Active) << k;
  // EMP refuses after the scan, when the blocks are already listed, and the refusal does not empty
  // the list. Inventec and RGB differ: a block they refuse never gets into the list.
  EXPECT_EQ(Listed(m, 0), (std::vector<u32>{1, 17}));
}

// RGB with its area 100..107: a bad block 107 refuses its socket at once,
// 108 and 0 are listed, and the base check then refuses the socket with
// block 0.
TEST_F(SkipRefuseTest, RgbRefusesInItsAreaAndTheBaseCheckRefusesBlock0) {
  Set(kStart, 100);
  Set(kCount, 8);
  BadBlockMgr* m = Make(kRGB);
  std::vector<u32> bad[4] = {{107}, {108}, {0}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  // 440320 is 107 * 4096 + 2048, an address inside the refused block. The refusal during the scan
  // carries that address and value 0; the base check after the scan gives address 0 and value 1.
  EXPECT_EQ(FailTexts(), (std::vector<std::string>{R(0x1, 440320, 0), R(0x4, 0, 1)}));
  EXPECT_TRUE(Listed(m, 0).empty());
  EXPECT_EQ(m->m_num_found[0], 0u);
  EXPECT_EQ(Listed(m, 1), std::vector<u32>{108});
  // Block 0 lies outside 100 to 107, so RGB lists it like any other block. Only the base check
  // refuses the socket, and the entry stays.
  EXPECT_EQ(Listed(m, 2), std::vector<u32>{0});
  EXPECT_EQ(EventLog().back(), "Block 0 is bad on Skt2");
  EXPECT_TRUE(sim::DebugContains(
      "BBMgr_Skip_RGB::ReportBadBlock() ERROR:  badblk#107 found within the block#100~#107 is "
      "not allowed\n"));
}

// ---- while the engine reports: Inventec and RGB ----

struct RangeCase {
  u32 id;
  u32 block;
  bool refused;
};

void PrintTo(const RangeCase& c, std::ostream* os) {
  *os << "id 0x" << std::hex << c.id << std::dec << " block " << c.block;
}

// The area settings are made for Inventec too, although its range is fixed at blocks 0 to 9. The
// case of Inventec with block 100 shows that they do not change what it refuses.
class SkipRangeTest : public SkipRefuseTest, public ::testing::WithParamInterface<RangeCase> {
 protected:
  void SetUp() override {
    SkipRefuseTest::SetUp();
    Config().settings[kStart] = 100;
    Config().settings[kCount] = 8;
  }
};

TEST_P(SkipRangeTest, RefusesTheSocketForABlockInTheRangeAndListsTheOthers) {
  const RangeCase& c = GetParam();
  BadBlockMgr* m = Make(c.id);
  m->NewDevicesNotify();
  // Cleared after the setup calls, because the refused branch compares the whole list of debug
  // lines and must see only those of ReportBadBlock.
  sim::ClearDebugLines();
  // Mask 0x2 is socket 1 alone. The answer is 0 in both branches, since a refusal still leaves
  // other sockets in the job.
  EXPECT_EQ(m->ReportBadBlock(0x2, c.block), 0);
  if (c.refused) {
    // The address follows from the block: block 9 gives 9 * 4096 + 2048 = 38912, and block 0 gives
    // 2048. A refused block is neither listed nor counted as found.
    EXPECT_EQ(FailTexts(), std::vector<std::string>{R(0x2, c.block * 4096 + 2048, 0)});
    EXPECT_TRUE(Listed(m, 1).empty());
    EXPECT_EQ(m->m_num_found[1], 0u);
    const std::string range = c.id == kInventec ? "#0~#9" : "#100~#107";
    const std::string who =
        c.id == kInventec ? "BBMgr_Skip_Inventec::ReportBadBlock()" : "BBMgr_Skip_RGB::ReportBadBlock()";
    EXPECT_EQ(sim::DebugLines(),
              std::vector<std::string>{who + " ERROR:  badblk#" + std::to_string(c.block) +
                                       " found within the block" + range + " is not allowed\n"});
  } else {
    EXPECT_TRUE(FailTexts().empty());
    EXPECT_EQ(Listed(m, 1), std::vector<u32>{c.block});
    EXPECT_EQ(m->m_num_found[1], 1u);
  }
  for (int s : {0, 2, 3}) EXPECT_TRUE(Listed(m, s).empty()) << "socket " << s;
}

// The cases sit on both sides of each limit: 9 and 10 for Inventec, 99 and 100 as well as 107 and
// 108 for RGB. A shift of either limit by one block makes a case fail.
INSTANTIATE_TEST_SUITE_P(
    Blocks, SkipRangeTest,
    ::testing::Values(RangeCase{kInventec, 0, true}, RangeCase{kInventec, 3, true},
                      RangeCase{kInventec, 9, true}, RangeCase{kInventec, 10, false},
                      RangeCase{kInventec, 100, false}, RangeCase{kInventec, 1023, false},
                      RangeCase{kRGB, 0, false}, RangeCase{kRGB, 99, false},
                      RangeCase{kRGB, 100, true}, RangeCase{kRGB, 103, true},
                      RangeCase{kRGB, 107, true}, RangeCase{kRGB, 108, false},
                      RangeCase{kRGB, 1023, false}));

TEST_F(SkipRefuseTest, InventecRefusesEachSocketOfTheMaskAndListsBlock10) {
  BadBlockMgr* m = Make(kInventec);
  m->NewDevicesNotify();
  sim::ClearDebugLines();
  EXPECT_EQ(m->ReportBadBlock(0x5, 3), 0);
  // One report with mask 0x5 becomes a separate SocketsFail call for each socket, lowest bit
  // first. The address is 3 * 4096 + 2048 = 14336 in both.
  EXPECT_EQ(FailTexts(), (std::vector<std::string>{R(0x1, 14336, 0), R(0x4, 14336, 0)}));
  const std::string line =
      "BBMgr_Skip_Inventec::ReportBadBlock() ERROR:  badblk#3 found within the block#0~#9 is not "
      "allowed\n";
  // The debug line does not name the socket, so two refused sockets leave two identical lines.
  EXPECT_EQ(sim::DebugLines(), (std::vector<std::string>{line, line}));
  for (int s = 0; s < 4; ++s) {
    EXPECT_EQ(m->m_num_listed[s], 0u) << "socket " << s;
    EXPECT_EQ(m->m_num_found[s], 0u) << "socket " << s;
  }

  // Block 10 is outside the range: listed, counted and summed up as any other.
  EXPECT_EQ(m->ReportBadBlock(0x2, 10), 0);
  EXPECT_EQ(Listed(m, 1), std::vector<u32>{10});
  EXPECT_EQ(m->m_num_found[1], 1u);
  const size_t log0 = EventLog().size();
  // The summary runs from Skt4 down to Skt1, which is index 0 up to 3. Index 1 with its block 10
  // is therefore the Skt3 line, and index 3, with nothing reported, shows a count of 0.
  m->PostBadBlockInfo();
  // Sockets 0 and 2 were refused above: the summary shows them disabled.
  EXPECT_EQ(LogFrom(log0),
            (std::vector<std::string>{"Skt4 bad blocks= <disabled> ", "Skt3 bad blocks= < 1> 10,",
                                      "Skt2 bad blocks= <disabled> ", "Skt1 bad blocks= < 0>"}));
  // Still the two calls from block 3: neither listing block 10 nor posting the summary may fail a
  // socket.
  EXPECT_EQ(FailTexts().size(), 2u);
}

// A refused socket that was the last one makes the report answer nonzero,
// so the engine ends the job there.
TEST_F(SkipRefuseTest, RefusingTheLastSocketAnswersNonzero) {
  struct Case {
    u32 id;
    u8 job;
    u16 mask;
    u32 block;
    int answer;
  };
  // The answer depends on the sockets left, not on the refusal itself. With job 0x3 and block 9,
  // mask 0x3 takes both sockets and gives 1, while mask 0x1 leaves socket 1 and gives 0. RGB's
  // block 108 is outside the area, so even a single socket stays in.
  const Case cases[] = {
      {kInventec, 0x1, 0x1, 3, 1}, {kInventec, 0x3, 0x3, 9, 1}, {kInventec, 0x3, 0x1, 9, 0},
      {kRGB, 0x8, 0x8, 107, 1},    {kRGB, 0xF, 0x8, 107, 0},    {kRGB, 0x8, 0x8, 108, 0},
  };
  for (const Case& c : cases) {
    // Ends the job of the previous pass, as each case needs its own set of job sockets and a new
    // manager.
    Stop();
    Config().job_sockets = c.job;
    SetActive(c.job);
    Config().settings[kStart] = 100;
    Config().settings[kCount] = 8;
    BadBlockMgr* m = Make(c.id);
    m->NewDevicesNotify();
    EXPECT_EQ(m->ReportBadBlock(c.mask, c.block), c.answer)
        << "id 0x" << std::hex << c.id << " job 0x" << (int)c.job << " mask 0x" << c.mask;
  }
  // The power-up series stops at that report.
  Stop();
  Config().job_sockets = 0x1;
  SetActive(0x1);
  BadBlockMgr* m = Make(kInventec);
  // Block 12 is outside Inventec's range and would be listed if it were reported. The empty list
  // thus shows that the series ended at block 3.
  std::vector<u32> bad[4] = {{3, 12}, {}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), -1);
  EXPECT_TRUE(Listed(m, 0).empty()) << "block 12 was never reported";
}

TEST_F(SkipRefuseTest, ReportBeforeInitializeRaises32) {
  Set(kStart, 100);
  Set(kCount, 8);
  for (u32 id : {kInventec, kRGB}) {
    BadBlockMgr* m = Construct(id, Geometry::ThisBuild());
    // Block 50 is in neither scheme's forbidden range, so the exception can only come from the
    // missing Initialize. Construct, unlike Make, leaves that call to the test.
    Raised r = Catch([&] { m->ReportBadBlock(0x1, 50); });
    EXPECT_TRUE(r.raised) << std::hex << id;
    EXPECT_EQ(r.code, 32u);
    EXPECT_EQ(r.text, "not intialized");
    EXPECT_TRUE(FailTexts().empty());
    // A manager that was never initialized must still be deletable without an error.
    EXPECT_EQ(Delete(m), 0u);
  }
}

struct PageCase {
  const char* name;
  Geometry g;
  bool large;  // 64 spare bus words per page
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class SkipLargePageTest : public SkipRefuseTest, public ::testing::WithParamInterface<PageCase> {};

// Both area settings are made because RGB also raises 553 when one is missing. With them in place
// the page layout alone decides the outcome. A larger page does not help: Large4K128Spare is
// turned away too.
TEST_P(SkipLargePageTest, OnlyLargePageDevicesAreServed) {
  const PageCase& c = GetParam();
  Config().settings[kStart] = 20;
  Config().settings[kCount] = 8;
  for (u32 id : {kInventec, kRGB}) {
    BadBlockMgr* m = Construct(id, c.g);
    sim::ClearDebugLines();
    Raised r = Catch([&] { m->Initialize(); });
    ASSERT_FALSE(sim::DebugLines().empty());
    // Both schemes begin with this trace, even when the geometry is then turned away.
    EXPECT_EQ(sim::DebugLines().front(), "BBMgr_PalmMP::Initialize ()\n");
    if (c.large) {
      EXPECT_FALSE(r.raised) << std::hex << id << ": " << r.text;
    } else {
      EXPECT_EQ(r.code, 553u) << std::hex << id;
      EXPECT_EQ(r.text, "Only Large page devices supportted by this BBM now");
      // Code and text are the same for the two schemes; only the file name tells which of them
      // raised.
      EXPECT_EQ(r.file, id == kInventec ? "..\\BBMgr_Skip_Inventec" : "..\\BBMgr_Skip_RGB");
    }
    EXPECT_EQ(Delete(m), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Geometries, SkipLargePageTest,
    ::testing::Values(PageCase{"ThisBuild", Geometry::ThisBuild(), true},
                      PageCase{"Large2K", Geometry::Large2K(), true},
                      PageCase{"SmallPage16Spare", Geometry::With(1024, 32, 512, 16, 8, 20), false},
                      PageCase{"Large4K128Spare", Geometry::Large4K(), false},
                      PageCase{"Wide16With32SpareWords", Geometry::Wide16(), false},
                      PageCase{"Wide16With64SpareWords", Geometry::With(1024, 64, 1024, 64, 16, 20),
                               true}),
    [](const ::testing::TestParamInfo<PageCase>& i) { return std::string(i.param.name); });

TEST_F(SkipRefuseTest, RgbTracesItsArea) {
  Set(kStart, 100);
  Set(kCount, 8);
  BadBlockMgr* m = Construct(kRGB, Geometry::ThisBuild());
  sim::ClearDebugLines();
  m->Initialize();
  ASSERT_FALSE(sim::DebugLines().empty());
  // The area trace has to be the last line of a successful Initialize, hence back() and not a
  // search through all lines.
  EXPECT_EQ(sim::DebugLines().back(),
            "RequiredGood Block start=#100, Number of Required good block=#8\n");
}

struct AreaCase {
  const char* name;
  std::map<std::string, u32> settings;
  // Tells the two kinds of failure apart: a missing setting is raised from the RGB scheme's file,
  // an area that does not fit from the base manager's.
  const char* file;  // "" when Initialize passes
  const char* text;
};

void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }

class RgbAreaTest : public SkipRefuseTest, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(RgbAreaTest, NeedsBothSettingsAndAnAreaInsideTheDevice) {
  const AreaCase& c = GetParam();
  for (const auto& s : c.settings) Config().settings[s.first] = s.second;
  BadBlockMgr* m = Construct(kRGB, Geometry::ThisBuild());
  Raised r = Catch([&] { m->Initialize(); });
  if (c.file[0] == '\0') {
    EXPECT_FALSE(r.raised) << r.text;
  } else {
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.file, c.file);
  }
  EXPECT_EQ(Delete(m), 0u);
  // Checked for the failing cases as well: an Initialize that raises halfway must leave nothing
  // allocated once the manager is deleted.
  EXPECT_EQ(PoolLive(), 0);
}

// With neither setting, the start is the one reported, so it is looked up first. 1016 + 8 = 1024
// just fits, while 1020 + 16 = 1036 does not. 0xFFFFFFF8 + 16 wraps to 8 in 32 bits, so a check on
// the plain sum would let it through. A count of 0 is a valid setting and differs from a missing
// one.
INSTANTIATE_TEST_SUITE_P(
    Settings, RgbAreaTest,
    ::testing::Values(
        AreaCase{"NoStart", {{kCount, 8}}, "..\\BBMgr_Skip_RGB",
                 "Missed Special Feature 'Required good block area: Start block'"},
        AreaCase{"NoCount", {{kStart, 100}}, "..\\BBMgr_Skip_RGB",
                 "Missed Special Feature 'Required good block area: Number of blocks'"},
        AreaCase{"Neither", {}, "..\\BBMgr_Skip_RGB",
                 "Missed Special Feature 'Required good block area: Start block'"},
        AreaCase{"PastTheEnd", {{kStart, 1020}, {kCount, 16}}, "BadBlockMgr",
                 "NeededGoodBlock area exceeds device size."},
        AreaCase{"WrapsPast2To32", {{kStart, 0xFFFFFFF8u}, {kCount, 16}}, "BadBlockMgr",
                 "NeededGoodBlock area exceeds device size."},
        AreaCase{"EndsAtTheEnd", {{kStart, 1016}, {kCount, 8}}, "", ""},
        AreaCase{"Empty", {{kStart, 0}, {kCount, 0}}, "", ""}),
    [](const ::testing::TestParamInfo<AreaCase>& i) { return std::string(i.param.name); });

// An area that ends at the device's last block refuses that block too, and
// an empty area refuses nothing.
TEST_F(SkipRefuseTest, RgbAreaEdges) {
  Set(kStart, 1016);
  Set(kCount, 8);
  BadBlockMgr* m = Make(kRGB);
  m->NewDevicesNotify();
  // Block 1015 is the last one before the area and is listed; 1023 is the last block of both the
  // area and the device and is refused.
  EXPECT_EQ(m->ReportBadBlock(0x1, 1015), 0);
  EXPECT_EQ(m->ReportBadBlock(0x2, 1023), 0);
  EXPECT_EQ(FailTexts(), std::vector<std::string>{R(0x2, 1023 * 4096 + 2048, 0)});
  EXPECT_EQ(Listed(m, 0), std::vector<u32>{1015});
  // The first manager has to go before the settings change and Make builds the next one.
  Delete(m);

  Set(kStart, 0);
  Set(kCount, 0);
  m = Make(kRGB);
  m->NewDevicesNotify();
  // With a count of 0, even the start block itself is not in the area, so block 0 is listed for
  // the four sockets. The base check for block 0 plays no part, as BadBlocksReadNotify is not
  // called here.
  EXPECT_EQ(m->ReportBadBlock(0xF, 0), 0);
  EXPECT_TRUE(FailTexts().empty());
  for (int s = 0; s < 4; ++s) EXPECT_EQ(Listed(m, s), std::vector<u32>{0});
}

}  // namespace
}  // namespace bbmtest
