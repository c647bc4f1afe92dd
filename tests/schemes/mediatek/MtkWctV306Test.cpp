// The "MTK WCT/SE2/CS5 Style V306" scheme (0xB9) on the scheme rig, this
// build's device (1024 blocks of 64 pages of 2048 + 64, at most 20 bad),
// where it differs from the first WCT scheme (0xB2): the final B-Image and
// the U-Image before it in the FOTA pages, their refusals, the rotation of
// attribute 0x40 partitions, the ex-header patched in each block's own
// pages, the records dropped with each new device set, and no traces.
//
// Fixture: the WCT rig's FMD 5 layout (MtkWctRig.h) with code partitions
// from (2, 3), (5, 2), (7, 2), (9, 3) as each case gives them, the FS
// partition (20, 8) with one region (head block 20, mapping table 21, data
// 22..27 on entries 30..35, reserve 36..41); table entry i = i unless a
// case says otherwise.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "ecc/hamming.h"
#include "frame/LM_Phapi.h"
#include "platform/endian.h"
#include "schemes/mediatek/BBMgr_MTK_WCT.h"
#include "schemes/mediatek/BBMgr_MTK_WCT_V306.h"
#include "sim/Rtos.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/mediatek/MtkWctRig.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_MTK_WCT_V306) <= LM_Phapi::kPsHeapSize, "pool");

constexpr u32 kV306 = 0xB9;
constexpr u32 kWct = 0xB2;
const char kFile[] = "..\\BBMgr_MTK_WCT_V306.cpp";
using Bytes = std::vector<u8>;

struct Part {
  u32 start, size, attr;
};
const Part kFs = {20, 8, 0x04};
const std::vector<u32> kClean[4] = {{}, {}, {}, {}};

class V306Test : public WctRig {
 public:
  // The fixture with the code partitions given (the FS partition added),
  // code-block table entry i = entry(i), and a pattern on blocks 2..19.
  void Fmd5(const std::vector<Part>& code, const std::function<u32(u32)>& entry = [](u32 i) { return i; }) {
    std::vector<wctrig::Part> parts;
    for (const Part& p : code) parts.push_back({p.start, p.size, p.attr, 0});
    parts.push_back({kFs.start, kFs.size, kFs.attr, 0});
    Fmd5Layout(parts, wctrig::Fdm5Header(), entry);
    Bytes& img = Config().image;
    for (u64 k = 2 * B(); k < 20 * B(); ++k) img[(size_t)k] = (u8)(k * 7 + k / B());
  }
  static BBMgr_MTK_WCT_V306& V306(BadBlockMgr* m) { return *static_cast<BBMgr_MTK_WCT_V306*>(m); }
  BadBlockMgr* Ready(u32 id = kV306) { return ReadyAs(id); }
};

// The first code partitions, shared by the cases.
const std::vector<Part> kFour = {{2, 3, 0}, {5, 2, 0}, {7, 2, 0}, {9, 3, 0}};
std::vector<Part> With(std::vector<Part> parts, std::vector<Part> more) {
  parts.insert(parts.end(), more.begin(), more.end());
  return parts;
}

