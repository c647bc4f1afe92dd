// Skip_MX51 (0xB1) on the rig with a 4096 + 224-byte device (512 blocks of
// 4 pages, at most 20 bad blocks; the table lies in image block 508): the
// job map, the patched boot-table copies and their unit codes, the "BADT"
// list page per socket, the mark table, and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/schemes/bbt/Mx51TableBytes.h"
#include "frame/LM_Phapi.h"
#include "schemes/bbt/BBMgr_Skip_MX51.h"
#include "tests/schemes/kit/SchemeRig.h"
#include "tests/schemes/kit/Traces.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_Skip_MX51) <= LM_Phapi::kPsHeapSize, "pool");

const u32 kId = 0xB1;
const char* const kFile = "..\\BBMgr_Skip_MX51";
const u32 kPage = 4320;
const Geometry kG = Geometry::With(512, 4, 4096, 224, 8, 20);

using mx51test::Code14;
using mx51test::EntryAt;
using mx51test::Le32;
using mx51test::PutLe32;

class SkipMx51Test : public BbmTest {
 protected:
  // The boot table in image block dev - 4 of g: magic, entries 0..4 in use
  // with blocks 10, 20, .. 50, the others unused with block 0 (the list
  // block: 50); extra_entry names a block for entry 6 in use.
  void UseImage(const Geometry& g = kG, bool magic = true, u32 extra_entry = 0) {
    const size_t at = (size_t)(g.blocks - 4) * g.pages * kPage;
    std::vector<u8>& img = Config().image;
    img.assign(at + BBMgr_Skip_MX51::kTableBytes, 0xFF);
    u8* t = img.data() + at;
    for (u32 i = 0; i < BBMgr_Skip_MX51::kTableBytes; ++i) t[i] = (u8)(i * 13 + 5);
    if (magic) PutLe32(t, 0x400DB1B1);
    for (u32 j = 0; j < 16; ++j) {
      PutLe32(t + EntryAt(j) + 4, j < 5 ? 1 : 255);
      PutLe32(t + EntryAt(j) + 8, j < 5 ? 10 * (j + 1) : 0);
    }
    if (extra_entry != 0) {
      PutLe32(t + EntryAt(6) + 4, 1);
      PutLe32(t + EntryAt(6) + 8, extra_entry);
    }
    Stop();
  }
  std::vector<u8> Copy(BadBlockMgr* m, u32 blk, u32 s) {
    Window w(kG, 508, 4);
    std::vector<u8> c;
    for (u32 p = 0; p < 4; ++p) {
      const Delivered d = PageData(m, w, blk, p);
      EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
      if (d.data[s] == nullptr) return {};
      c.insert(c.end(), d.data[s], d.data[s] + kPage);
    }
    return c;
  }
};

TEST_F(SkipMx51Test, JobMapKeepsTheHostsImageArea) {
  UseImage();
  Make(kId, kG);
  std::vector<int> map(512, -1);  // -1: left to the host
  for (const FlagCall& c : FlagCalls())
    if (!c.apply && c.map == BLOCK_MAP_PROGRAM) map.at(c.block) = c.on;
  for (u32 b = 0; b < 512; ++b) EXPECT_EQ(map[b], b <= 488 || b == 508 ? -1 : (b > 508 ? 1 : 0)) << b;
  EXPECT_TRUE(FlagCalls().back().apply);
}

