// The "MTK WCT/SE2/CS5 Style" scheme (0xB2) under FMD 4 on the scheme rig,
// this build's device (1024 blocks of 64 pages of 2048 + 64, at most 20
// bad): settings and their refusals, the job flags, the code placement of
// feature formats 3, 2 and 1, the FS regions, and the clean-up.
//
// Fixture: partitions (Start, Size) P0 (2, 4), P1 (6, 4), P2 (12, 8); the FS
// area from logical 40 on physical 64 .. 575 (two regions); the map table
// lies in header block 1: its page 0 is the pattern page, page 1 holds L
// = 300 and the values v[l] = l. T = 340, so pattern blocks 340 and 341.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "ecc/hamming.h"
#include "frame/LM_Phapi.h"
#include "platform/endian.h"
#include "schemes/mediatek/BBMgr_MTK_WCT.h"
#include "sim/Host.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/kit/Traces.h"
#include "tests/schemes/mediatek/MtkWctRig.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_MTK_WCT) <= LM_Phapi::kPsHeapSize, "pool");

constexpr u32 kWct = 0xB2;
constexpr u32 kNone = 0xFFFFFFFFu;
const char kFile[] = "..\\BBMgr_MTK_WCT.cpp";

using wctrig::Fdm5Header;
using wctrig::Part;
// Logical first..last at phys_first.. on a socket.
struct Span {
  u32 first, last, phys;
};

class WctTest : public WctRig {
 public:
  // FMD 4 with feature format f; the map table at M = B + Q with L values
  // v[l] = l.
  void Fmd4(u32 f, u32 fs_phys = 64, u32 l = 300) {
    if (f == 2)
      Fmd4Layout(f, {{2, 4, 0, 0}, {6, 4, 0, 0}, {12, 8, 0, 12}, {22, 6, 0, 0}}, fs_phys, l);
    else if (f == 1)
      Fmd4Layout(f, {{2, 4, 0, 0}, {6, 4, 0, 0}, {12, 8, 0, 0}, {22, 6, 0, 0}}, fs_phys, l);
    else
      Fmd4Layout(f, {{2, 4, 0, 0}, {6, 4, 0, 0}, {12, 8, 0, 0}}, fs_phys, l);
  }
  // FMD 5, feature format 1: P0 (2, 3), P1 (5, 2), P2 (7, 2), P3 (9, 3),
  // the FS partition P4 (20, 8); the code-block table (64 entries, entry i
  // = i + table_base) at main byte 64 * 2048 (block 1's first main byte);
  // P4's one region: 1 head block, 2 groups, 12 entries, 6 data blocks,
  // reserve from entry 6, a 64-byte mapping table; entries 30..41 with
  // groups 0 1 0 1 0 1 | 1 0 1 0 1 0.
  void Fmd5(const Fdm5Header& h = Fdm5Header(), u32 table_base = 0) {
    Fmd5Layout({{2, 3, 0, 0}, {5, 2, 0, 0}, {7, 2, 0, 0}, {9, 3, 0, 0}, {20, 8, 0x04, 0}}, h,
               [=](u32 i) { return i + table_base; });
  }
  static BBMgr_MTK_WCT& Wct(BadBlockMgr* m) { return *static_cast<BBMgr_MTK_WCT*>(m); }
  BadBlockMgr* Ready() { return ReadyAs(kWct); }
  void ExpectRuns(BadBlockMgr* m, u32 s, const std::vector<Span>& runs) {
    for (const Span& r : runs)
      for (u32 l = r.first; l <= r.last; ++l)
        ASSERT_EQ(Translate(m, l).phys[s], r.phys + (l - r.first)) << "socket " << s << " logical " << l;
  }
  std::vector<std::string> Lines(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& l : EventLog())
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }
};

const std::vector<u32> kBad[4] = {{}, {3}, {5, 17, 65}, {1, 320}};

