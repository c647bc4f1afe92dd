// The bus addresses the simulated host hands out: its own socket-side
// registers at P, the FPGA's registers and ports at B. The board and the FPGA
// model decode exactly these.
#pragma once
#include "platform/FlashProgAPI.h"
#include "platform/types.h"

namespace sim {
namespace addr {

// Programmer registers (16-bit).
constexpr u32 kProgBase = 0xFA600000;             // P
constexpr u32 kSocketReg = kProgBase + 0x0;       // resource 6
constexpr u32 kProgCtrlReg = kProgBase + 0x2;     // resource 5
constexpr u32 kScopePinReg = kProgBase + 0xC;     // socket register, low half 0x000C

// FPGA (B = resource 4 & 0xFFFF0000).
constexpr u32 kFpgaBase = 0xFA800000;             // B
// 32-bit registers.
constexpr u32 kFpgaCtrlReg = kFpgaBase + 0x100;   // resource 4
constexpr u32 kFpgaVersionReg = kFpgaBase + 0x104;  // resource 12
constexpr u32 kOscReg = kFpgaBase + 0x108;        // resource 8
constexpr u32 kOscFreqReg = kFpgaBase + 0x10C;    // resource 21
// 16-bit registers.
constexpr u32 kSktAddrReg1 = kFpgaBase + 0x110;   // resources 0-3 at +0x110..0x116
constexpr u32 kAddrSelectReg = kFpgaBase + 0x118; // resource 7
constexpr u32 kAuxReg = kFpgaBase + 0x11A;        // resource 9
constexpr u32 kNandModeReg = kFpgaBase + 0x11C;   // resource 26
constexpr u32 kDutDataReg1 = kFpgaBase + 0x120;   // resources 13-16 at +0x120..0x126
// 16-bit ports.
constexpr u32 kGangPort = kFpgaBase + 0x130;
constexpr u32 kSinglePort = kFpgaBase + 0x132;
constexpr u32 kCompValueReg = kFpgaBase + 0x134;
constexpr u32 kCompMaskReg = kFpgaBase + 0x136;
// Resources nothing uses (10, 11, 17-20, 22-25) sit at kUnusedBase + 4n for
// resource n; any access there is a violation.
constexpr u32 kUnusedBase = kFpgaBase + 0x180;

constexpr u32 kNumResources = 27;  // 0..26

constexpr bool IsUnusedResource(u32 n) {
  return n == 10 || n == 11 || (n >= 17 && n <= 20) || (n >= 22 && n <= 25);
}

// Bus address of resource n (0..26); 0 for any other n.
constexpr u32 ResourceAddr(u32 n) {
  if (n <= 3) return kSktAddrReg1 + 2 * n;
  if (n >= 13 && n <= 16) return kDutDataReg1 + 2 * (n - 13);
  switch (n) {
    case 4: return kFpgaCtrlReg;
    case 5: return kProgCtrlReg;
    case 6: return kSocketReg;
    case 7: return kAddrSelectReg;
    case 8: return kOscReg;
    case 9: return kAuxReg;
    case 12: return kFpgaVersionReg;
    case 21: return kOscFreqReg;
    case 26: return kNandModeReg;
    default: break;
  }
  return n < kNumResources ? kUnusedBase + 4 * n : 0;
}

// Register width in bits of resource n: 16 or 32; 0 for the unused ones.
constexpr u32 ResourceWidth(u32 n) {
  if (n >= kNumResources || IsUnusedResource(n)) return 0;
  return (n == 4 || n == 8 || n == 12 || n == 21) ? 32 : 16;
}

static_assert((ResourceAddr(HW_RES_FPGA_CTRL) & 0xFFFF0000u) == kFpgaBase, "FPGA base");
static_assert(ResourceAddr(HW_RES_DUT_DATA_4) == kFpgaBase + 0x126, "DUT data 4");
static_assert(ResourceAddr(HW_RES_UNUSED_25) + 4 <= kFpgaBase + 0x218, "unused below mass storage");

}  // namespace addr
}  // namespace sim
