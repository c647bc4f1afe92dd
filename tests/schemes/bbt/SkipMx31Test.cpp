// Skip_MX31 (0x86) on the rig with a small device (64 blocks of 8 pages of
// 2048 + 64 bytes, at most 4 bad blocks): the job map, the boot table copied
// from the image and patched per socket (first block behind the image area,
// bad-block count, the used entries' blocks), its sector codes, the copies
// on the four top good blocks and restored at every power-up, and the
// refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecc/hamming.h"
#include "frame/LM_Phapi.h"
#include "schemes/bbt/BBMgr_Skip_MX31.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_Skip_MX31) <= LM_Phapi::kPsHeapSize, "pool");

const u32 kId = 0x86;
const char* const kFile = "..\\BBMgr_Skip_MX31";
const Geometry kSmall = Geometry::With(64, 8, 2048, 64, 8, 4);
const u32 kTableAt = 60 * 8 * 2112;  // image block 60, page 0

u32 Le32(const std::vector<u8>& v, size_t at) {
  return (u32)v[at] | (u32)v[at + 1] << 8 | (u32)v[at + 2] << 16 | (u32)v[at + 3] << 24;
}
void PutLe32(std::vector<u8>& v, size_t at, u32 x) {
  for (u32 k = 0; k < 4; ++k) v[at + k] = (u8)(x >> (8 * k));
}
// Copy offset of entry j (the first sector's spare lies at 512..527).
size_t EntryAt(u32 j) {
  const size_t o = 96 + 48 * j;
  return o > 512 ? o + 16 : o;
}

class SkipMx31Test : public BbmTest {
 protected:
  // The image up to the boot table: magic, entry 0 {1, 10}, 1 {1, 20},
  // 2 {255, 30}, every other entry 255.
  void UseImage(bool magic = true, u32 entry3_block = 0) {
    std::vector<u8>& img = Config().image;
    img.assign((size_t)kTableAt + BBMgr_Skip_MX31::kTableBytes, 0xFF);
    std::vector<u8> t(BBMgr_Skip_MX31::kTableBytes, 0x00);
    for (u32 k = 0; k < 12; ++k) std::fill(t.begin() + 528 * k + 512, t.begin() + 528 * k + 528, 0xFF);
    if (magic) {
      t[0] = 0xB1;
      t[1] = 0xB1;
      t[2] = 0x0D;
      t[3] = 0x40;
    }
    for (u32 j = 0; j < 16; ++j) {
      PutLe32(t, EntryAt(j) + 4, j < 2 ? 1 : 255);
      PutLe32(t, EntryAt(j) + 8, j < 3 ? 10 * (j + 1) : (j == 3 ? entry3_block : 0));
    }
    if (entry3_block != 0) PutLe32(t, EntryAt(3) + 4, 1);
    std::copy(t.begin(), t.end(), img.begin() + kTableAt);
    Stop();
  }
  std::vector<u8> CopyPage(BadBlockMgr* m, u32 blk, u32 page, u32 s) {
    Window w(kSmall, 56, 8);
    const Delivered d = PageData(m, w, blk, page);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    if (d.data[s] == nullptr) return {};
    return std::vector<u8>(d.data[s], d.data[s] + 2112);
  }
  std::vector<u8> Copy(BadBlockMgr* m, u32 blk, u32 s) {
    std::vector<u8> c;
    for (u32 p = 0; p < 8; ++p) {
      const std::vector<u8> page = CopyPage(m, blk, p, s);
      c.insert(c.end(), page.begin(), page.end());
    }
    return c;
  }
};

TEST_F(SkipMx31Test, JobMapLeavesOutTheBlocksBehindTheImageArea) {
  UseImage();
  Make(kId, kSmall);
  std::vector<bool> map(kBlocks, true);
  for (const FlagCall& c : FlagCalls())
    if (!c.apply && c.map == BLOCK_MAP_PROGRAM) map.at(c.block) = c.on;
  for (u32 b = 0; b < 64; ++b) EXPECT_EQ(map[b], b < 56 || b >= 60) << b;
  EXPECT_TRUE(FlagCalls().back().apply);
}