TEST_F(SkipMx51Test, PatchedCopiesAndBadtPages) {
  UseImage();
  BadBlockMgr* m = Make(kId, kG);
  EXPECT_EQ(static_cast<BBMgr_Skip_MX51*>(m)->ListBlock(), 50u);
  const std::vector<u32> bad[4] = {{}, {7, 300, 301}, {3}, {1, 511}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_TRUE(Fails().empty());
  const u32 behind[4] = {488, 491, 489, 489}, e0[4] = {10, 11, 11, 11}, e4[4] = {50, 51, 51, 51};
  const u32 top[4][4] = {{511, 510, 509, 508}, {511, 510, 509, 508}, {511, 510, 509, 508}, {510, 509, 508, 507}};
  Window lw(kG, 50, 1);
  u8* image = lw.At(50, 0);
  image[0] = 'B';
  image[1] = 'A';
  image[2] = 'D';
  image[3] = 'T';
  const std::vector<u8> image_page = lw.Page(50, 0);
  const Delivered list = PageData(m, lw, 50, 0);
  EXPECT_EQ(list.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  for (u32 s = 0; s < 4; ++s) {
    SCOPED_TRACE("socket " + std::to_string(s));
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(Translate(m, 511 - k).phys[s], top[s][k]);
    const std::vector<u8> c = Copy(m, 511, s);
    ASSERT_EQ(c.size(), BBMgr_Skip_MX51::kTableBytes);
    const u8* p = c.data();
    EXPECT_EQ(Le32(p), 0x400DB1B1u);
    EXPECT_EQ(std::vector<u8>(p + 40, p + 44), (std::vector<u8>{0x02, 0x00, 0x00, 0xCB}));
    EXPECT_EQ(Le32(p + 52), behind[s]);
    EXPECT_EQ(Le32(p + 56), 1u);
    EXPECT_EQ(Le32(p + 60), 1u);
    EXPECT_EQ(Le32(p + 68), (u32)bad[s].size());
    EXPECT_EQ(Le32(p + EntryAt(0) + 8), e0[s]);
    EXPECT_EQ(Le32(p + EntryAt(4) + 8), e4[s]);
    EXPECT_EQ(Le32(p + EntryAt(5) + 8), 0u) << "an unused entry keeps its block";
    for (u32 u = 0; u < 2; ++u)
      EXPECT_EQ(std::vector<u8>(p + 538 * u + 524, p + 538 * u + 538), Code14(p + 538 * u)) << u;
    for (u32 blk = 508; blk < 511; ++blk) EXPECT_EQ(Copy(m, blk, s), c) << blk;
    // The list page.
    ASSERT_NE(list.data[s], nullptr);
    const std::vector<u8> badt(list.data[s], list.data[s] + kPage);
    if (bad[s].empty()) {
      EXPECT_EQ(badt, image_page);
      continue;
    }
    std::vector<u8> want = image_page;
    PutLe32(want.data() + 4, (u32)bad[s].size());
    for (size_t i = 0; i < bad[s].size(); ++i) PutLe32(want.data() + 8 + 4 * i, bad[s][i]);
    const std::vector<u8> code = Code14(want.data());
    std::copy(code.begin(), code.end(), want.begin() + 524);
    EXPECT_EQ(badt, want);
  }
  const std::vector<u8> s1(list.data[1] + 4, list.data[1] + 20);
  EXPECT_EQ(s1, (std::vector<u8>{3, 0, 0, 0, 7, 0, 0, 0, 0x2C, 1, 0, 0, 0x2D, 1, 0, 0}));
}

TEST_F(SkipMx51Test, BadtPageWithoutSignatureFailsItsSocket) {
  UseImage();
  BadBlockMgr* m = Make(kId, kG);
  const std::vector<u32> bad[4] = {{}, {7}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  Window lw(kG, 50, 1);
  const Delivered list = PageData(m, lw, 50, 0);
  EXPECT_EQ(list.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
  const std::vector<std::string> log = EventLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "BBT Signature is not correct in SKT3"), log.end());
  const std::vector<FailCall> f = Fails();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].op, (int)AlgorithmTypes::READ);
  EXPECT_EQ(f[0].mask, 0x2);
  EXPECT_EQ(f[0].addr, 0u);
  EXPECT_EQ(f[0].value, 1);
  ASSERT_NE(list.data[0], nullptr);
  EXPECT_EQ(std::vector<u8>(list.data[0], list.data[0] + kPage), lw.Page(50, 0));
}

// The "BADT" page holds 129 blocks; a longer list fails its socket after the
// scan, and with no socket left the scan answers 1.
TEST_F(SkipMx51Test, BadtListLength) {
  const Geometry big = Geometry::With(512, 4, 4096, 224, 8, 140);
  struct Case {
    u32 listed;
    u8 active;
    int result;
    bool failed;
  };
  const Case cases[] = {{129, 0xF, 0, false}, {130, 0xF, 0, true}, {130, 0x4, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.listed) + " listed, active " + std::to_string(c.active));
    UseImage(big);
    Config().job_sockets = (u8)c.active;
    Stop();
    BadBlockMgr* m = Make(kId, big);
    std::vector<u32> bad[4];
    for (u32 b = 0; b < c.listed; ++b) bad[2].push_back(100 + b);
    EXPECT_EQ(PowerUpSeries(m, bad), c.result);
    const std::vector<std::string> log = EventLog();
    const bool posted = std::find(log.begin(), log.end(), "Too many bad blocks for BADT page on SKT2") != log.end();
    EXPECT_EQ(posted, c.failed);
    const std::vector<FailCall> f = Fails();
    EXPECT_EQ(f.size(), c.failed ? 1u : 0u);
    if (!f.empty()) { EXPECT_EQ(f[0].mask, 0x4); }
    if (!c.failed) {
      Window lw(big, 50, 1);
      std::copy_n("BADT", 4, lw.At(50, 0));
      const Delivered list = PageData(m, lw, 50, 0);
      ASSERT_NE(list.data[2], nullptr);
      EXPECT_EQ(Le32(list.data[2] + 4), 129u);
      EXPECT_EQ(Le32(list.data[2] + 8), 100u);
      EXPECT_EQ(Le32(list.data[2] + 520), 228u) << "the last entry ends at byte 523";
    }
    Config().job_sockets = 0xF;
    Stop();
  }
}

// With exactly the most bad blocks, logical 488 lands on the fourth copy's
// block.
TEST_F(SkipMx51Test, ImageBlockOnATableCopyFailsItsSocket) {
  UseImage();
  BadBlockMgr* m = Make(kId, kG);
  std::vector<u32> bad[4];
  for (u32 b = 0; b < 20; ++b) bad[3].push_back(100 + b);
  EXPECT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(Translate(m, 488).phys[3], 508u);
  const std::vector<std::string> log = EventLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "Image data and BB-table share block 508 on SKT 1 \n"), log.end());
  const std::vector<FailCall> f = Fails();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].mask, 0x8);
  Stop();
  UseImage();
  Config().job_sockets = 0x8;
  Stop();
  m = Make(kId, kG);
  EXPECT_EQ(PowerUpSeries(m, bad), 1) << "no socket left";
}

