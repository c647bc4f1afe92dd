// Generic MPF NFC BBT ECC (0xDC, i.MX35) on the rig: its table page with
// the built-in code of unit 0 and the code of every unit, the codec check
// line, the 16-bit page with and without the byte-order option, the
// geometry refusal, the raised debug level, the read-back placement and the
// own-block rule by debug level.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ecc/rs.h"
#include "frame/LM_Phapi.h"
#include "schemes/bbt/BBMgr_GMPF_NFC_IMX35_BBT.h"
#include "tests/schemes/bbt/Bbt0Oracle.h"
#include "tests/schemes/bbt/NfcRigFixture.h"

namespace bbmtest {
namespace {

// Keeps the scheme object within the heap that the pool offers; growth beyond it shows at compile
// time.
static_assert(sizeof(BBMgr_GMPF_NFC_IMX35_BBT) <= LM_Phapi::kPsHeapSize, "pool");

using bbt0test::Bytes;

const u32 kImx35 = 0xDC;
const char* const kImx35File = "..\\BBMgr_GMPF_NFC_IMX35_BBT";

class NfcImx35Test : public NfcRigTest {
 protected:
  void Use(u32 blocks, const std::map<std::string, u32>& extra = {}) { NfcRigTest::Use(PartsFor(blocks), extra); }
  std::vector<u8> TablePage(const Geometry& g, const std::vector<u32>& bad0, u32 blk,
                            const std::map<std::string, u32>& extra = {}) {
    return NfcRigTest::TablePage(kImx35, g, bad0, blk, extra);
  }
};

const std::vector<u8> kMainHead = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF};
// Not simply the main marker backwards: this one starts with 31, while the main one ends with 30.
const std::vector<u8> kMirrorHead = {0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF};

struct Imx35PageCase {
  const char* name;
  std::vector<u32> bad;
  u32 blk;
  std::vector<u8> head;  // page bytes 512 .. 518
  std::vector<u8> code;  // page bytes 519 .. 527
  // Page byte to value, for the bytes that are not FF outside the marker and the code.
  std::map<u32, u8> bitmap;
};

void PrintTo(const Imx35PageCase& c, std::ostream* os) { *os << c.name; }

class Imx35PageTest : public NfcImx35Test, public ::testing::WithParamInterface<Imx35PageCase> {};

// Units 1 .. 3 stay all FF, and an all-FF unit codes to nine FF bytes.
TEST_P(Imx35PageTest, HoldsMarkerBitmapAndUnitCodes) {
  const Imx35PageCase& c = GetParam();
  const std::vector<u8> page = TablePage(Geometry(), c.bad, c.blk);
  ASSERT_EQ(page.size(), 2112u);
  std::vector<u8> want(2112, 0xFF);
  std::copy(c.head.begin(), c.head.end(), want.begin() + 512);
  std::copy(c.code.begin(), c.code.end(), want.begin() + 519);
  for (const auto& b : c.bitmap) want[b.first] = b.second;
  EXPECT_EQ(page, want);
}

// The bitmap has two bits per block, lowest block in the lowest bits, and a bad block has both
// cleared. Block 3 owns bits 6 and 7 of byte 0, so FF becomes 3F. Main and mirror have the same
// bitmap but different codes, because the code covers the marker as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, Imx35PageTest,
    ::testing::Values(
        Imx35PageCase{"NoBadBlocksMain", {}, 1023, kMainHead, {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}, {}},
        Imx35PageCase{"NoBadBlocksMirror", {}, 1022, kMirrorHead, {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35}, {}},
        Imx35PageCase{"Block3Main", {3}, 1023, kMainHead, {0x75, 0xEB, 0xBB, 0x73, 0x7E, 0xC0, 0x84, 0x28, 0x09}, {{0, 0x3F}}},
        Imx35PageCase{"Block3Mirror", {3}, 1022, kMirrorHead, {0x75, 0xBC, 0x91, 0x19, 0xBB, 0x83, 0x0D, 0x04, 0xD7}, {{0, 0x3F}}}),
    [](const ::testing::TestParamInfo<Imx35PageCase>& i) { return std::string(i.param.name); });