// Feature format 3: the job flags, the code area skip-mapped from block 0,
// and the FS blocks and pattern blocks by regions on every socket.
TEST_F(WctTest, Format3CodeAndFsRegionsPerSocket) {
  Fmd4(3);
  BadBlockMgr* m = Ready();
  for (u32 b : {0u, 1u, 10u, 11u, 20u, 39u, 342u, 500u, 1023u})
    EXPECT_FALSE(host().BlockSelected(BLOCK_MAP_PROGRAM, b)) << b;
  for (u32 b : {2u, 6u, 12u, 340u, 341u})
    EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_PROGRAM, b)) << b;
  ASSERT_EQ(PowerUpSeries(m, kBad), 0);
  EXPECT_TRUE(Fails().empty());
  const std::vector<Span> want[4] = {
      {{2, 39, 0}, {40, 283, 65}, {284, 339, 321}, {340, 340, 64}, {341, 341, 320}},
      {{2, 4, 0}, {5, 39, 4}, {40, 283, 65}, {284, 339, 321}, {340, 340, 64}, {341, 341, 320}},
      {{2, 6, 0}, {7, 17, 6}, {18, 39, 18}, {40, 282, 66}, {283, 339, 321}, {340, 340, 64},
       {341, 341, 320}},
      {{2, 2, 0}, {3, 39, 2}, {40, 283, 65}, {284, 339, 322}, {340, 340, 64}, {341, 341, 321}},
  };
  for (u32 s = 0; s < 4; ++s) ExpectRuns(m, s, want[s]);
  // A block no map reaches goes to the device's last block, traced once.
  sim::ClearDebugLines();
  const Placed p = Translate(m, 0);
  for (u32 s = 0; s < 4; ++s) EXPECT_EQ(p.phys[s], 1023u);
  EXPECT_EQ(kit::TraceCount("unused 0 blk has called\n"), 1u);
}

// The FS allowance is 244 R - L; a bad block past the regions (576) is not
// counted. With L = 480 the allowance is 8.
TEST_F(WctTest, FsAllowanceCountsTheRegionsOnly) {
  Fmd4(3, 64, 480);
  BadBlockMgr* m = Ready();
  const std::vector<u32> bad[4] = {{320, 321, 322, 323, 324, 325, 326, 327, 576},
                                   {320, 321, 322, 323, 324, 325, 326, 327, 328},
                                   {},
                                   {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  const std::vector<std::string> lines = Lines("Found too many bad blocks in FS area");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Found too many bad blocks in FS area: 9, on DUT3, max allowed is 8 \n");
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].mask, 2u);
  // Socket 0: region 1 takes its 236 blocks after the eight bad ones.
  EXPECT_EQ(Translate(m, 40 + 479).phys[0], 328u + 236u);
  EXPECT_EQ(Translate(m, 40 + 479).phys[1], 1023u);  // failed: unmapped
}

// The code area must end below the FS regions: v = the block the code loop
// reached (37, 38, 39, 38 on the four sockets); v at or above the FS start
// fails the socket.
TEST_F(WctTest, FsImageStartAfterTheCode) {
  struct Case {
    u32 fs_phys;
    std::vector<u32> failed;  // sockets, in order
    std::vector<u32> current;
  };
  for (const Case& c : {Case{20, {0, 1, 2, 3}, {37, 38, 39, 38}}, Case{38, {1, 2, 3}, {38, 39, 38}}}) {
    SCOPED_TRACE("FS start " + std::to_string(c.fs_phys));
    Stop();
    Fmd4(3, c.fs_phys);
    BadBlockMgr* m = Ready();
    PowerUpSeries(m, kBad);
    const std::vector<std::string> lines = Lines("FS Image start after");
    ASSERT_EQ(lines.size(), c.failed.size());
    for (size_t k = 0; k < lines.size(); ++k) {
      char want[96];
      snprintf(want, sizeof want, "FS Image start after %u, on DUT%u, currently %u \n",
               (unsigned)c.fs_phys, (unsigned)(4 - c.failed[k]), (unsigned)c.current[k]);
      EXPECT_EQ(lines[k], want);
    }
    if (c.fs_phys == 38) {
      EXPECT_EQ(Translate(m, 40).phys[0], 39u);  // s0 served
    }
  }
}

// Feature format 2: P2 (Max Blks 12) starts after P1's last block, P3 at
// P2's first block + 12; a socket whose P2 reaches P3's base, or code that
// reaches the FS start, fails.
TEST_F(WctTest, Format2FixedSpans) {
  Fmd4(2);
  BadBlockMgr* m = Ready();
  ASSERT_EQ(PowerUpSeries(m, kBad), 0);
  ExpectRuns(m, 0, {{2, 11, 0}, {12, 19, 8}, {22, 27, 20}});
  ExpectRuns(m, 2, {{12, 19, 9}, {22, 27, 21}});
  EXPECT_TRUE(Fails().empty());

  Stop();
  Fmd4(2);
  m = Ready();
  const std::vector<u32> crowded[4] = {{}, {9, 10, 11, 12, 13}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, crowded), 0);
  EXPECT_EQ(Lines("Partition ").size(), 1u);
  EXPECT_EQ(Lines("Partition ")[0], "Partition 2 exceeds its Max blocks on DUT3 \n");
  EXPECT_EQ(Translate(m, 12).phys[1], 1023u);

  Stop();
  Fmd4(2, 20);
  m = Ready();
  PowerUpSeries(m, kBad);
  EXPECT_EQ(Lines("Code partitions reach the FS area").size(), 4u);
  EXPECT_TRUE(Lines("FS Image start after").empty());
}

