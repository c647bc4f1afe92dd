// Generic MPF NFC IMX25 BBT (0xFC) on the rig: its table page (the built-in
// bytes of unit 0, unit 1's code once the bitmap reaches it, the 16-bit
// page swapped before coding), the FF pages after it, the mark table, the
// four table blocks moved below bad blocks with their trace lines and the
// socket that has no room for them, the refusals, the read-back's own-block
// rule and refused host memory.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ecc/rs.h"
#include "frame/LM_Phapi.h"
#include "schemes/bbt/BBMgr_GMPF_NFC_IMX25_BBT.h"
#include "sim/Rtos.h"
#include "tests/schemes/bbt/Bbt0Oracle.h"
#include "tests/schemes/bbt/NfcRigFixture.h"

namespace bbmtest {
namespace {

// Exercises the 0xFC manager call by call, from its construction to the read-back of a table.
// Table pages are checked byte by byte, partly against fixed bytes and partly against a code
// recomputed from the delivered page. The mapping tests go through MakeMapped, which powers up
// with bad blocks on socket 0 only, so that the other sockets show the undisturbed mapping. Tests
// that loop over cases share one Config(), so each round has to put its settings in place before
// the manager is made and remove those that the next round must not see.
static_assert(sizeof(BBMgr_GMPF_NFC_IMX25_BBT) <= LM_Phapi::kPsHeapSize, "pool");

using bbt0test::Bytes;

const u32 kImx25 = 0xFC;
const char* const kImx25File = "..\\BBMgr_GMPF_NFC_IMX25_BBT";

// Codes the unit that starts at unit_at, from the bytes as delivered. A match therefore shows only
// that the code fits its unit; the table and marker bytes need checks of their own. The codec
// writes nine bytes, hence the size of out.
std::vector<u8> Code(const std::vector<u8>& page, size_t unit_at) {
  std::vector<u8> out(9);
  ecc::ImxNfcRsCode(page.data() + unit_at, out.data());
  return out;
}

class NfcImx25Test : public NfcRigTest {
 protected:
  std::vector<u8> TablePage(const Geometry& g, const std::vector<u32>& bad0, u32 blk) {
    return NfcRigTest::TablePage(kImx25, g, bad0, blk);
  }
  // Partitions {0, 999, 990} and the table partition {1000, 1023, 0}.
  BadBlockMgr* MakeMapped(const std::vector<u32>& bad0, u32 table_start = 1000) {
    // The first partition ends just below the table partition, but never above 999: with
    // table_start 1020, blocks 1000 .. 1019 belong to neither. Its length stays 990, so
    // table_start must be at least 990 or the partition would be shorter than its data.
    Use({{0, table_start - 1 < 999 ? table_start - 1 : 999, 990}, {table_start, 1023, 0}});
    BadBlockMgr* m = Make(kImx25, Geometry());
    const std::vector<u32> bad[4] = {bad0, {}, {}, {}};
    // Dropped before power-up, so that the trace lines found later come from this mapping and not
    // from an earlier round.
    sim::ClearDebugLines();
    EXPECT_EQ(PowerUpSeries(m, bad), 0);
    return m;
  }
};

// ---- the table page ----

TEST_F(NfcImx25Test, EightBitPageCodesUnitZeroOnly) {
  const std::vector<u8> page = TablePage(Geometry(), {}, 1023);
  ASSERT_EQ(page.size(), 2112u);
  std::vector<u8> want(2112, 0xFF);
  const std::vector<u8> head = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF,
                                0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
  std::copy(head.begin(), head.end(), want.begin() + 512);
  EXPECT_EQ(page, want);
  EXPECT_TRUE(sim::DebugContains("PageDataGet Blk:1023 P:0 S:2112\n"));
  // The codec's line, written in pieces.
  std::string debug;
  // Joined first, because a search in single lines would miss text that is split over several of
  // them.
  for (const std::string& l : sim::DebugLines()) debug += l;
  EXPECT_NE(debug.find("ECC : C8 7C A1 AC F5 D9 62 B7 EB \n"), std::string::npos);
}

TEST_F(NfcImx25Test, MirrorAndBadBlocks) {
  const std::vector<u8> page = TablePage(Geometry(), {3, 600}, 1022);
  ASSERT_EQ(page.size(), 2112u);
  EXPECT_EQ(Bytes(page, 512, 7), (std::vector<u8>{0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF}));
  EXPECT_EQ(page[0], 0x3F);
  // 600 / 4 is byte 150 and 600 % 4 is 0, so the lowest two bits are cleared.
  EXPECT_EQ(page[150], 0xFC);  // block 600
  EXPECT_EQ(Bytes(page, 519, 9), Code(page, 0));
  // 1047 is 528 + 519, the code position of unit 1. The 256 table bytes of 1024 blocks all fit in
  // unit 0, so unit 1 stays uncoded.
  EXPECT_EQ(Bytes(page, 1047, 9), std::vector<u8>(9, 0xFF));
}

// Table byte 512 (block 2048) lies past unit 0's spare, in unit 1, which
// is then coded too.
TEST_F(NfcImx25Test, BitmapInUnitOneCodesIt) {
  const std::vector<u8> page = TablePage(Geometry::With(4096, 2, 2048, 64, 8, 20), {2048}, 4095);
  ASSERT_EQ(page.size(), 2112u);
  // 2048 / 4 is table byte 512, which moves up by the 16 spare and code bytes of unit 0 to page
  // byte 528; page byte 512 keeps the marker.
  EXPECT_EQ(page[528], 0xFC);
  EXPECT_EQ(page[512], 0x42);
  EXPECT_EQ(Bytes(page, 519, 9), Code(page, 0));
  EXPECT_EQ(Bytes(page, 1047, 9), Code(page, 528));
  // Rules out a match between two runs of FF, which would look the same as a unit that was never
  // coded.
  EXPECT_NE(Bytes(page, 1047, 9), std::vector<u8>(9, 0xFF));
}

// The built-in bytes stay in place, the page is swapped in pairs, then
// coded: the code covers the built-in byte the swap moved to 518.
TEST_F(NfcImx25Test, SixteenBitPageIsSwappedBeforeItIsCoded) {
  const std::vector<u8> page = TablePage(Geometry::With(1024, 64, 1024, 32, 16, 20), {}, 1023);
  ASSERT_EQ(page.size(), 2112u);
  // Before the swap, bytes 518 and 519 are FF and C8, as on the 8-bit page of an empty table. The
  // swap puts C8 at 518, and the new code then fills 519 .. 527, so nothing else of the built-in
  // code is left.
  EXPECT_EQ(Bytes(page, 512, 16), (std::vector<u8>{0x62, 0x42, 0x30, 0x74, 0xFF, 0x01, 0xC8, 0x96, 0x5E, 0x5D,
                                                   0x0E, 0xC3, 0xAB, 0x0A, 0xD5, 0x71}));
}

TEST_F(NfcImx25Test, TableBlocksProgramFfAfterTheTablePage) {
  Use(PartsFor(1024));
  BadBlockMgr* m = Make(kImx25, Geometry());
  const std::vector<u32> bad[4];
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Window w(Geometry(), 1020, 4);
  for (u32 blk : {1022u, 1023u}) {
    const Delivered d = PageData(m, w, blk, 1);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
    ASSERT_NE(d.data[0], nullptr);
    EXPECT_EQ(std::vector<u8>(d.data[0], d.data[0] + 2112), std::vector<u8>(2112, 0xFF)) << blk;
  }
  for (u32 blk : {1020u, 1021u}) {
    const Delivered d = PageData(m, w, blk, 0);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_SAME_FOR_ALL);
    ASSERT_NE(d.data[0], nullptr);
    // Compares addresses, not contents: the manager must hand on the window's own page 0 of the
    // block. The window starts at block 1020, and each block takes 64 * 2112 bytes in it.
    EXPECT_EQ(d.data[0], w.buf.data() + (blk - 1020) * 64 * 2112) << "the image page";
  }
}

// ---- the mark table ----

TEST_F(NfcImx25Test, MarkTable) {
  struct Case {
    const char* name;
    Geometry g;
    int offset;  // -1: absent
    std::map<u32, u16> codes;
  };
  // The offset setting counts bytes while the table is indexed by word, so on a 16-bit device
  // offset 11 selects entry 5. A configured offset is added to the default entry, as with entries
  // 0 and 7 in the second case.
  const Case cases[] = {
      {"2048 bytes, 8-bit", Geometry(), -1, {{0, 3}}},
      {"offset 7", Geometry(), 7, {{0, 3}, {7, 3}}},
      {"512 bytes, 8-bit", Geometry::With(1024, 32, 512, 16, 8, 20), -1, {{5, 3}}},
      {"16-bit, offset 11", Geometry::With(1024, 64, 1024, 32, 16, 20), 11, {{0, 1}, {5, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Use(PartsFor(1024));
    if (c.offset >= 0) Config().settings["Bad Block Marker Offset"] = (u32)c.offset;
    Stop();
    Raised r;
    BadBlockMgr* m = MakeCaught(kImx25, c.g, &r);
    // The 512-byte page is refused after the mark table is built.
    EXPECT_EQ(r.raised, c.g.main_words == 512);
    ASSERT_TRUE(m->HasSpecialBBmark());
    const u16* t = m->GetSpecialBBmark();
    ASSERT_NE(t, nullptr);
    for (u32 k = 0; k < 64; ++k) {
      const u16 want = k == 63 ? (u16)BBMARK_CODE_END : c.codes.count(k) ? c.codes.at(k) : (u16)BBMARK_CODE_SKIP;
      EXPECT_EQ(t[k], want) << k;
    }
    // Without this the offset of 7 would still be set in the next case, which expects it to be
    // absent.
    Config().settings.erase("Bad Block Marker Offset");
    EXPECT_EQ(Delete(m), 0u);
  }
}

// ---- refusals ----

TEST_F(NfcImx25Test, RefusalsLeaveTheJobMapAlone) {
  struct Case {
    const char* name;
    bbt0test::Partitions parts;
    Geometry g;
    std::map<std::string, u32> extra;
    u32 code;
    const char* text;
  };
  const Geometry wide = Geometry::With(1024, 64, 1024, 32, 16, 20);
  // Most cases sit just past a limit: {1021, 1023} holds three blocks where four are needed, {0,
  // 99} has 100 blocks for a length of 101, and end 1024 is one past the last block. Offset 63, or
  // 126 halved for 16-bit words, would fall on entry 63, which holds the end code of the mark
  // table.
  const Case cases[] = {
      {"no used partition", {}, Geometry(), {}, 553, "No used partition: QMP Partition 1 Start is -1."},
      {"table partition below the top", {{0, 999, 990}}, Geometry(), {}, 553,
       "BB-table partition must end at the device's last block and hold at least four blocks."},
      {"table partition of three blocks", {{0, 1020, 990}, {1021, 1023, 0}}, Geometry(), {}, 553,
       "BB-table partition must end at the device's last block and hold at least four blocks."},
      {"length above size", {{0, 99, 101}, {1000, 1023, 0}}, Geometry(), {}, 553, "Partition length exceeds part size."},
      {"overlap", {{0, 999, 990}, {999, 1023, 0}}, Geometry(), {}, 553, "Partition overlap."},
      {"end past the device", {{0, 1024, 990}}, Geometry(), {}, 553, "Partition End Address exceeds device size."},
      {"offset 63, 8-bit", {{0, 999, 990}, {1000, 1023, 0}}, Geometry(), {{"Bad Block Marker Offset", 63}}, 553,
       "Invalid setting for \"Bad Block Marker Offset\""},
      {"offset 126, 16-bit", {{0, 999, 990}, {1000, 1023, 0}}, wide, {{"Bad Block Marker Offset", 126}}, 553,
       "Invalid setting for \"Bad Block Marker Offset\""},
      {"512 + 16 pages", {{0, 999, 990}, {1000, 1023, 0}}, Geometry::With(1024, 32, 512, 16, 8, 20), {}, 552,
       "i.MX25 BB-table needs 2048+64 byte pages and at most 4096 blocks"},
      {"4097 blocks", {{0, 999, 990}, {1000, 4096, 0}}, Geometry::With(4097, 2, 2048, 64, 8, 20), {}, 552,
       "i.MX25 BB-table needs 2048+64 byte pages and at most 4096 blocks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Use(c.parts, c.extra);
    Config().map_blocks = c.g.blocks;
    Stop();
    Raised r;
    BadBlockMgr* m = MakeCaught(kImx25, c.g, &r);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.file, kImx25File);
    // A refusal must come before any block flag of the job is changed.
    EXPECT_TRUE(FlagCalls().empty());
    EXPECT_EQ(Delete(m), 0u);
    for (const auto& e : c.extra) Config().settings.erase(e.first);
    // Partitions and offsets of one case must not reach the next, which may set fewer of them.
    Config().settings.clear();
  }
}

TEST_F(NfcImx25Test, RefusedHostMemoryLeaksNothing) {
  // Each round makes a different allocation fail. Since every round expects a refusal, the upper
  // bound must not exceed the number of allocations made during construction.
  for (u32 at = 1; at <= 10; ++at) {
    SCOPED_TRACE("allocation " + std::to_string(at));
    Use(PartsFor(1024));
    Config().alloc_fail_at = at;
    Stop();
    Raised r;
    BadBlockMgr* m = MakeCaught(kImx25, Geometry(), &r);
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.text, "Malloc is not successful.");
    EXPECT_EQ(Delete(m), 0u);
  }
}

// ---- the table blocks ----

TEST_F(NfcImx25Test, TableBlocksMoveBelowBadBlocks) {
  struct Case {
    const char* name;
    std::vector<u32> bad;
    u32 phys[4];  // of logical 1023 .. 1020
    std::vector<std::string> lines;
  };
  // Table blocks are placed from the top down, each on the next good block below the previous one.
  // With 1019 and 1021 bad, logical 1021 goes to 1020 and logical 1020 then has to pass over 1019
  // to 1018.
  const Case cases[] = {
      {"none", {}, {1023, 1022, 1021, 1020}, {}},
      {"1023",
       {1023},
       {1022, 1021, 1020, 1019},
       {"Mapped socket: 4  BB/PP-table 1023 blocks to: 1022 \n", "Mapped socket: 4  BB/PP-table 1022 blocks to: 1021 \n",
        "Mapped socket: 4  BB/PP-table 1021 blocks to: 1020 \n", "Mapped socket: 4  BB/PP-table 1020 blocks to: 1019 \n"}},
      {"1021 and 1019", {1019, 1021}, {1023, 1022, 1020, 1018}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BadBlockMgr* m = MakeMapped(c.bad);
    for (u32 k = 0; k < 4; ++k) {
      EXPECT_EQ(Translate(m, 1023 - k).phys[0], c.phys[k]) << 1023 - k;
      // Socket 1 has no bad blocks, so its table blocks stay in place whatever happens on socket
      // 0.
      EXPECT_EQ(Translate(m, 1023 - k).phys[1], 1023 - k);
    }
    for (const std::string& l : c.lines) EXPECT_TRUE(sim::DebugContains(l)) << l;
    EXPECT_TRUE(Fails().empty());
    EXPECT_TRUE(EventLog().empty() || EventLog().back().find("Mapped") == std::string::npos);
    Stop();
  }
}

// A table partition {1020, 1023} with 1023 bad has room for three table
// blocks: the fourth would land on the partition below.
TEST_F(NfcImx25Test, NoRoomInTheTablePartitionFailsTheSocket) {
  // Logical 1023, 1022 and 1021 take 1022, 1021 and 1020, and the next block down, 1019, is
  // outside the partition. MakeMapped still expects 0 from power-up, because three sockets remain.
  BadBlockMgr* m = MakeMapped({1023}, 1020);
  EXPECT_TRUE(Logged("Too many bad (1) blocks in part 1 on DUT4"));
  const std::vector<FailCall> f = Fails();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].op, 6);
  EXPECT_EQ(f[0].mask, 0x01);
  EXPECT_EQ(f[0].addr, 1u);
  EXPECT_EQ(f[0].value, 0x4444);
  EXPECT_EQ(Translate(m, 1023).phys[0], 1022u);
  // The table block that found no room translates to its own number.
  EXPECT_EQ(Translate(m, 1020).phys[0], 1020u) << "no table block below the partition";
  EXPECT_EQ(Translate(m, 1019).phys[0], 1019u);
}

// The same failure on the job's only socket ends the scan.
TEST_F(NfcImx25Test, NoSocketLeftEndsTheScan) {
  // With socket 0 alone in the job, the failure leaves nobody to go on with, and the series
  // returns 1 instead of 0.
  Config().job_sockets = 0x01;
  Use({{0, 1019, 990}, {1020, 1023, 0}});
  BadBlockMgr* m = Make(kImx25, Geometry());
  const std::vector<u32> bad[4] = {{1023}, {}, {}, {}};
  EXPECT_EQ(PowerUpSeries(m, bad), 1);
  EXPECT_EQ(Fails().size(), 1u);
}

// ---- read-back ----

// The table read at index 0 (block 1020) lists its own block: that block is
// selected in both maps.
TEST_F(NfcImx25Test, OwnBlockIsSelected) {
  Use(PartsFor(1024));
  BadBlockMgr* m = Make(kImx25, Geometry());
  m->BB_InitialHandleBBMark();
  std::vector<std::vector<u16>> all(4, std::vector<u16>(2112, 0x00FF));
  const u8 marker[6] = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF};
  for (u32 k = 0; k < 6; ++k) all[0][512 + k] = marker[k];
  // Byte 255 describes blocks 1020 .. 1023; 0xFC clears the pair of the first.
  all[0][255] = 0xFC;  // block 1020
  all[0][1116] = 0xFC;  // table byte 1100 with the first unit's spare passed over: block 4400, past the device
  u16* data[4] = {all[0].data(), all[1].data(), all[2].data(), all[3].data()};
  // Earlier calls may already have recorded flags, so only those added after this count are
  // examined.
  const size_t before = FlagCalls().size();
  const size_t posted = EventLog().size();
  sim::ClearDebugLines();
  EXPECT_EQ(m->BB_TableAnalyzeResult(0, data), 1);
  const std::vector<FlagCall> calls(FlagCalls().begin() + (long)before, FlagCalls().end());
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].map, BLOCK_MAP_ERASE);
  EXPECT_EQ(calls[1].map, BLOCK_MAP_PROGRAM);
  for (int k = 0; k < 2; ++k) {
    EXPECT_EQ(calls[k].block, 1020u);
    EXPECT_TRUE(calls[k].on);
  }
  // The flags for erase and program come first and the apply call last, one for both maps.
  EXPECT_TRUE(calls[2].apply);
  EXPECT_TRUE(sim::DebugContains("BBmark found: s:4 b:1020 i:0, Enabling Erase & Program for BBTABLE block.\n"));
  EXPECT_TRUE(sim::DebugContains("BB-Signature found in device: 4  block: 1020  index: 0\n"));
  // Page:3fc is block 1020 in hex, p_size:800 is 2048, and the closing 42 62 are the first two
  // marker bytes.
  EXPECT_TRUE(sim::DebugContains("GMPF_NFC_BBT_ECC- Hello=>Dut:0 Page:3fc indx:0 p_size:800 A_dut:f dut:0,42 62\n"));
  EXPECT_EQ(EventLog().size(), posted) << "the read-back lines go to the debug channel only";
  std::vector<u8> info(1024);
  // Only socket 0 was given a table; the pages of the other three are all FF.
  SetActive(0x1);
  ASSERT_EQ(m->BB_GetBadBlockInfo(info.data()), 1);
  // Neither block 1020, which the table does list, nor the entry past the device is reported as
  // bad.
  for (u32 b = 0; b < 1024; ++b) EXPECT_EQ(info[b], 0) << b;
}

}  // namespace
}  // namespace bbmtest