// Bitmap byte 600 lies in unit 1, at page byte 616; unit 1's code is the
// library's code of that unit, the other units' nine FF bytes.
TEST_F(NfcImx35Test, BitmapPassesOverEverySpareArea) {
  // 8192 blocks at four per byte need 2048 bitmap bytes, which fills the 512 data bytes of all
  // four units. Block 2400 is byte 600, bits 0 and 1, giving FC; block 8191 is byte 2047, bits 6
  // and 7, giving 3F at 1584 + 511 = 2095.
  const std::vector<u8> page = TablePage(Geometry::With(8192, 2, 2048, 64, 8, 20), {2400, 8191}, 8191);
  ASSERT_EQ(page.size(), 2112u);
  EXPECT_EQ(page[616], 0xFC);
  EXPECT_EQ(page[2095], 0x3F);  // bitmap byte 2047, the last of unit 3
  u8 code[9];
  // Units are 528 bytes apart and the code starts 519 bytes into each, so unit 1's is at 1047 and
  // unit 3's at 2103, the last nine bytes of the page.
  ecc::ImxNfcRsCode(page.data() + 528, code);
  EXPECT_EQ(Bytes(page, 1047, 9), std::vector<u8>(code, code + 9));
  ecc::ImxNfcRsCode(page.data() + 1584, code);
  EXPECT_EQ(Bytes(page, 2103, 9), std::vector<u8>(code, code + 9));
  EXPECT_TRUE(bbt0test::AllAre(page, 1575, 1584, 0xFF));
  std::vector<u8> cleared = page;
  // With the two known bytes put back to FF, the data and spare bytes of the units checked below
  // must be FF throughout; the ranges stop short of the codes.
  cleared[616] = cleared[2095] = 0xFF;
  EXPECT_TRUE(bbt0test::AllAre(cleared, 0, 512, 0xFF));
  EXPECT_TRUE(bbt0test::AllAre(cleared, 528, 1047, 0xFF));
  EXPECT_TRUE(bbt0test::AllAre(cleared, 1584, 2103, 0xFF));
}

TEST_F(NfcImx35Test, SixteenBitPageIsSwappedUnlessTheByteOrderOptionIsSet) {
  // The bytes change places in pairs across the whole spare area. The fourth pair straddles the
  // start of the code: FF at 518 and C8 at 519 become C8 FF.
  const std::vector<u8> swapped = {0x62, 0x42, 0x30, 0x74, 0xFF, 0x01, 0xC8, 0xFF,
                                   0xA1, 0x7C, 0xF5, 0xAC, 0x62, 0xD9, 0xEB, 0xB7};
  const std::vector<u8> plain = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xC8,
                                 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
  for (int option : {0, 1}) {
    SCOPED_TRACE("option " + std::to_string(option));
    Config().option_byte_order = option;
    const std::vector<u8> page = TablePage(Geometry::Wide16(), {}, 1023);
    ASSERT_EQ(page.size(), 2112u);
    EXPECT_EQ(Bytes(page, 512, 16), option == 0 ? swapped : plain);
    std::vector<u8> rest = page;
    std::fill(rest.begin() + 512, rest.begin() + 528, 0xFF);
    EXPECT_TRUE(bbt0test::AllAre(rest, 0, 2112, 0xFF));
    // The manager of this round has to go before the next round builds one with the other option.
    Stop();
  }
  Config().option_byte_order = 0;
}

// A debug level of 0 counts as 1: banner, codec check and unit 0's line;
// no "PageDataGet Blk" line at any level.
TEST_F(NfcImx35Test, DebugLevelZeroCountsAsOne) {
  TablePage(Geometry(), {}, 1023, {{"Debug Messages in Eventlog", 0}});
  bool banner = false;
  const std::string tail = "    Bbt-P?:0 dbg:1";
  // The banner carries a build date in the middle, so only its beginning and end are compared. The
  // length test comes before the subtraction, which would wrap for a line shorter than the tail.
  for (const std::string& l : EventLog())
    banner |= l.rfind("BBMgr_GMPF_NFC_BBT_ECC was built on ", 0) == 0 && l.size() > tail.size() &&
              l.substr(l.size() - tail.size()) == tail;
  EXPECT_TRUE(banner);
  // The check line and the table line show the same nine bytes, those the page without bad blocks
  // holds.
  EXPECT_TRUE(Logged("ecc-SanityChk blk:1023  C8 7C A1 AC F5 D9 62 B7 EB"));
  EXPECT_TRUE(Logged("ecc-tbl0Check blk:1023  C8 7C A1 AC F5 D9 62 B7 EB"));
  EXPECT_EQ(LoggedStarting("ecc-tbl1Check"), 0u);
  EXPECT_EQ(LoggedStarting("PageDataGet Blk:"), 0u);
  EXPECT_EQ(LoggedStarting("BB-TABLE ECC Calculation Error!"), 0u);
}

TEST_F(NfcImx35Test, DebugLevelThreeShowsEveryUnitsCode) {
  TablePage(Geometry(), {3}, 1023, {{"Debug Messages in Eventlog", 3}});
  // Bytes are logged without a leading zero, so the last code byte 09 appears as 9.
  EXPECT_TRUE(Logged("ecc-tbl0Check blk:1023  75 EB BB 73 7E C0 84 28 9"));
  for (const char* l : {"ecc-tbl1Check blk:1023  FF FF FF FF FF FF FF FF FF", "ecc-tbl2Check blk:1023  FF FF FF FF FF FF FF FF FF",
                        "ecc-tbl3Check blk:1023  FF FF FF FF FF FF FF FF FF"})
    EXPECT_TRUE(Logged(l)) << l;
  EXPECT_TRUE(Logged("Dut: 4 Tbl:1: Adding B.Blk#    3 loc:   0 dat:3f  3"));
}