// Feature format 1 has no FMD 4 layout: every socket in turn gets the line
// and fails, and the power-up ends with no socket.
TEST_F(WctTest, Format1UnderFmd4FailsEverySocket) {
  Fmd4(1);
  BadBlockMgr* m = Ready();
  EXPECT_EQ(PowerUpSeries(m, kBad), 1);
  EXPECT_EQ(Lines("Format 3 does not use FMD4x \n").size(), 4u);
  EXPECT_EQ(Fails().size(), 4u);
}

// Refusals in Initialize, before any job flag.
TEST_F(WctTest, RefusalsBeforeAnyJobFlag) {
  struct Case {
    const char* what;
    std::function<void(WctTest&)> edit;
    u32 code;
    const char* text;
  };
  const u32 q = P();
  const std::vector<Case> cases = {
      {"17 partitions", [](WctTest& t) { t.Set("Max Partitions", 17); }, 553,
       "Parameter out of range: Max Partitions"},
      {"no partitions", [](WctTest& t) { t.Set("Max Partitions", 0); }, 553,
       "Image Error: Number of Partitions set to 0."},
      {"M below one page", [](WctTest& t) { t.Set("Map Table Offset", 100); }, 553,
       "Parameter out of range: Map Table Offset"},
      {"table past the image",
       [&](WctTest& t) {
         t.g.img_blocks = 2;
         t.Set("Map Table Offset", (u32)(2 * t.B() - 100));
         Le32(t.Config().image, 2 * t.B() - 100, 300);
       },
       553, "Parameter out of range: Map Table Offset"},
      {"L = 489", [&](WctTest& t) { Le32(t.Config().image, t.B() + q, 489); }, 553,
       "Map table: FS block count 489 does not fit the FS area"},
      {"regions past the device",
       [](WctTest& t) { t.Set("FielSystem Start Physical Block", 600); }, 553,
       "Parameter out of range: FileSystem Physical number of Blocks"},
      {"partition start past the device", [](WctTest& t) { t.Set("MTK Partition 1 Start", 1025); },
       553, "Partition Address exceeds device size."},
      {"code partition absent", [](WctTest& t) { t.Set("MTK Partition 1 Start", kNone); }, 553,
       "MTK Partition 1 Start: code partition not in use"},
      {"size 0", [](WctTest& t) { t.Set("MTK Partition 2 Size", 0); }, 553,
       "Parameter out of range: MTK Partition 2 Size"},
      {"overlap", [](WctTest& t) { t.Set("MTK Partition 1 Start", 5); }, 553,
       "MTK Partition 0 overlaps the next partition, the FS area or the device end"},
      {"into the FS area", [](WctTest& t) { t.Set("MTK Partition 2 Size", 29); }, 553,
       "MTK Partition 2 overlaps the next partition, the FS area or the device end"},
      {"FMD 4 with format 0", [](WctTest& t) { t.Set("Feature set", 4); }, 552,
       "Feature set 0 is not supported with FMD Version 0x400"},
      {"FMD 5 with format 3", [](WctTest& t) { t.Set("FMD Version", 0x500); }, 552,
       "Feature set 3 is not supported with FMD Version 0x500"},
      {"format 2 with one code partition",
       [](WctTest& t) {
         t.Set("Feature set", 2);
         t.Set("Max Partitions", 1);
       },
       553, "Feature set 2 needs at least 2 code partitions"},
      {"format 1 with three", [](WctTest& t) { t.Set("Feature set", 1); }, 553,
       "Feature set 1 needs at least 4 code partitions"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stop();
    g = Geometry::ThisBuild();
    Fmd4(3);
    c.edit(*this);
    Raised r;
    BadBlockMgr* m = MakeCaught(kWct, g, &r);
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.file, kFile);
    EXPECT_EQ(r.text, c.text);
    EXPECT_TRUE(FlagCalls().empty());
    EXPECT_EQ(Delete(m), 0u);
    EXPECT_EQ(PoolLive(), 0);
  }
  // Format 2: a Max Blks that sets the next base must hold the partition.
  Stop();
  Fmd4(2);
  Set("MTK Partition 2 Max Blks", 7);
  Raised r;
  MakeCaught(kWct, g, &r);
  EXPECT_EQ(r.text, "Parameter out of range: MTK Partition 2 Max Blks");
  EXPECT_TRUE(FlagCalls().empty());
}

