// Skip_iMX51_2Kpage (0xC5) on the rig: the byte-to-block conversion and the
// job map, both table pages per socket with their code, pages rebuilt at
// every power-up, a bad last block that still gets its page, and the
// refused settings and devices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ecc/bch.h"
#include "frame/LM_Phapi.h"
#include "schemes/bbt/BBMgr_Skip_iMX51_2Kpage.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {
namespace {

static_assert(sizeof(BBMgr_Skip_iMX51_2Kpage) <= LM_Phapi::kPsHeapSize, "pool");

const u32 kId = 0xC5;
const char* const kFile = "..\\BBMgr_Skip_iMX51_2Kpage";
const u32 kBlockBytes = 64 * 2048;  // the rig's block of main bytes

struct Part {
  u32 start, end, length;  // bytes
};

class SkipImx51Test : public BbmTest {
 protected:
  void Use(const std::vector<Part>& parts, u32 number = 0) {
    Config().settings["SMP Partition Number"] = number != 0 ? number : (u32)parts.size();
    for (u32 n = 0; n < parts.size(); ++n) {
      const std::string base = "SMP Partition " + std::to_string(n + 1) + " ";
      Config().settings[base + "Start"] = parts[n].start;
      Config().settings[base + "End"] = parts[n].end;
      Config().settings[base + "Length"] = parts[n].length;
    }
    Stop();
  }
  std::vector<bool> ProgramMap() {
    std::vector<bool> map(kBlocks, true);
    for (const FlagCall& c : FlagCalls())
      if (!c.apply && c.map == BLOCK_MAP_PROGRAM) map.at(c.block) = c.on;
    return map;
  }
  // Page 0 of logical blk for socket s.
  std::vector<u8> Page(BadBlockMgr* m, u32 blk, u32 s) {
    Window w(Geometry(), blk, 1);
    const Delivered d = PageData(m, w, blk, 0);
    EXPECT_EQ(d.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    if (d.data[s] == nullptr) return {};
    return std::vector<u8>(d.data[s], d.data[s] + kPageBytes);
  }
  static std::vector<u8> Code(const std::vector<u8>& page) {
    std::vector<u8> out(8);
    ecc::Imx51Code8(page.data(), out.data());
    return out;
  }
};

// Start 0, End the last byte of block 1, Length one and a half blocks:
// blocks 0 and 1 with two data blocks.
TEST_F(SkipImx51Test, BytesBecomeBlocksAndChooseTheJob) {
  Use({{0, 2 * kBlockBytes - 1, kBlockBytes + kBlockBytes / 2}});
  auto* m = static_cast<BBMgr_Skip_iMX51_2Kpage*>(Make(kId, Geometry()));
  EXPECT_EQ(m->m_partitions.Start(0), 0u);
  EXPECT_EQ(m->m_partitions.End(0), 1u);
  EXPECT_EQ(m->m_partitions.Length(0), 2u);
  const std::vector<bool> map = ProgramMap();
  for (u32 b = 0; b < kBlocks; ++b) EXPECT_EQ(map[b], b < 2 || b >= 1022) << b;
  EXPECT_TRUE(FlagCalls().back().apply);
  // An End inside a block leaves that block out of the partition.
  Use({{0, 2 * kBlockBytes + 10, kBlockBytes}, {3 * kBlockBytes, 4 * kBlockBytes - 1, 1}});
  m = static_cast<BBMgr_Skip_iMX51_2Kpage*>(Make(kId, Geometry()));
  EXPECT_EQ(m->m_partitions.End(0), 1u);
  const std::vector<bool> two = ProgramMap();
  EXPECT_TRUE(two[0]);
  EXPECT_FALSE(two[1]);
  EXPECT_TRUE(two[2]) << "between partitions: the host's selection";
  EXPECT_TRUE(two[3]);
  EXPECT_FALSE(two[4]);
}

TEST_F(SkipImx51Test, TablePagesOfEverySocket) {
  Use({{0, 100 * kBlockBytes - 1, 50 * kBlockBytes}});
  BadBlockMgr* m = Make(kId, Geometry());
  std::vector<u32> bad[4] = {{}, {}, {5, 6}, {}};
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  for (u32 s = 0; s < 4; ++s) {
    SCOPED_TRACE("socket " + std::to_string(s));
    const std::vector<u8> a = Page(m, 1022, s), b = Page(m, 1023, s);
    ASSERT_EQ(a.size(), kPageBytes);
    std::vector<u8> want(kPageBytes, 0xFF);
    if (s == 2) want[1] = 0xC3;
    const std::vector<u8> sig_a = {0x31, 0x74, 0x62, 0x42, 0x01, 0xFF, 0xFF, 0xFF};
    const std::vector<u8> sig_b = {0x42, 0x62, 0x74, 0x30, 0x01, 0xFF, 0xFF, 0xFF};
    std::vector<u8> wa = want, wb = want;
    std::copy(sig_a.begin(), sig_a.end(), wa.begin() + 512);
    std::copy(sig_b.begin(), sig_b.end(), wb.begin() + 512);
    const std::vector<u8> ca = Code(wa), cb = Code(wb);
    std::copy(ca.begin(), ca.end(), wa.begin() + 520);
    std::copy(cb.begin(), cb.end(), wb.begin() + 520);
    EXPECT_EQ(a, wa);
    EXPECT_EQ(b, wb);
  }
  EXPECT_EQ(Translate(m, 5).phys[2], 7u);
  EXPECT_EQ(Translate(m, 1019).phys[0], 0xFFFFFFFFu) << "past the skip area";
}

// A second power-up with new lists marks only the new ones; a bad last block
// still gets its page there (the target looks for it there).
TEST_F(SkipImx51Test, EachPowerUpRebuildsThePages) {
  Use({{0, 100 * kBlockBytes - 1, 50 * kBlockBytes}});
  BadBlockMgr* m = Make(kId, Geometry());
  std::vector<u32> first[4] = {{5, 6}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, first), 0);
  std::vector<u32> second[4] = {{9, 1023}, {}, {}, {}};
  ASSERT_EQ(PowerUpSeries(m, second), 0);
  const std::vector<u8> b = Page(m, 1023, 0);
  ASSERT_EQ(b.size(), kPageBytes);
  EXPECT_EQ(b[1], 0xFF);
  EXPECT_EQ(b[2], 0xF3);
  EXPECT_EQ(b[255], 0x3F);
  EXPECT_EQ(std::vector<u8>(b.begin() + 520, b.begin() + 528), Code(b));
  EXPECT_EQ(Translate(m, 1023).phys[0], 0xFFFFFFFFu) << "written at the block itself";
}

TEST_F(SkipImx51Test, DataOnATableBlockFailsTheSocket) {
  // 19 bad blocks below it: logical 1003 lands on 1022.
  Use({{0, 1004 * kBlockBytes - 1, 1004 * kBlockBytes}});
  BadBlockMgr* m = Make(kId, Geometry());
  std::vector<u32> bad[4];
  for (u32 b = 100; b < 119; ++b) bad[1].push_back(b);
  ASSERT_EQ(PowerUpSeries(m, bad), 0);
  EXPECT_EQ(Translate(m, 1003).phys[1], 1022u);
  const std::vector<std::string> log = EventLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "Image data and BB-table share block 1022 on SKT 3 \n"), log.end());
  const std::vector<FailCall> f = Fails();
  ASSERT_EQ(f.size(), 1u);
  EXPECT_EQ(f[0].mask, 0x02);
}

