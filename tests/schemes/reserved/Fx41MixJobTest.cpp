// A whole job of the Monahans + FlashFX 4.1 composite on four sockets with
// the bench's fully marked preset (DUT1 none, DUT2 block 3, DUT3 blocks 5
// and 17, DUT4 blocks 1 and 1023), 5 reserved blocks and the default front
// of 6 blocks: the Monahans table in block 0, the FlashFX volume's map
// pages with their spare tag, and the translation of both parts.
#include <gtest/gtest.h>

#include <vector>

#include "ecc/hamming.h"
#include "schemes/reserved/BBMgr_Monahans_FX41_MIX.h"
#include "tests/schemes/kit/JobFixture.h"

namespace enginetest {
namespace {

// Powers up the job, checks the composite's limits and block map, then erases, programs and
// verifies, and last compares raw device pages and a read-back. The page checks depend on what the
// two program runs left on the devices.
const u32 kUsed = 20;

std::vector<u8> Bytes(const std::vector<u8>& p, size_t from, size_t n) {
  return std::vector<u8>(p.begin() + from, p.begin() + from + n);
}

class Fx41MixJob : public JobTest {};

TEST_F(Fx41MixJob, FrontVolumeAndReserve) {
  Set("Bad block handling type", 0xEC);
  Set("MON: Number of Reserved blocks", 5);
  NarrowMaps(0, kUsed);
  MakeImage(kUsed);
  UseMarkedPreset();
  PoweredJob();
  EXPECT_EQ(Logged("Monahans Managed Area takes #6 blocks(in the front of the chip) and reserved "
                   "#5 blocks for BB(at the end of the chip)\n"),
            1u);
  EXPECT_EQ(Logged("Bad blocking scheme = Monahans BBM"), 1u);
  EXPECT_EQ(Logged("Bad blocking scheme = Datalight FlashFX Pro 4.1"), 1u);
  auto* m = static_cast<BBMgr_Monahans_FX41_MIX*>(StdNandPeek::m_bb_mgr_p(eng));
  ASSERT_NE(m->m_FX41_p, nullptr);
  EXPECT_EQ(m->m_FX41_p->m_blk_bad_max, 23u);
  // With 6 front and 5 reserved blocks the volume is 6..1018, 1013 blocks. Less the 23 set aside
  // that leaves 990, and 6 + 990 + 2 map blocks = 998, so the map copies are logical 996 and 997.
  EXPECT_EQ(m->NumBlocksProgGet(), 998u);
  EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_PROGRAM, 996));
  EXPECT_TRUE(host().BlockSelected(BLOCK_MAP_PROGRAM, 997));
  for (int b : {0, 5}) EXPECT_EQ(m->QueryExpOnChipECCState(b), 0) << b;
  for (int b : {6, 996}) EXPECT_EQ(m->QueryExpOnChipECCState(b), 0xF) << b;
  EXPECT_TRUE(FailReports().empty());

  sim::OpResult r = Erase();
  ASSERT_TRUE(r.ok()) << "erase: " << r.Describe();
  // Two runs, since the map blocks lie far outside the 20 image blocks.
  for (u32 first : {0u, 996u}) {
    r = Program(first, first == 0 ? kUsed : 2);
    ASSERT_TRUE(r.ok()) << "program " << first << ": " << r.Describe();
  }
  for (u32 first : {0u, 996u}) {
    r = Verify(first, first == 0 ? kUsed : 2);
    ASSERT_TRUE(r.ok()) << "verify " << first << ": " << r.Describe();
  }
  EXPECT_TRUE(FailReports().empty());

  // After two fixed bytes come the pair count and the pairs, low byte first. On DUT4 block 1 gets
  // 1022 because 1023 is bad itself, and 1023 is paired with 0xFFFF.
  const std::vector<u8> table[4] = {
      {0x4E, 0x52, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF},
      {0x4E, 0x52, 0x01, 0x00, 0x03, 0x00, 0xFF, 0x03},
      {0x4E, 0x52, 0x02, 0x00, 0x05, 0x00, 0xFF, 0x03, 0x11, 0x00, 0xFE, 0x03},
      {0x4E, 0x52, 0x02, 0x00, 0x01, 0x00, 0xFE, 0x03, 0xFF, 0x03, 0xFF, 0xFF},
  };
  // Block 17 of DUT3 lies in the volume, so it moves to 1016, just below the map pair, and not to
  // the 1022 in its Monahans pair. Repeated rows only fill the second slot.
  const struct {
    u32 logical, phys;
  } moved[4][2] = {{{2, 2}, {2, 2}},
                   {{3, 1023}, {3, 1023}},
                   {{5, 1023}, {17, 1016}},
                   {{1, 1022}, {1, 1022}}};
  const auto image = [&](u32 b, u32 p) { return ImagePage(b, p); };
  for (int d = 0; d < 4; ++d) {
    const std::vector<u8> t = DevicePage(d, 0, Pages() - 1);
    EXPECT_EQ(Bytes(t, 0, table[d].size()), table[d]) << "DUT " << d + 1;
    if (d == 0) {
      EXPECT_EQ(Bytes(t, 4, 20), std::vector<u8>(20, 0xFF));
    }
    for (const auto& mv : moved[d]) EXPECT_TRUE(Holds(d, mv.logical, mv.phys)) << mv.logical;
    for (u32 copy = 0; copy < 2; ++copy) {
      const std::vector<u8> p = DevicePage(d, 1017 + copy, 0);
      EXPECT_EQ(Bytes(p, 8, 4), (std::vector<u8>{0xDE, 0x03, 0x00, 0x80})) << d;
      EXPECT_EQ(Bytes(p, 26, 2), (std::vector<u8>{0x17, 0x80})) << d;
      if (d == 2) {
        // Entries use the volume's numbering: physical 17 is 17 - 6 = 0x0B, with the top bit set.
        EXPECT_EQ(Bytes(p, 40, 4), (std::vector<u8>{0x0B, 0x00, 0x00, 0x80}));
      }
      EXPECT_EQ(Bytes(p, 2048, 8),
                (std::vector<u8>{0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB}));
      const u32 c = ecc::DclCode(p.data(), 512);
      // The 22-bit code goes high bits first, with the last byte's two low bits set: a code of 1
      // gives 00 00 07.
      const std::vector<u8> code = {(u8)((c >> 14) & 0xFF), (u8)((c >> 6) & 0xFF),
                                    (u8)(((c & 0x3F) << 2) | 3)};
      EXPECT_EQ(Bytes(p, 2048 + 8, 3), code);
      EXPECT_EQ(Bytes(p, 2048 + 12, 3), code);
      EXPECT_EQ(DevicePage(d, 1017 + copy, 1), ImagePage(996 + copy, 1));
    }
    // Block 0 is left out because its last page holds the socket's table.
    EXPECT_TRUE(ReadsBack(d, 1, kUsed - 1, image)) << "DUT " << d + 1;
  }
}

}  // namespace
}  // namespace enginetest
