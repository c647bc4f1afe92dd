// The special bad-block mark tables of Skip_BBMark (0x3C), Magellan (0x96)
// and EMP (0x92): their codes on each bus width and setting, the refused
// widths and settings, a refused allocation, and a second Initialize.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "frame/LM_Phapi.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

const char* const kOffset = "Bad Block Marker Offset";
const char* const kMasks = "Bad Block Mark Masks";

const u32 kBBMark = 0x3C;
const u32 kMagellan = 0x96;
const u32 kEmp = 0x92;

// Mark codes: skip, whole word, low byte, high byte, end.
const u16 SKIP = 0, WORD = 1, LOW = 3, HIGH = 5, END = 15;

// n codes, all SKIP but the given ones.
std::vector<u16> Codes(u32 n, std::initializer_list<std::pair<u32, u16>> set) {
  std::vector<u16> v(n, SKIP);
  for (const auto& e : set) v[e.first] = e.second;
  return v;
}

// A 16-bit device: 1024 blocks of 64 pages of 1024 + 32 words.
Geometry Wide16() { return Geometry::Wide16(); }
// A bus of neither 8 nor 16 bits (4-byte words).
Geometry Wide32() { return Geometry::With(1024, 64, 512, 16, 32, 20); }

struct TableCase {
  const char* name;
  u32 id;
  Geometry g;
  std::map<std::string, u32> settings;
  std::vector<u16> codes;  // the table from entry 0 up to and including its end code
  u32 bytes;               // host memory the table takes
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class MarkTableTest : public BbmTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(MarkTableTest, HoldsTheCodesForTheSettingsAndWidth) {
  const TableCase& c = GetParam();
  for (const auto& s : c.settings) Config().settings[s.first] = s.second;
  BadBlockMgr* m = Make(c.id, c.g);
  EXPECT_TRUE(m->HasSpecialBBmark());
  const u16* t = m->GetSpecialBBmark();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(m->GetSpecialBBmark(), t) << "the same table on every call";
  std::vector<u16> got(t, t + c.codes.size());
  EXPECT_EQ(got, c.codes);
  // The table is the scheme's only host memory.
  EXPECT_EQ(host().LiveBlocks(), 1u);
  EXPECT_EQ(host().LiveBytes(), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, MarkTableTest,
    ::testing::Values(
        // 8 bits: bytes 0, 5 and the offset, low byte; the masks value is not used.
        TableCase{"BBMark8Offset2", kBBMark, Geometry::ThisBuild(), {{kOffset, 2}},
                  Codes(32, {{0, LOW}, {2, LOW}, {5, LOW}, {31, END}}), 64},
        TableCase{"BBMark8Offset2Masks0", kBBMark, Geometry::ThisBuild(), {{kOffset, 2}, {kMasks, 0}},
                  Codes(32, {{0, LOW}, {2, LOW}, {5, LOW}, {31, END}}), 64},
        TableCase{"BBMark8Offset4Masks2", kBBMark, Geometry::ThisBuild(), {{kOffset, 4}, {kMasks, 2}},
                  Codes(32, {{0, LOW}, {4, LOW}, {5, LOW}, {31, END}}), 64},
        TableCase{"BBMark8Offset0", kBBMark, Geometry::ThisBuild(), {{kOffset, 0}},
                  Codes(32, {{0, LOW}, {5, LOW}, {31, END}}), 64},
        TableCase{"BBMark8Offset5", kBBMark, Geometry::ThisBuild(), {{kOffset, 5}},
                  Codes(32, {{0, LOW}, {5, LOW}, {31, END}}), 64},
        TableCase{"BBMark8Offset30", kBBMark, Geometry::ThisBuild(), {{kOffset, 30}},
                  Codes(32, {{0, LOW}, {5, LOW}, {30, LOW}, {31, END}}), 64},
        // Entry 31 is written last: the end code stays.
        TableCase{"BBMark8Offset31", kBBMark, Geometry::ThisBuild(), {{kOffset, 31}},
                  Codes(32, {{0, LOW}, {5, LOW}, {31, END}}), 64},
        TableCase{"BBMark8SmallPage", kBBMark, Geometry::With(1024, 32, 512, 16, 8, 20),
                  {{kOffset, 2}}, Codes(32, {{0, LOW}, {2, LOW}, {5, LOW}, {31, END}}), 64},
        // 16 bits: the masks value picks the compare; words 1 to 4 are cleared again.
        TableCase{"BBMark16Offset2Masks1", kBBMark, Wide16(), {{kOffset, 2}, {kMasks, 1}},
                  Codes(32, {{0, LOW}, {5, LOW}, {31, END}}), 64},
        TableCase{"BBMark16Offset2Masks0", kBBMark, Wide16(), {{kOffset, 2}, {kMasks, 0}},
                  Codes(32, {{0, WORD}, {5, WORD}, {31, END}}), 64},
        TableCase{"BBMark16Offset2NoMasks", kBBMark, Wide16(), {{kOffset, 2}},
                  Codes(32, {{0, WORD}, {5, WORD}, {31, END}}), 64},
        TableCase{"BBMark16Offset2Masks2", kBBMark, Wide16(), {{kOffset, 2}, {kMasks, 2}},
                  Codes(32, {{0, HIGH}, {5, HIGH}, {31, END}}), 64},
        TableCase{"BBMark16Offset9Masks2", kBBMark, Wide16(), {{kOffset, 9}, {kMasks, 2}},
                  Codes(32, {{0, HIGH}, {5, HIGH}, {9, HIGH}, {31, END}}), 64},
        TableCase{"BBMark16Offset20Masks0", kBBMark, Wide16(), {{kOffset, 20}, {kMasks, 0}},
                  Codes(32, {{0, WORD}, {5, WORD}, {20, WORD}, {31, END}}), 64},
        TableCase{"BBMark16Offset31Masks1", kBBMark, Wide16(), {{kOffset, 31}, {kMasks, 1}},
                  Codes(32, {{0, LOW}, {5, LOW}, {31, END}}), 64},
        // Any other masks value compares nothing: only the end code is left.
        TableCase{"BBMark16Offset2Masks3", kBBMark, Wide16(), {{kOffset, 2}, {kMasks, 3}},
                  Codes(32, {{31, END}}), 64},
        TableCase{"BBMark16Offset9MasksAllOnes", kBBMark, Wide16(),
                  {{kOffset, 9}, {kMasks, 0xFFFFFFFFu}}, Codes(32, {{31, END}}), 64},
        // Magellan: byte 5 only, 64 entries.
        TableCase{"Magellan8", kMagellan, Geometry::ThisBuild(), {}, Codes(64, {{5, LOW}, {63, END}}),
                  128},
        TableCase{"Magellan8Large4K", kMagellan, Geometry::Large4K(), {},
                  Codes(64, {{5, LOW}, {63, END}}), 128},
        // The settings of Skip_BBMark do not touch Magellan's table.
        TableCase{"Magellan8WithOffsetSetting", kMagellan, Geometry::ThisBuild(),
                  {{kOffset, 2}, {kMasks, 1}}, Codes(64, {{5, LOW}, {63, END}}), 128},
        // EMP: words 0, 1 and 5, low byte, on both widths; 9 entries of memory.
        TableCase{"Emp8", kEmp, Geometry::ThisBuild(), {},
                  {LOW, LOW, SKIP, SKIP, SKIP, LOW, END}, 18},
        TableCase{"Emp16", kEmp, Wide16(), {}, {LOW, LOW, SKIP, SKIP, SKIP, LOW, END}, 18},
        TableCase{"Emp8WithOffsetSetting", kEmp, Geometry::ThisBuild(), {{kOffset, 9}},
                  {LOW, LOW, SKIP, SKIP, SKIP, LOW, END}, 18}),
    [](const ::testing::TestParamInfo<TableCase>& i) { return std::string(i.param.name); });

struct RefusedCase {
  const char* name;
  u32 id;
  Geometry g;
  std::map<std::string, u32> settings;
  const char* file;
  const char* text;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class MarkTableRefusedTest : public BbmTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(MarkTableRefusedTest, InitializeRaises553AndDeleteLeavesNothing) {
  const RefusedCase& c = GetParam();
  for (const auto& s : c.settings) Config().settings[s.first] = s.second;
  BadBlockMgr* m = Construct(c.id, c.g);
  Raised r = Catch([&] { m->Initialize(); });
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, c.text);
  EXPECT_EQ(r.file, c.file);
  EXPECT_EQ(Delete(m), 0u) << "host memory left after DeleteObj";
  EXPECT_EQ(PoolLive(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, MarkTableRefusedTest,
    ::testing::Values(
        RefusedCase{"BBMarkNoOffset", kBBMark, Geometry::ThisBuild(), {}, "..\\BBMgr_Skip_BBMark",
                    "Missing parameter: Bad Block Marker Offset"},
        RefusedCase{"BBMarkNoOffsetMasksGiven", kBBMark, Wide16(), {{kMasks, 1}},
                    "..\\BBMgr_Skip_BBMark", "Missing parameter: Bad Block Marker Offset"},
        RefusedCase{"BBMarkOffset32", kBBMark, Geometry::ThisBuild(), {{kOffset, 32}},
                    "..\\BBMgr_Skip_BBMark", "Parameter out of range: Bad Block Marker Offset"},
        RefusedCase{"BBMarkOffset32Wide16", kBBMark, Wide16(), {{kOffset, 32}, {kMasks, 1}},
                    "..\\BBMgr_Skip_BBMark", "Parameter out of range: Bad Block Marker Offset"},
        RefusedCase{"BBMarkOffsetAllOnes", kBBMark, Geometry::ThisBuild(), {{kOffset, 0xFFFFFFFFu}},
                    "..\\BBMgr_Skip_BBMark", "Parameter out of range: Bad Block Marker Offset"},
        RefusedCase{"BBMarkWide32", kBBMark, Wide32(), {{kOffset, 2}}, "..\\BBMgr_Skip_BBMark",
                    "device data width specified niether 16 nor 8!?"},
        RefusedCase{"Magellan16", kMagellan, Wide16(), {}, "..\\BBMgr_Magellan_Nav_Skip",
                    "device data width specified niether 16 nor 8!?"},
        RefusedCase{"Magellan32", kMagellan, Wide32(), {}, "..\\BBMgr_Magellan_Nav_Skip",
                    "device data width specified niether 16 nor 8!?"},
        RefusedCase{"Emp32", kEmp, Wide32(), {}, "..\\BBMgr_EMP_SDKR2A",
                    "device\tdata width specified niether 16\tnor\t8!?"}),
    [](const ::testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.name); });

struct SchemeCase {
  u32 id;
  const char* file;
  u32 entries;  // codes the table's memory holds
  std::map<std::string, u32> settings;
};

void PrintTo(const SchemeCase& c, std::ostream* os) { *os << "id 0x" << std::hex << c.id; }

class MarkTableSchemeTest : public BbmTest, public ::testing::WithParamInterface<SchemeCase> {
 protected:
  void SetUp() override {
    BbmTest::SetUp();
    for (const auto& s : GetParam().settings) Config().settings[s.first] = s.second;
  }
};

// The refused allocation is the scheme's next host allocation after
// construction: the table is the first memory Initialize asks the host for.
TEST_P(MarkTableSchemeTest, RefusedAllocationRaises553AndLeavesNoTable) {
  const SchemeCase& c = GetParam();
  BadBlockMgr* m = Construct(c.id, Geometry::ThisBuild());
  host().SetAllocFailure(host().AllocCalls() + 1, false);
  Raised r = Catch([&] { m->Initialize(); });
  EXPECT_EQ(host().FailedAllocs(), 1u);
  EXPECT_TRUE(r.raised);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "Allocation of BB mark table Failed.");
  EXPECT_EQ(r.file, c.file);
  EXPECT_EQ(m->GetSpecialBBmark(), nullptr);
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
}

// A second Initialize keeps the first table, whatever the settings say now.
// The scheme is pointed at a second host with other settings: this rig's host
// takes its settings only when it starts, and a restart would destroy the
// scheme. Any allocation the second Initialize made would show on that host.
TEST_P(MarkTableSchemeTest, SecondInitializeKeepsTheFirstTable) {
  const SchemeCase& c = GetParam();
  BadBlockMgr* m = Make(c.id, Geometry::ThisBuild());
  const u16* t = m->GetSpecialBBmark();
  ASSERT_NE(t, nullptr);
  const std::vector<u16> first(t, t + c.entries);
  const u32 allocs = host().AllocCalls();

  const std::vector<std::map<std::string, u32>> later = {
      {{kOffset, 9}, {kMasks, 2}},  // other values
      {},                           // the offset gone: no missing-setting error either
  };
  for (const auto& settings : later) {
    sim::HostConfig other_cfg = Config();
    other_cfg.settings = settings;
    other_cfg.settings["Bad block handling type"] = c.id;
    sim::Host other(other_cfg);
    m->m_flashapi_p = &other;
    Raised r = Catch([&] { m->Initialize(); });
    m->m_flashapi_p = &host();
    EXPECT_FALSE(r.raised) << r.code << " " << r.text;
    EXPECT_FALSE(other.SettingQueries().empty()) << "the second Initialize asked the other host";
    EXPECT_EQ(other.AllocCalls(), 0u);
    EXPECT_EQ(m->GetSpecialBBmark(), t);
    EXPECT_EQ(std::vector<u16>(t, t + c.entries), first);
  }
  EXPECT_EQ(host().AllocCalls(), allocs);
  EXPECT_EQ(Delete(m), 0u);
}

INSTANTIATE_TEST_SUITE_P(Schemes, MarkTableSchemeTest,
                         ::testing::Values(SchemeCase{kBBMark, "..\\BBMgr_Skip_BBMark", 32, {{kOffset, 2}}},
                                           SchemeCase{kMagellan, "..\\BBMgr_Magellan_Nav_Skip", 64, {}},
                                           SchemeCase{kEmp, "..\\BBMgr_EMP_SDKR2A", 9, {}}));

}  // namespace
}  // namespace bbmtest