TEST_F(SkipMx51Test, MarkTable) {
  struct Case {
    Geometry g;
    u32 valid;
    u32 v;
    u16 code;
    u32 mark_offset;
  };
  const Geometry wide = Geometry::With(512, 4, 2048, 112, 16, 20);  // 4096 + 224 bytes
  const Case cases[] = {{kG, 1, 2, 3, 96}, {kG, 0, 2, 3, 96}, {kG, 1, 198, 3, 0}, {wide, 1, 7, 1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("width " + std::to_string(c.g.bus_width) + ", valid " + std::to_string(c.valid) + ", v " +
                 std::to_string(c.v));
    UseImage(c.g);
    Config().settings["Special BB Mark Valid"] = c.valid;
    Config().settings["Bad Block Marker Offset"] = c.v;
    Stop();
    BadBlockMgr* m = Make(kId, c.g);
    EXPECT_TRUE(m->HasSpecialBBmark());
    const u16* t = m->GetSpecialBBmark();
    ASSERT_NE(t, nullptr);
    for (u32 i = 0; i < 200; ++i) {
      const u16 want = i == 199 ? 15 : ((i == 0 || (c.valid != 0 && i == c.v)) ? c.code : 0);
      EXPECT_EQ(t[i], want) << i;
    }
    EXPECT_EQ(m->GetBadBlockMarkOffset(), c.mark_offset);
    Config().settings.clear();
    Stop();
  }
}

TEST_F(SkipMx51Test, MarkOffsetSettingOnAnotherGeometry) {
  UseImage();
  for (u32 v : {0u, 3u}) {
    Config().settings["Bad Block Marker Offset"] = v;
    Stop();
    if (v == 3) { EXPECT_EQ(Make(kId, kG)->GetBadBlockMarkOffset(), 183u); }
    const Raised r = Catch([&] { Construct(kId, Geometry::With(512, 4, 2048, 64, 8, 20)); });
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.text, "Invalid setting for \"BB Marker Offset\"");
  }
}

TEST_F(SkipMx51Test, Refusals) {
  struct Case {
    const char* name;
    Geometry g;
    bool magic;
    u32 extra_entry;
    u32 workspace;
    u32 copy_cap;
    u32 mark_v;  // "Special BB Mark Valid" 1 with this offset; 0: no setting
    u32 code;
    const char* text;
    const char* post;
    const char* trace;
  };
  const Case cases[] = {
      {"this build's device", Geometry::ThisBuild(), true, 0, 0x15180, 0, 0, 40, "", nullptr,
       "BBM Skip_MX51 only support device with 4096 + 224 bytes page size.\n"},
      {"no magic", kG, false, 0, 0x15180, 0, 0, 40, "", "Wrong DPS Signature in data file", "Wrong DPS Signature.\n"},
      {"work space", kG, true, 0, 0x1517F, 0, 0, 545, "Work Space not large enough, check Database !!!", nullptr,
       nullptr},
      {"short image copy", kG, true, 0, 0x15180, 0x437F, 0, 553, "ImageBufGet failed", nullptr, nullptr},
      {"entry outside the device", kG, true, 5000, 0x15180, 0, 0, 553,
       "Boot table entry 6 names a block outside the device", nullptr, nullptr},
      {"mark index on the end code", kG, true, 0, 0x15180, 0, 199, 553,
       "Invalid setting for \"Bad Block Marker Offset\"", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseImage(c.g.blocks == kG.blocks ? c.g : kG, c.magic, c.extra_entry);
    Config().workspace_size = c.workspace;
    Config().image_copy_cap = c.copy_cap;
    if (c.mark_v != 0) {
      Config().settings["Special BB Mark Valid"] = 1;
      Config().settings["Bad Block Marker Offset"] = c.mark_v;
    }
    Stop();
    const size_t traces = c.trace != nullptr ? kit::TraceCount(c.trace) : 0;
    Raised r;
    BadBlockMgr* m = MakeCaught(kId, c.g, &r);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.file, kFile);
    EXPECT_TRUE(FlagCalls().empty());
    if (c.post != nullptr) {
      const std::vector<std::string> log = EventLog();
      EXPECT_NE(std::find(log.begin(), log.end(), c.post), log.end());
    }
    if (c.trace != nullptr) { EXPECT_EQ(kit::TraceCount(c.trace), traces + 1); }
    EXPECT_EQ(Delete(m), 0u);
    Config().image_copy_cap = 0;
    Config().settings.clear();
  }
}

TEST_F(SkipMx51Test, RefusedAllocationsLeakNothing) {
  UseImage();
  // Four block maps, the mark table and four page buffers.
  EXPECT_EQ(RefusedAllocations(kId, kG, "No Enough memory allocated\n", kFile), 9u);
}

}  // namespace
}  // namespace bbmtest