// The FOTA space page (logical 7, page 1) and list page (page 2) on the
// clean socket 0, where V(x) is the physical block: P0 on 0..2, P1 3..4, P2
// 5..6, P3 12..14 (five entries left before it), then 15.. in order.
TEST_F(V306Test, BImageAndUImageInTheFotaPages) {
  struct Case {
    const char* what;
    std::vector<Part> parts;
    s32 u_index;
    u32 space_count;
    std::vector<u32> entries;  // words 8..27 of the space page (indices 3, 4)
    std::vector<u32> slot;     // the four slot words
    u32 list_count;
    std::vector<u32> values;   // list values of indices 2.. (none: the image's)
  };
  constexpr u32 F = 0xFFFFFFFFu, kKeep = 0xEEEEEEEEu;
  const std::vector<Case> cases = {
      {"U at 3, then 4, B last", With(With({kFour.begin(), kFour.end() - 1}, {{9, 3, 0x10}}),
                                      {{12, 1, 0}, {13, 2, 0x80}}),
       3, 1, {0, 0, 0, 15, 15, 15}, {12, 14, 16, 17}, 2, {0, kKeep, 15, 0}},
      {"U last, no B", With(kFour, {{12, 2, 0x10}}), -1, 2, {12, 14, 14, 15, 16, 16}, {F, F, F, F},
       3, {0, 12, 15, 0}},
      {"B last of four", With({kFour.begin(), kFour.end() - 1}, {{9, 3, 0x80}}), -1, 0,
       {0, 0, 0, 0, 0, 0}, {F, F, 12, 14}, 1, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stop();
    Fmd5(c.parts);
    BadBlockMgr* m = Ready();
    EXPECT_EQ(V306(m).m_UImageIdx, c.u_index);
    ASSERT_EQ(PowerUpSeries(m, kClean), 0);
    Window w(g, 0, 28);
    const Delivered sp = PageData(m, w, 7, 1);
    ASSERT_EQ(sp.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    const u8* b = sp.data[0];
    EXPECT_EQ(ld_le32(b + 4), c.space_count);
    for (u32 k = 0; k < c.entries.size(); ++k) EXPECT_EQ(ld_le32(b + 8 + 4 * k), c.entries[k]) << k;
    for (u32 at = 32; at < 128; ++at) EXPECT_EQ(b[at], 0) << at;
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(ld_le32(b + 128 + 4 * k), c.slot[k]) << "slot " << k;
    u32 sum = 0;
    for (u32 k = 0; k < 67; ++k) sum += ld_le32(b + 4 * k);
    EXPECT_EQ(ld_le32(b + 268), sum);
    const Delivered li = PageData(m, w, 7, 2);
    const u8* l = li.data[0];
    EXPECT_EQ(ld_le32(l + 160), c.list_count);
    for (u32 e = 1; e <= c.values.size(); ++e) {
      if (c.values[e - 1] == kKeep) {  // the U-Image's group: value and mark the image's
        EXPECT_EQ(Bytes(l + 16 * e - 8, l + 16 * e), Bytes(w.At(7, 2) + 16 * e - 8, w.At(7, 2) + 16 * e));
        continue;
      }
      EXPECT_EQ(ld_le32(l + 16 * e - 8), c.values[e - 1]) << "group " << e;
    }
  }
}

// Feature format 2 under FMD 4: a last B-Image stays among the entries
// (lim is n outside F = 1) and also fills the slot's second half; no
// U-Image rule applies. P0 (2, 4), P1 (6, 4), P2 (12, 8), P3 (22, 6) with
// 0x80 skip-map from block 0 on the clean socket 0 (P3 on 20..25).
TEST_F(V306Test, Format2BImageFillsTheSlotOnly) {
  Fmd4Layout(2, {{2, 4, 0, 0}, {6, 4, 0, 0}, {12, 8, 0, 0}, {22, 6, 0x80, 0}}, 64, 300);
  BadBlockMgr* m = Ready();
  ASSERT_EQ(PowerUpSeries(m, kClean), 0);
  Window w(g, 0, 16);
  const Delivered sp = PageData(m, w, 6, 1);
  ASSERT_EQ(sp.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  const u8* b = sp.data[0];
  EXPECT_EQ(ld_le32(b + 4), 2u);
  const u32 entries[6] = {10, 17, 17, 20, 25, 25};  // indices 2 and 3
  for (u32 k = 0; k < 6; ++k) EXPECT_EQ(ld_le32(b + 8 + 4 * k), entries[k]) << k;
  const u32 slot[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 20, 25};
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(ld_le32(b + 128 + 4 * k), slot[k]) << "slot " << k;
  EXPECT_EQ(ld_le32(PageData(m, w, 6, 2).data[0] + 160), 2u);
}

// Refusals before any job flag, with nothing left after DeleteObj: the
// image rules, the ex-header settings, and the first scheme's U-Image rule
// for the same layout.
TEST_F(V306Test, RefusalsBeforeAnyJobFlag) {
  struct Case {
    const char* what;
    u32 id;
    std::vector<Part> parts;
    std::function<void(V306Test&)> edit;
    const char* text;
  };
  const std::vector<Part> three(kFour.begin(), kFour.end() - 1);
  const std::vector<Case> cases = {
      {"B before the end", kV306, With(three, {{9, 3, 0x80}, {12, 2, 0}}), nullptr,
       "B-Image is not the last code image"},
      {"U before the end, no B", kV306, With(three, {{9, 3, 0x10}, {12, 2, 0}}), nullptr,
       "U-Image is not the last code image"},
      {"four with U at 2 and B last", kV306, {{2, 3, 0}, {5, 2, 0}, {7, 2, 0x10}, {9, 3, 0x80}},
       nullptr, "Feature set 1 with a U-Image and a B-Image needs at least 5 code partitions"},
      {"ex-header block past the job", kV306, kFour,
       [](V306Test& t) { t.Set("Ex-Header Block", 0x03FC0003u); },
       "Parameter out of range: Ex-Header Block"},
      {"ex-header past the block", kV306, kFour,
       [](V306Test& t) { t.Set("Ex-Header Addr", 64 * 2048 - 127); },
       "Parameter out of range: Ex-Header Addr"},
      {"the first scheme has no B-Image", kWct, With(three, {{9, 3, 0x10}, {12, 2, 0x80}}),
       nullptr, "U-Image is not the last code image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stop();
    Fmd5(c.parts);
    if (c.edit) c.edit(*this);
    Raised r;
    BadBlockMgr* m = MakeCaught(c.id, g, &r);
    ASSERT_TRUE(r.raised);
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.file, c.id == kV306 ? kFile : "..\\BBMgr_MTK_WCT.cpp");
    EXPECT_EQ(r.text, c.text);
    EXPECT_TRUE(FlagCalls().empty());
    EXPECT_EQ(Delete(m), 0u);
    EXPECT_EQ(PoolLive(), 0);
  }
  Stop();
  Fmd5(kFour);
  // Four maps, four page buffers, four index maps, the code table, the
  // regions, their entries, the table blocks, four record sets, the work
  // buffer.
  EXPECT_EQ(RefusedAllocations(kV306, g, "Allocation of WCT buffers Failed.", kFile), 21u);
}

// FMD 5 rotation: P1 (5, 4) with attribute 0x40 on table entries 100..103
// and P4 (14, 2) with 0x40 on 217, 218 go round by one block, their table
// indices with them; in feature format 1, P4 (index 4) gets block-map
// pages, listing its Size blocks after its first. The first scheme keeps
// the table's order and makes no block map for 0x40.
TEST_F(V306Test, Fmd5RotationAndItsBlockMap) {
  const std::vector<Part> parts = {{2, 3, 0}, {5, 4, 0x40}, {9, 2, 0}, {11, 3, 0}, {14, 2, 0x40}};
  auto entry = [](u32 i) { return i < 3 ? i : i < 7 ? 97 + i : 200 + i; };
  struct Case {
    u32 id;
    std::vector<u32> phys;  // logical 5..8, 14, 15
    std::vector<u32> index;
  };
  for (const Case& c : {Case{kV306, {101, 102, 103, 100, 218, 217}, {4, 5, 6, 3, 18, 17}},
                        Case{kWct, {100, 101, 102, 103, 217, 218}, {3, 4, 5, 6, 17, 18}}}) {
    SCOPED_TRACE(c.id == kV306 ? "V306" : "first scheme");
    Stop();
    Fmd5(parts, entry);
    BadBlockMgr* m = Ready(c.id);
    ASSERT_EQ(PowerUpSeries(m, kClean), 0);
    const u32 logical[6] = {5, 6, 7, 8, 14, 15};
    for (u32 k = 0; k < 6; ++k)
      for (u32 s = 0; s < 4; ++s) {
        EXPECT_EQ(Translate(m, logical[k]).phys[s], c.phys[k]) << logical[k];
        EXPECT_EQ(static_cast<MtkWctLayout*>(m)->m_dwRemapIdx[s][logical[k]], c.index[k]) << logical[k];
      }
    EXPECT_EQ(Translate(m, 11).phys[0], 214u);  // five entries left before P3
    Window w(g, 0, 28);
    const Delivered map = PageData(m, w, 14, 0);
    if (c.id == kWct) {
      EXPECT_EQ(map.data[0], w.At(14, 0));
      continue;
    }
    ASSERT_EQ(map.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    EXPECT_EQ(ld_le32(map.data[2]), 17u);
    EXPECT_EQ(ld_le32(map.data[2] + 4), 0xFFFFFFFFu);  // logical 16, in the gap
    EXPECT_EQ(ld_le32(map.data[2] + 8), ld_le32(w.At(14, 0) + 8));
    EXPECT_EQ(PageData(m, w, 14, 1).data[0], w.At(14, 1));
  }
}

// An ex-header inside one page (at 256): page 0 of blocks 3 and 4 each
// keeps its own bytes with the socket's V(5), V(6) at 32, 36 and V(6) at
// 72, and a fresh normal spare; page 1 stays the image's. The boot page
// folds block 3's ex-header from the image, patched for the socket.
TEST_F(V306Test, ExHeaderPatchedInEachBlocksOwnPage) {
  Fmd5(kFour);
  Set("Ex-Header Addr", 256);
  BadBlockMgr* m = Ready();
  const std::vector<u32> bad[4] = {{}, {3}, {}, {1}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Window w(g, 0, 28);
  const u32 v5[4] = {3, 4, 3, 4}, v6[4] = {4, 5, 4, 5};
  for (u32 blk : {3u, 4u}) {
    SCOPED_TRACE("block " + std::to_string(blk));
    const Delivered d = PageData(m, w, blk, 0);
    ASSERT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    for (u32 s = 0; s < 4; ++s) {
      Bytes want = w.Page(blk, 0);
      Le32(want, 256 + 32, v5[s]);
      Le32(want, 256 + 36, v6[s]);
      Le32(want, 256 + 72, v6[s]);
      for (u32 i = 0; i < 4; ++i) ecc::MtkCode512(want.data() + 512 * i, want.data() + 2048 + 44 + 4 * i);
      const Bytes got(d.data[s], d.data[s] + P());
      EXPECT_EQ(Bytes(got.begin(), got.begin() + 2048), Bytes(want.begin(), want.begin() + 2048)) << s;
      EXPECT_EQ(Bytes(got.begin() + 2092, got.begin() + 2108), Bytes(want.begin() + 2092, want.begin() + 2108)) << s;
    }
    EXPECT_EQ(PageData(m, w, blk, 1).data[0], w.At(blk, 1));
  }
  const Delivered boot = PageData(m, w, 2, 0);
  for (u32 s = 0; s < 4; ++s) {
    Bytes h(Config().image.begin() + (size_t)(3 * B() + 256), Config().image.begin() + (size_t)(3 * B() + 384));
    Le32(h, 32, v5[s]);
    Le32(h, 36, v6[s]);
    Le32(h, 72, v6[s]);
    u32 fold = 0;
    for (u32 k = 0; k < 32; ++k) fold ^= ld_le32(h.data() + 4 * k);
    for (u32 rec = 0; rec < 8; ++rec)
      EXPECT_EQ(ld_le32(boot.data[s] + 64 * rec + 24), ld_le32(w.At(2, 0) + 64 * rec + 24) ^ fold) << s;
  }
}

// The records of a device set go with it: a second set with its own bad
// data block holds that block's record alone, and its mapping-table page
// carries only that row.
TEST_F(V306Test, NewDeviceSetDropsTheRecords) {
  Fmd5(kFour);
  BadBlockMgr* m = Ready();
  const std::vector<u32> first[4] = {{31}, {33, 36}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, first), 0);
  ASSERT_EQ(V306(m).m_num_records[1], 2u);
  const std::vector<u32> second[4] = {{33}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, second), 0);
  ASSERT_EQ(V306(m).m_num_records[0], 1u);
  const MtkWctRemapRecord& r = V306(m).m_FsRemapRecords[0][0];
  EXPECT_EQ(r.data_index, 3u);
  EXPECT_EQ(r.row, 3u);
  EXPECT_EQ(V306(m).m_num_records[1], 0u);
  const u8* next = reinterpret_cast<const u8*>(&V306(m).m_FsRemapRecords[0][1]);
  for (size_t k = 0; k < sizeof(MtkWctRemapRecord); ++k) EXPECT_EQ(next[k], 0xFF) << k;
  Window w(g, 0, 28);
  const Delivered d = PageData(m, w, 21, 0);
  ASSERT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  EXPECT_EQ(Bytes(d.data[0], d.data[0] + 8), (Bytes{w.At(21, 0)[0], w.At(21, 0)[1], w.At(21, 0)[2],
                                                    w.At(21, 0)[3], w.At(21, 0)[4], w.At(21, 0)[5], 3, 0}));
  EXPECT_EQ(Bytes(d.data[1], d.data[1] + 8), Bytes(w.At(21, 0), w.At(21, 0) + 8));
}

// The scheme's own lines never reach the debug channel: construction, the
// scan, the pages, an unmapped block and DeleteObj leave only its bases'
// lines.
TEST_F(V306Test, WritesNoTraceLines) {
  Fmd5(kFour);
  sim::ClearDebugLines();
  BadBlockMgr* m = Ready();
  ASSERT_EQ(PowerUpSeries(m, kClean), 0);
  Window w(g, 0, 28);
  for (u32 blk : {2u, 3u, 7u, 21u}) PageData(m, w, blk, 0);
  Translate(m, 0);
  EXPECT_EQ(Delete(m), 0u);
  std::vector<std::string> lines;
  for (const std::string& l : sim::DebugLines())
    if (l.rfind("BadBlockMgr: ", 0) != 0 && l.rfind("BBMgr_Skip: ", 0) != 0 &&
        l.rfind("BBMgr_Qualcomm: ", 0) != 0)
      lines.push_back(l);
  EXPECT_EQ(lines, std::vector<std::string>{});
}

}  // namespace
}  // namespace bbmtest