// Every allocation refused in turn raises the scheme's 553 and leaves
// nothing behind; a short image copy of the map table raises its own.
TEST_F(WctTest, AllocationAndReadFailures) {
  u32 refused = 0;
  for (u32 at = 1; at <= 40; ++at) {
    SCOPED_TRACE("allocation " + std::to_string(at));
    Stop();
    Fmd4(3);
    Config().alloc_fail_at = at;
    Raised r;
    BadBlockMgr* m = MakeCaught(kWct, g, &r);
    if (!r.raised) break;  // past the scheme's allocations
    if (r.text != "Allocation of WCT buffers Failed.") continue;  // the engine's own
    ++refused;
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(Delete(m), 0u);
    EXPECT_EQ(PoolLive(), 0);
  }
  // Four maps, four page buffers, the pattern page, the table, four counts.
  EXPECT_EQ(refused, 14u);
  Stop();
  Fmd4(3);
  Config().image_copy_cap = 3;
  Raised r;
  BadBlockMgr* m = MakeCaught(kWct, g, &r);
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "Map table read failed.");
  EXPECT_TRUE(FlagCalls().empty());
  EXPECT_EQ(Delete(m), 0u);
}

// FMD 5: partition 0 skip-mapped, the later code partitions by the
// code-block table (bad entries passed over, five entries left before
// partition 3 when it follows partition 2), the FS region's data blocks in
// place and its mapping-table block from the top of the entry list.
TEST_F(WctTest, Fmd5CodeTableAndRegion) {
  Fmd5();
  BadBlockMgr* m = Ready();
  EXPECT_FALSE(host().BlockSelected(BLOCK_MAP_PROGRAM, 20));
  EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_PROGRAM, 21));
  ASSERT_EQ(Wct(m).m_region_num, 1u);
  EXPECT_EQ(Wct(m).m_logical_remap_blk[0].log_blk_num, 21u);
  EXPECT_EQ(Wct(m).m_logical_remap_blk[0].mapping_table_size, 64u);
  ASSERT_EQ(PowerUpSeries(m, kBad), 0);
  EXPECT_TRUE(Fails().empty());
  const std::vector<Span> code[4] = {
      {{2, 4, 0}, {5, 6, 3}, {7, 8, 5}, {9, 11, 12}},
      {{2, 4, 0}, {5, 6, 4}, {7, 8, 6}, {9, 11, 13}},
      {{2, 4, 0}, {5, 6, 3}, {7, 8, 6}, {9, 11, 13}},
      {{2, 2, 0}, {3, 4, 2}, {5, 6, 4}, {7, 8, 6}, {9, 11, 13}},
  };
  for (u32 s = 0; s < 4; ++s) {
    ExpectRuns(m, s, code[s]);
    ExpectRuns(m, s, {{21, 21, 41}, {22, 27, 30}});
    for (u32 l = 5; l < 12; ++l) EXPECT_EQ(Wct(m).m_dwRemapIdx[s][l], Translate(m, l).phys[s]);
    EXPECT_EQ(Wct(m).m_num_records[s], 0u);
  }
  EXPECT_EQ(Translate(m, 20).phys[0], 1023u);  // the head block
}