TEST_F(SkipImx51Test, Refusals) {
  struct Case {
    const char* name;
    std::vector<Part> parts;
    u32 number;
    Geometry g;
    u32 code;
    const char* text;
  };
  const Geometry big = Geometry::With(2049, 2, 2048, 64, 8, 20);
  const Case cases[] = {
      {"number 0", {}, 0xFFFFFFFFu, Geometry(), 553, "Parameter out of range: SMP Partition Number"},
      {"number 17", {{0, kBlockBytes - 1, 1}}, 17, Geometry(), 553, "Parameter out of range: SMP Partition Number"},
      {"End unset", {{0, 0xFFFFFFFFu, 1}}, 0, Geometry(), 553, "Partition End Address exceeds device size."},
      {"data past the skip area", {{0, 1023 * kBlockBytes - 1, 1005 * kBlockBytes}}, 0, Geometry(), 553,
       "Partition data exceed the skip area."},
      {"End before its block is full", {{kBlockBytes, kBlockBytes + 10, 1}}, 0, Geometry(), 553,
       "Partition Start address exceeds end address."},
      {"2049 blocks", {{0, kBlockBytes / 32 - 1, 1}}, 0, big, 552,
       "Skip_iMX51_2Kpage needs 2048+64 byte pages and at most 2048 blocks"},
      {"spare 32", {{0, kBlockBytes - 1, 1}}, 0, Geometry::With(1024, 64, 2048, 32, 8, 20), 552,
       "Skip_iMX51_2Kpage needs 2048+64 byte pages and at most 2048 blocks"},
      {"main 4096", {{0, 2 * kBlockBytes - 1, 1}}, 0, Geometry::With(1024, 64, 4096, 224, 8, 20), 40, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Config().settings.clear();
    Use(c.parts, c.number == 0xFFFFFFFFu ? 0 : c.number);
    if (c.number == 0xFFFFFFFFu) Config().settings["SMP Partition Number"] = 0;
    Config().map_blocks = c.g.blocks;
    Stop();
    Raised r;
    BadBlockMgr* m = MakeCaught(kId, c.g, &r);
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.file, kFile);
    EXPECT_TRUE(FlagCalls().empty());
    EXPECT_EQ(Delete(m), 0u);
  }
}

TEST_F(SkipImx51Test, RefusedHostMemory) {
  for (u32 at = 1; at <= 5; ++at) {
    SCOPED_TRACE("allocation " + std::to_string(at));
    Use({{0, 100 * kBlockBytes - 1, 50 * kBlockBytes}});
    Config().alloc_fail_at = at;
    Stop();
    Raised r;
    BadBlockMgr* m = MakeCaught(kId, Geometry(), &r);
    EXPECT_EQ(r.code, 553u);
    EXPECT_EQ(r.text, "Malloc is not successful.");
    EXPECT_EQ(Delete(m), 0u);
  }
}

}  // namespace
}  // namespace bbmtest