TEST_F(NfcImx35Test, RefusesPagesOtherThanTheInterleavedOne) {
  // The page size matters only when the scheme has to build a table. With BBT Enabled at 1 the
  // same 512 + 16 byte page is accepted.
  for (u32 enabled : {0u, 1u}) {
    Use(1024, {{"BBT Enabled", enabled}});
    Raised r;
    MakeCaught(kImx35, Geometry::With(1024, 32, 512, 16, 8, 20), &r);
    EXPECT_EQ(r.raised, enabled == 0);
    if (enabled == 0) {
      EXPECT_EQ(r.code, 552u);
      EXPECT_EQ(r.text, "i.MX35 BB-table needs 2048+64 byte pages and at most 8192 blocks");
      EXPECT_EQ(r.file, kImx35File);
    }
    Stop();
  }
}

// ---- the read-back ----

std::vector<u16> TargetValues(const std::map<u32, u8>& bytes) {
  std::vector<u16> v(2112, 0xFF);
  const u8 marker[6] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF};
  for (u32 k = 0; k < 6; ++k) v[512 + k] = marker[k];
  for (const auto& b : bytes) v[b.first] = b.second;
  return v;
}

// Socket s alone reads the given page, and the other three read an erased one, so what is found
// can only come from s.
int Analyze(BadBlockMgr* m, int idx, u32 s, std::vector<u16> values) {
  std::vector<std::vector<u16>> all(4, std::vector<u16>(2112, 0x00FF));
  all[s] = std::move(values);
  u16* data[4] = {all[0].data(), all[1].data(), all[2].data(), all[3].data()};
  return m->BB_TableAnalyzeResult(idx, data);
}

TEST_F(NfcImx35Test, ReadsTheBitmapPastEverySpareArea) {
  UseFor(Geometry::With(8192, 2, 2048, 64, 8, 20), {{"BBT Enabled", 1}});
  auto* m = static_cast<GmpfBbtFramework*>(Make(kImx35, Geometry::With(8192, 2, 2048, 64, 8, 20)));
  m->BB_InitialHandleBBMark();
  // Table byte 1100 at page byte 1132; page byte 1116 is table byte 1084.
  EXPECT_EQ(Analyze(m, 3, 2, TargetValues({{1132, 0xCF}, {1116, 0x3F}})), 1);
  std::vector<u8> info(8192);
  ASSERT_EQ(m->BB_GetBadBlockInfo(info.data()), 1);
  std::set<u32> bad;
  for (u32 b = 0; b < 8192; ++b)
    if (info[b] & 4) bad.insert(b);
  EXPECT_EQ(bad, (std::set<u32>{4339, 4402}));
  EXPECT_TRUE(Logged("GMPF_NFC_BBT_ECC- Searching BB-tbl pageindex:#0 Blk#:1ffc Psize:800") == false);
  EXPECT_TRUE(Logged("BB-Signature found in device: 2  block: 8191  index: 3"));
}

// The table read at index 0 lists its own block 1020: level 1 deselects the
// main table block for erase and program, level 2 selects it.
TEST_F(NfcImx35Test, OwnBlockRuleFollowsTheDebugLevel) {
  for (u32 level : {1u, 2u}) {
    SCOPED_TRACE("level " + std::to_string(level));
    Use(1024, {{"Debug Messages in Eventlog", level}});
    BadBlockMgr* m = Make(kImx35, Geometry());
    m->BB_InitialHandleBBMark();
    // Making the manager has set flags already, so only calls after this point are judged.
    const size_t before = FlagCalls().size();
    // Table byte 255 covers blocks 1020..1023, and FC clears the lowest pair, block 1020.
    EXPECT_EQ(Analyze(m, 0, 0, TargetValues({{255, 0xFC}})), 1);
    const std::vector<FlagCall> calls(FlagCalls().begin() + (long)before, FlagCalls().end());
    const bool on = level == 2;
    EXPECT_TRUE(Logged(std::string("BBmark found: s:4 b:1020 i:0 ofst:0, ") + (on ? "Enabling" : "Disabling") +
                       " Erase & Program for BBTABLE block."));
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].map, BLOCK_MAP_ERASE);
    EXPECT_EQ(calls[1].map, BLOCK_MAP_PROGRAM);
    for (int k = 0; k < 2; ++k) {
      // The flags change on the main table block 1023, although the block found in the table is
      // 1020. One apply follows the two changes.
      EXPECT_EQ(calls[k].block, 1023u);
      EXPECT_EQ(calls[k].on, on);
    }
    EXPECT_TRUE(calls[2].apply);
    EXPECT_TRUE(Logged("GMPF_NFC_BBT_ECC- Searching BB-tbl pageindex:#0 Blk#:3fc Psize:800"));
    Stop();
  }
}

}  // namespace
}  // namespace bbmtest