// Bad data blocks take the next reserve entry of their group, each taking
// a record; no group-0 entry left for the mapping table fails the socket.
TEST_F(WctTest, Fmd5ReplacementRecords) {
  Fmd5();
  BadBlockMgr* m = Ready();
  const std::vector<u32> bad[4] = {{31}, {33, 36}, {37, 39, 41}, {41}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  struct Rec {
    u32 region, data, group, next, row;
  };
  auto records = [&](u32 s) {
    std::vector<Rec> v;
    for (u32 k = 0; k < Wct(m).m_num_records[s]; ++k) {
      const MtkWctRemapRecord& r = Wct(m).m_FsRemapRecords[s][k];
      v.push_back({r.region, r.data_index, r.group, r.next_row, r.row});
    }
    return v;
  };
  auto same = [](const std::vector<Rec>& a, const std::vector<Rec>& b) {
    if (a.size() != b.size()) return false;
    for (size_t k = 0; k < a.size(); ++k)
      if (a[k].region != b[k].region || a[k].data != b[k].data || a[k].group != b[k].group ||
          a[k].next != b[k].next || a[k].row != b[k].row)
        return false;
    return true;
  };
  EXPECT_EQ(Translate(m, 23).phys[0], 36u);
  EXPECT_TRUE(same(records(0), {{0, 1, 1, 4, 3}}));
  EXPECT_EQ(Translate(m, 25).phys[1], 38u);
  EXPECT_TRUE(same(records(1), {{0, 3, 1, 4, 3}, {0, 3, 1, 5, 4}}));
  EXPECT_EQ(Translate(m, 21).phys[3], 39u);
  EXPECT_TRUE(records(3).empty());
  EXPECT_EQ(Lines("Found"), (std::vector<std::string>{
                                "Found too many bad blocks on DUT2, Can not allocate FS remap block \n"}));
  ASSERT_EQ(Fails().size(), 1u);
  EXPECT_EQ(Fails()[0].mask, 4u);
  EXPECT_EQ(Translate(m, 22).phys[2], 1023u);
  EXPECT_TRUE(records(2).empty());
}

// A Max Blks on partition 1 moves partition 2's table index; a table that
// lacks partition 0's last block fails every socket.
TEST_F(WctTest, Fmd5TableIndexRules) {
  Fmd5();
  Set("MTK Partition 1 Max Blks", 4);
  BadBlockMgr* m = Ready();
  ASSERT_EQ(PowerUpSeries(m, kBad), 0);
  ExpectRuns(m, 0, {{5, 6, 3}, {7, 8, 7}, {9, 11, 14}});

  Stop();
  Fmd5(Fdm5Header(), 100);
  m = Ready();
  PowerUpSeries(m, kBad);
  EXPECT_EQ(Lines("Code block table exhausted on DUT").size(), 4u);
  EXPECT_EQ(Fails().size(), 4u);
}

// Region headers and code-block tables that do not fit are refused before
// any job flag.
TEST_F(WctTest, Fmd5Refusals) {
  struct Case {
    const char* what;
    Fdm5Header h;
    std::function<void(WctTest&)> edit;
    const char* text;
  };
  Fdm5Header none, overrun, odd, small, longlist;
  none.groups = 0;
  longlist.entries = 1025;  // one past the device's 1024 blocks, well inside the image
  overrun.data = 7;
  overrun.entries = 13;
  odd.table = 63;
  small.table = 26;
  const std::vector<Case> cases = {
      {"GroupNum 0", none, nullptr, "FS region header at block 20 out of range"},
      {"a data entry of group 3", Fdm5Header(),
       [](WctTest& t) { t.Config().image[(size_t)(20 * t.B() + 48 + 4 * 2)] = 3; },
       "FS region header at block 20 out of range"},
      {"a region past its partition", overrun, nullptr, "FS region header at block 20 out of range"},
      {"odd table size", odd, nullptr, "FS region header at block 20 out of range"},
      {"table size below the data", small, nullptr, "FS region header at block 20 out of range"},
      {"an entry list longer than the device", longlist,
       [](WctTest& t) {  // every listed block valid, so only the length is wrong
         for (u32 k = 12; k < 1025; ++k) Le32(t.Config().image, 20 * t.B() + 48 + 4 * k, 50u << 8);
       },
       "FS region header at block 20 out of range"},
      {"entry outside the device", Fdm5Header(),
       [](WctTest& t) { Le32(t.Config().image, t.B() + 4 + 4 * 7, 1024); },
       "Map table: block 1024 outside the device"},
      {"table past the image", Fdm5Header(),
       [](WctTest& t) { Le32(t.Config().image, t.B(), 0x40000000u); },
       "Parameter out of range: Map Table Offset"},
      {"ex-header block past the job", Fdm5Header(),
       [](WctTest& t) { t.Set("Ex-Header Block", 0x03FC0003u); },
       "Parameter out of range: Ex-Header Block"},
      {"ex-header past the block", Fdm5Header(),
       [](WctTest& t) { t.Set("Ex-Header Addr", 64 * 2048 - 127); },
       "Parameter out of range: Ex-Header Addr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stop();
    Fmd5(c.h);
    if (c.edit) c.edit(*this);
    Raised r;
    BadBlockMgr* m = MakeCaught(kWct, g, &r);
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.text, c.text);
    EXPECT_TRUE(FlagCalls().empty());
    EXPECT_EQ(Delete(m), 0u);
    EXPECT_EQ(PoolLive(), 0);
  }
}

// "ECC Version" 2: the generated pages take the chunk layout (two 3-byte
// codes per sector in each 16-byte chunk) and no checksum. A 16-bit device:
// the fields and the spare are made in the pair-exchanged buffer, and the
// page handed over is that buffer exchanged back.
TEST_F(WctTest, GeneratedPagesEccVersion2AndWideBus) {
  Fmd4(3);
  Set("ECC Version", 2);
  BadBlockMgr* m = Ready();
  ASSERT_EQ(PowerUpSeries(m, kBad), 0);
  Window w(g, 0, 16);
  const Delivered d = PageData(m, w, 2, 0);
  ASSERT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  const u8* b = d.data[1];
  EXPECT_EQ(std::vector<u8>(b + 50, b + 56), (std::vector<u8>{1, 0, 2, 0, 4, 0}));
  for (u32 i = 0; i < 4; ++i) {
    u8 lo[3], hi[3];
    ecc::MtkEcc2Code256(lo, b + 512 * i);
    ecc::MtkEcc2Code256(hi, b + 512 * i + 256);
    EXPECT_EQ(std::vector<u8>(b + 2048 + 16 * i + 8, b + 2048 + 16 * i + 11), std::vector<u8>(lo, lo + 3));
    EXPECT_EQ(std::vector<u8>(b + 2048 + 16 * i + 11, b + 2048 + 16 * i + 14), std::vector<u8>(hi, hi + 3));
  }
  EXPECT_EQ(b[2110], w.At(2, 0)[2110]);  // no checksum
  EXPECT_EQ(b[2111], w.At(2, 0)[2111]);

  Stop();
  g = Geometry::Wide16();
  Fmd4(3);
  Set("MTK Partition 2 Attribute", 0x01);  // P2 gets block-map pages
  std::vector<u8>& img = Config().image;  // the table's words as a 16-bit device stores them
  for (u64 k = B() + P(); k < B() + P() + 4 + 4 * 300; k += 2) std::swap(img[(size_t)k], img[(size_t)k + 1]);
  m = Ready();
  ASSERT_EQ(PowerUpSeries(m, kBad), 0);
  EXPECT_EQ(Translate(m, 40).phys[0], 65u);
  Window w16(g, 0, 16);
  const Delivered d16 = PageData(m, w16, 12, 0);
  ASSERT_EQ(d16.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  std::vector<u8> x(d16.data[0], d16.data[0] + P());
  for (u32 k = 0; k < P(); k += 2) std::swap(x[k], x[k + 1]);  // the buffer as it was built
  for (u32 k = 0; k < 8; ++k) EXPECT_EQ(ld_le32(x.data() + 4 * k), 11 + k) << k;
  for (u32 i = 0; i < 4; ++i) {
    u8 code[4];
    ecc::MtkCode512(x.data() + 512 * i, code);
    EXPECT_EQ(std::vector<u8>(x.begin() + 2048 + 44 + 4 * i, x.begin() + 2048 + 48 + 4 * i),
              std::vector<u8>(code, code + 4));
  }
}

// The FOTA space and list pages by feature format: F = 2 with three code
// partitions lists index 2 alone (count 1 in both); F = 1 with a U-Image
// last of five puts it in the space page's slot only (count 1) and counts
// two in the list page, whose first value is 0.
TEST_F(WctTest, FotaSpaceAndListPages) {
  Fmd4(2);
  Set("Max Partitions", 3);
  BadBlockMgr* m = Ready();
  ASSERT_EQ(PowerUpSeries(m, kBad), 0);
  Window w(g, 0, 16);
  const Delivered space = PageData(m, w, 6, 1);
  ASSERT_EQ(space.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  const u8* b = space.data[2];  // P2 at 9..16 on socket 2
  EXPECT_EQ(ld_le32(b + 4), 1u);
  EXPECT_EQ(ld_le32(b + 8), 9u);
  EXPECT_EQ(ld_le32(b + 12), 16u);
  EXPECT_EQ(ld_le32(b + 16), 9u + 12u - 1u);
  for (u32 at = 20; at < 128; ++at) EXPECT_EQ(b[at], 0) << at;
  for (u32 at = 128; at < 144; ++at) EXPECT_EQ(b[at], 0xFF) << at;
  u32 sum = 0;
  for (u32 k = 0; k < 67; ++k) sum += ld_le32(b + 4 * k);
  EXPECT_EQ(ld_le32(b + 268), sum);
  EXPECT_EQ(ld_le32(b), ld_le32(w.At(6, 1)));  // bytes 0..3 the image's
  const Delivered list = PageData(m, w, 6, 2);
  EXPECT_EQ(ld_le32(list.data[2] + 8), 9u);
  EXPECT_EQ(ld_le32(list.data[2] + 24), 0u);
  EXPECT_EQ(ld_le32(list.data[2] + 160), 1u);
  const Delivered header = PageData(m, w, 6, 0);
  EXPECT_EQ(std::string((const char*)header.data[0], 31), "MTK_FOTA_SUPER_BLOCK_HEADER_V01");
  EXPECT_EQ(std::vector<u8>(header.data[0] + 2048, header.data[0] + 2112),
            std::vector<u8>(w.At(6, 0) + 2048, w.At(6, 0) + 2112));  // the image's spare

  Stop();
  Fmd5();
  Parts({{2, 3, 0, 0}, {5, 2, 0, 0}, {7, 2, 0, 0}, {9, 3, 0, 0}, {13, 2, 0x10, 0}, {20, 8, 0x04, 0}});
  m = Ready();
  ASSERT_EQ(PowerUpSeries(m, kBad), 0);
  Window w5(g, 0, 28);
  const Delivered sp = PageData(m, w5, 7, 1);
  const u8* c = sp.data[0];
  EXPECT_EQ(ld_le32(c + 4), 1u);
  EXPECT_EQ(ld_le32(c + 8), 12u);   // index 3
  EXPECT_EQ(ld_le32(c + 20), 0u);   // index 4, the U-Image: not an entry
  EXPECT_EQ(ld_le32(c + 128), 15u);  // its slot: first and last
  EXPECT_EQ(ld_le32(c + 132), 16u);
  EXPECT_EQ(ld_le32(c + 136), 0xFFFFFFFFu);
  const Delivered li = PageData(m, w5, 7, 2);
  EXPECT_EQ(ld_le32(li.data[0] + 8), 0u);  // the first value is 0
  EXPECT_EQ(ld_le32(li.data[0] + 24), 12u);
  EXPECT_EQ(ld_le32(li.data[0] + 40), 0u);  // the U-Image gets no value
  EXPECT_EQ(ld_le32(li.data[0] + 160), 2u);
}

// Page edges on a 512-byte main area (E = 128 block-map entries a page):
// Start(0) = 2 with Start(1) = 5 lists logical 3 and 4 in the boot page and
// zeros after; a block map of 2E blocks fills pages 0 and 1, page 2 is
// generated with no entries and page 3 is the image's; attribute 0x21 in
// F = 1 keeps page 0 as the image's and starts the table on page 1.
TEST_F(WctTest, BootAndBlockMapPageEdges) {
  g = Geometry::With(1024, 8, 512, 16, 8, 20);
  Set("FMD Version", 0x400);
  Set("Feature set", 3);
  Set("FielSystem Start Block", kNone);
  Parts({{2, 3, 0, 0}, {5, 1, 0, 0}, {8, 256, 0x01, 0}});
  BadBlockMgr* m = Ready();
  const std::vector<u32> bad[4] = {{}, {3}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Window w(g, 0, 16);
  const Delivered boot = PageData(m, w, 2, 0);
  for (u32 rec = 0; rec < 8; ++rec)
    EXPECT_EQ(std::vector<u8>(boot.data[1] + 64 * rec + 50, boot.data[1] + 64 * rec + 62),
              (std::vector<u8>{1, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  for (u32 pg = 0; pg < 4; ++pg) {
    SCOPED_TRACE("page " + std::to_string(pg));
    const Delivered d = PageData(m, w, 8, pg);
    if (pg == 3) {
      EXPECT_EQ(d.data[0], w.At(8, 3));
      continue;
    }
    ASSERT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (u32 k = 0; k < 128; ++k) {
      // Skip-mapped from block 0; page 2 keeps the image's bytes.
      const u32 want = pg < 2 ? 9 + 128 * pg + k - 2 : ld_le32(w.At(8, 2) + 4 * k);
      ASSERT_EQ(ld_le32(d.data[0] + 4 * k), want) << k;
    }
  }

  Stop();
  g = Geometry::ThisBuild();
  Fmd5();
  Parts({{2, 3, 0, 0}, {5, 2, 0, 0}, {7, 2, 0, 0}, {9, 3, 0, 0}, {13, 2, 0x21, 0}, {20, 8, 0x04, 0}});
  m = Ready();
  ASSERT_EQ(PowerUpSeries(m, kBad), 0);
  Window w5(g, 0, 28);
  EXPECT_EQ(PageData(m, w5, 13, 0).data[0], w5.At(13, 0));
  const Delivered d1 = PageData(m, w5, 13, 1);
  ASSERT_EQ(d1.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  EXPECT_EQ(ld_le32(d1.data[0]), Wct(m).m_dwRemapIdx[0][14]);
  EXPECT_EQ(ld_le32(d1.data[0] + 8), ld_le32(w5.At(13, 1) + 8));  // past Size: the image's
}

// The mapping-table page of the region's table block: each record's row at
// twice its data index, and the group's next row in the table's last 16
// bytes (a later record wins); a table whose group entries straddle two
// pages puts each entry on the page that holds its table byte. The spare is
// the special one without a value.
TEST_F(WctTest, Fmd5MappingTablePages) {
  for (u32 size : {64u, 2062u}) {
    SCOPED_TRACE("table size " + std::to_string(size));
    Stop();
    Fdm5Header h;
    h.table = size;
    Fmd5(h);
    BadBlockMgr* m = Ready();
    const std::vector<u32> bad[4] = {{31}, {33, 36}, {}, {}};
    ASSERT_EQ(PowerUpSeries(m, bad), 0);
    Window w(g, 0, 28);
    const Delivered d = PageData(m, w, 21, 0);
    ASSERT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    const std::vector<u8> image = w.Page(21, 0);
    std::vector<u8> want[4] = {image, image, image, image};
    want[0][2] = 3, want[0][3] = 0;  // data 1, row 3
    want[1][6] = 4, want[1][7] = 0;  // data 3, row 3 then 4
    if (size == 64) {
      want[0][50] = 4, want[0][51] = 0;  // group 1's next row
      want[1][50] = 5, want[1][51] = 0;
    }
    for (u32 s = 0; s < 4; ++s) {
      SCOPED_TRACE("socket " + std::to_string(s));
      const std::vector<u8> got(d.data[s], d.data[s] + P());
      EXPECT_EQ(std::vector<u8>(got.begin(), got.begin() + 2048),
                std::vector<u8>(want[s].begin(), want[s].begin() + 2048));
      for (u32 i = 0; i < 4; ++i) {
        u8 code[4];
        ecc::MtkCode512(got.data() + 512 * i, code);
        EXPECT_EQ(std::vector<u8>(got.begin() + 2048 + 8 + 16 * i, got.begin() + 2048 + 12 + 16 * i),
                  std::vector<u8>(code, code + 4));
      }
      EXPECT_EQ(std::vector<u8>(got.begin() + 2052, got.begin() + 2056),
                std::vector<u8>(image.begin() + 2052, image.begin() + 2056));  // no value
    }
    const Delivered d1 = PageData(m, w, 21, 1);
    if (size == 64) {
      EXPECT_EQ(d1.data[0], w.At(21, 1));  // past the table: the image page
    } else {
      ASSERT_EQ(d1.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
      EXPECT_EQ(d1.data[0][0], 4);  // group 1's entry at table byte 2048
      EXPECT_EQ(d1.data[0][1], 0);
      EXPECT_EQ(d1.data[1][0], 5);
      EXPECT_EQ(d1.data[2][0], w.At(21, 1)[0]);
    }
  }
}

// DeleteObj: the class's line, then its bases', and nothing left.
TEST_F(WctTest, CleanUpOrder) {
  Fmd4(3);
  BadBlockMgr* m = Ready();
  ASSERT_EQ(PowerUpSeries(m, kBad), 0);
  sim::ClearDebugLines();
  EXPECT_EQ(Delete(m), 0u);
  EXPECT_EQ(PoolLive(), 0);
  std::vector<std::string> dtors;
  for (const std::string& l : sim::DebugLines())
    if (l.find(": dtor") != std::string::npos) dtors.push_back(l);
  EXPECT_EQ(dtors, (std::vector<std::string>{"BBMgr_MTK_WCT: dtor\n", "BBMgr_Qualcomm: dtor\n",
                                             "BBMgr_Skip: dtor\n", "BadBlockMgr: dtor\n"}));
}

}  // namespace
}  // namespace bbmtest