TEST_F(SkipMx31Test, EverySocketGetsItsPatchedCopy) {
  UseImage();
  BadBlockMgr* m = Make(kId, kSmall);
  const std::vector<u32> bad[4] = {{}, {3}, {5, 17}, {1, 63}};
  for (int round = 0; round < 2; ++round) {  // the second power-up starts from the image's table
    SCOPED_TRACE("power-up " + std::to_string(round + 1));
    ASSERT_EQ(PowerUpSeries(m, bad), 0);
    const u32 behind[4] = {56, 57, 58, 57}, e0[4] = {10, 11, 11, 11}, e1[4] = {20, 21, 22, 21};
    const u32 top[4][4] = {{63, 62, 61, 60}, {63, 62, 61, 60}, {63, 62, 61, 60}, {62, 61, 60, 59}};
    for (u32 s = 0; s < 4; ++s) {
      SCOPED_TRACE("socket " + std::to_string(s));
      for (u32 k = 0; k < 4; ++k) EXPECT_EQ(Translate(m, 63 - k).phys[s], top[s][k]);
      const std::vector<u8> c = Copy(m, 63, s);
      ASSERT_EQ(c.size(), BBMgr_Skip_MX31::kTableBytes);
      EXPECT_EQ(Le32(c, 0), 0x400DB1B1u);
      EXPECT_EQ(Le32(c, 52), behind[s]);
      EXPECT_EQ(Le32(c, 68), (u32)bad[s].size());
      EXPECT_EQ(Le32(c, EntryAt(0) + 8), e0[s]);
      EXPECT_EQ(Le32(c, EntryAt(1) + 8), e1[s]);
      EXPECT_EQ(Le32(c, EntryAt(2) + 8), 30u) << "an unused entry keeps its block";
      for (u32 k = 0; k < 12; ++k) {
        const u32 main = ecc::ImxCode512(c.data() + 528 * k), spare = ecc::ImxCode3(c.data() + 528 * k + 512);
        EXPECT_EQ(c[528 * k + 518], (u8)main) << k;
        EXPECT_EQ(c[528 * k + 519], (u8)(main >> 8)) << k;
        EXPECT_EQ(c[528 * k + 520], (u8)(main >> 16)) << k;
        EXPECT_EQ(c[528 * k + 521], (u8)spare) << k;
        EXPECT_EQ(c[528 * k + 522], (u8)(spare >> 8)) << k;
      }
      for (u32 blk = 60; blk < 63; ++blk) EXPECT_EQ(Copy(m, blk, s), c) << blk;
    }
  }
}

TEST_F(SkipMx31Test, Refusals) {
  struct Case {
    const char* name;
    bool magic;
    u32 entry3;
    u32 workspace;
    u32 copy_cap;
    Geometry g;
    u32 code;
    const char* text;
  };
  const Geometry small512 = Geometry::With(64, 8, 512, 16, 8, 4);
  const Case cases[] = {
      {"no magic", false, 0, 0x14A00, 0, kSmall, 40, ""},
      {"work space", true, 0, 0x149FF, 0, kSmall, 545, "Work Space not large enough, check Database !!!"},
      {"short image copy", true, 0, 0x14A00, 0x41FF, kSmall, 553, "ImageBufGet failed"},
      {"entry outside the device", true, 5000, 0x14A00, 0, kSmall, 553,
       "Boot table entry 3 names a block outside the device"},
      {"512 + 16 pages", true, 0, 0x14A00, 0, small512, 552, "Skip_MX31 needs 2048+64 byte pages"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseImage(c.magic, c.entry3);
    Config().workspace_size = c.workspace;
    Config().image_copy_cap = c.copy_cap;
    Stop();
    Raised r;
    BadBlockMgr* m = MakeCaught(kId, c.g, &r);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.file, kFile);
    EXPECT_TRUE(FlagCalls().empty());
    EXPECT_EQ(Delete(m), 0u);
    Config().image_copy_cap = 0;
  }
}

TEST_F(SkipMx31Test, MarkOffsetSetting) {
  UseImage();
  Config().settings["Bad Block Marker Offset"] = 1;
  Stop();
  BadBlockMgr* m = Make(kId, kSmall);
  EXPECT_EQ(m->GetBadBlockMarkOffset(), 48u);
  const Raised r = Catch([&] { Construct(kId, Geometry::With(64, 8, 512, 16, 8, 4)); });
  EXPECT_EQ(r.code, 553u);
  EXPECT_EQ(r.text, "Invalid setting for \"BB Marker Offset\"");
  EXPECT_EQ(PoolLive(), 1) << "only the first scheme";
}

TEST_F(SkipMx31Test, RefusedMapsLeakNothing) {
  for (u32 at = 1; at <= 4; ++at) {
    SCOPED_TRACE("allocation " + std::to_string(at));
    UseImage();
    Config().alloc_fail_at = at;
    Stop();
    Raised r;
    BadBlockMgr* m = MakeCaught(kId, kSmall, &r);
    EXPECT_EQ(r.text, "Malloc is not successful.");
    EXPECT_EQ(Delete(m), 0u);
  }
}

}  // namespace
}  // namespace bbmtest
