// The board: memory-controller chip selects by board type, the timer, the
// socket and scope registers; the host's addresses as the board decodes them.
#include <gtest/gtest.h>

#include "platform/cpu.h"
#include "platform/hwreg.h"
#include "sim/AddressMap.h"
#include "sim/Checker.h"
#include "sim/Programmer.h"

namespace {

using sim::Config;
using sim::Programmer;

// Board settings and the register values they should give: base (br) and option (or) for chip
// selects 0 and 3.
struct BoardCase {
  int type, ws;
  bool patch;
  u32 br0, or0, br3, or3;
};

class BoardTypes : public ::testing::TestWithParam<BoardCase> {};

TEST_P(BoardTypes, ChipSelectsFollowTheBoardType) {
  Config c = Config::Default();
  c.board.type = GetParam().type;
  c.board.wait_states = GetParam().ws;
  c.board.or_patch_bit = GetParam().patch;
  Programmer prog(c);
  // The upper half of IMMR is the base of the register block. From 0x100 each chip select takes 8
  // bytes, base then option, so select 3 is at 0x118 and 0x11C.
  const u32 immr = ReadImmr() & 0xFFFF0000u;
  EXPECT_EQ(hw::At<u32>(immr + 0x100)[0], GetParam().br0);
  EXPECT_EQ(hw::At<u32>(immr + 0x104)[0], GetParam().or0);
  EXPECT_EQ(hw::At<u32>(immr + 0x118)[0], GetParam().br3);
  EXPECT_EQ(hw::At<u32>(immr + 0x11C)[0], GetParam().or3);
  int fpga_selects = 0;
  // Counts the selects whose top 12 base bits are 0xFA4, as in 0xFA400001, so a second select
  // decoding the FPGA would be noticed.
  for (int i = 0; i < 8; ++i) fpga_selects += hw::At<u32>(immr + 0x100 + 8 * i)[0] >> 20 == 0xFA4u;
  EXPECT_EQ(fpga_selects, GetParam().type == 0 ? 0 : 1);
}

// Wait states land in bits 4 to 7 of the FPGA's option value and the patch bit is 0x8000: 5 with
// the patch gives 0xFFC08050. Type 2 has the FPGA on select 0, type 0 on none.
INSTANTIATE_TEST_SUITE_P(Types, BoardTypes,
                         ::testing::Values(BoardCase{1, 3, false, 0xFE000001, 0, 0xFA400001, 0xFFC00030},
                                           BoardCase{1, 5, true, 0xFE000001, 0, 0xFA400001, 0xFFC08050},
                                           BoardCase{2, 3, false, 0xFA400001, 0xFFC00030, 0xFB000001, 0},
                                           BoardCase{0, 3, false, 0xFE000001, 0, 0xFB000001, 0}));

TEST(Board, OptionRegisterWritesAreKeptWithTheirHistory) {
  Programmer prog;
  vu32_p or3 = hw::At<u32>(0xFA20011C);
  *or3 = (*or3 & ~0xF0u) | 0x70;
  EXPECT_EQ(prog.GetBoard().Or(3), 0xFFC00070u);
  // One entry only: neither the set-up nor the read half of the update above is recorded.
  ASSERT_EQ(prog.GetBoard().McHistory().size(), 1u);
  EXPECT_EQ(prog.GetBoard().McHistory()[0].reg, 8 + 3);
}

TEST(Board, TimerMovesWithinFourReads) {
  Programmer prog;
  vu16_p timer = hw::At<u16>(0xFA20099C);
  u16 first = *timer;
  // Counts the reads that still returned the first value.
  int reads = 1;
  while (*timer == first) ++reads;
  EXPECT_LE(reads, 4);
}

TEST(Board, ScopePinChangesGoToTheTrace) {
  Programmer prog;
  prog.GetTrace().Start();
  vu16_p scope = hw::At<u16>(sim::addr::kScopePinReg);
  *scope = 0x80;
  *scope = 0x81;
  *scope = 0x01;
  // Bit 7 is the pin: 0x80 raises it, 0x81 changes another bit and adds no edge, 0x01 lowers it.
  ASSERT_EQ(prog.GetTrace().ScopeEdges().size(), 2u);
  EXPECT_TRUE(prog.GetTrace().ScopeEdges()[0].high);
  EXPECT_FALSE(prog.GetTrace().ScopeEdges()[1].high);
  EXPECT_EQ(*scope, 0x01);
}

TEST(HostAddresses, AreDistinctMappedAndDecoded) {
  Programmer prog;
  sim::Host& host = prog.GetHost();
  std::vector<u32> seen;
  for (u32 n = 0; n < sim::addr::kNumResources; ++n) {
    u32 a = host.HwResourceGet((HW_RES_E)n);
    EXPECT_NE(a, 0u) << "resource " << n;
    for (u32 s : seen) EXPECT_NE(a, s) << "resource " << n;
    seen.push_back(a);
    EXPECT_TRUE(prog.GetBus().IsMapped(a)) << "resource " << n;
  }
  // These come from separate getters but must not collide with the resources above or with one
  // another.
  for (vu16_p p : {host.GangSocketBaseGet(), host.SingleSocketBaseGet(), host.CompareValueRegGet(),
                   host.CompareMaskRegGet()}) {
    EXPECT_TRUE(prog.GetBus().IsMapped(p.addr()));
    for (u32 s : seen) EXPECT_NE(p.addr(), s);
    seen.push_back(p.addr());
  }
  // Announced before the access, because the unmapped read below reports the violation at once and
  // yields all ones.
  sim::ExpectViolation("bus", "unmapped");
  EXPECT_EQ(hw::At<u16>(0xFA600004)[0], 0xFFFF);
}

}  // namespace
