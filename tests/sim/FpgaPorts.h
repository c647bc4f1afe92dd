// Scripted FPGA port sequences, through the module's register handles and so
// through the installed bus, the way the hardware layer drives them.
#pragma once
#include <vector>

#include "platform/hwreg.h"
#include "sim/AddressMap.h"

namespace test {

struct FpgaPorts {
  u32 ale = 0x10000000, cle = 0x20000000;
  vu32_p ctrl = hw::At<u32>(sim::addr::kFpgaCtrlReg);
  vu16_p gang = hw::At<u16>(sim::addr::kGangPort);
  vu16_p single = hw::At<u16>(sim::addr::kSinglePort);
  vu16_p cmp_value = hw::At<u16>(sim::addr::kCompValueReg);
  vu16_p cmp_mask = hw::At<u16>(sim::addr::kCompMaskReg);
  vu16_p addr_sel = hw::At<u16>(sim::addr::kAddrSelectReg);
  vu16_p nand_mode = hw::At<u16>(sim::addr::kNandModeReg);
  vu16_p skt_addr = hw::At<u16>(sim::addr::kSktAddrReg1);
  vu16_p dut_data = hw::At<u16>(sim::addr::kDutDataReg1);
  vu16_p socket = hw::At<u16>(sim::addr::kSocketReg);

  void Cmd(u8 c) {
    *ctrl |= cle;
    *gang = c;
    *ctrl &= ~cle;
  }
  void Addr(u8 a) {
    *ctrl |= ale;
    *gang = a;
    *ctrl &= ~ale;
  }
  // One address cycle with a byte per DUT, through the socket address registers.
  void AddrPerDut(const u8 (&b)[4]) {
    for (int d = 0; d < 4; ++d) skt_addr[d] = b[d];
    u16 old = *addr_sel;
    *addr_sel = 0xFFFF;
    Addr(0);
    *addr_sel = old;
    for (int d = 0; d < 4; ++d) skt_addr[d] = 0;
  }
  // 70h, then gang reads comparing the ready bit until every DUT is ready.
  u16 WaitReady(int polls = 1000) {
    *cmp_value = 0x40;
    *cmp_mask = (u16)~0x40;
    Cmd(0x70);
    u16 busy = 0;
    for (int i = 0; i < polls; ++i)
      if ((busy = *gang) == 0) break;
    *cmp_mask = 0;
    return busy;
  }
  // Large-page program of one page at the same row on every DUT.
  void Program(u32 row, const std::vector<u8>& data) {
    Cmd(0x80);
    for (u8 b : {(u8)0, (u8)0, (u8)row, (u8)(row >> 8)}) Addr(b);
    for (u8 b : data) *gang = b;
    Cmd(0x10);
    WaitReady();
  }
  void ReadSetUp(u32 row, u32 col = 0) {
    Cmd(0x00);
    for (u8 b : {(u8)col, (u8)(col >> 8), (u8)row, (u8)(row >> 8)}) Addr(b);
    Cmd(0x30);
    WaitReady();
    Cmd(0x00);
  }
  // Mismatch flags of a compare of the next word against v.
  u16 Compare(u16 v) {
    *cmp_value = v;
    return *gang;
  }
};

}  // namespace test
