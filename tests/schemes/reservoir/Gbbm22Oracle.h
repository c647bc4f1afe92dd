// What the GBBM 2.2 tests share: the settings of this build's device and the
// six-slot reservoir written out from its rules (never from module code).
#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/types.h"
#include "tests/schemes/reservoir/Gbbm2Oracle.h"

namespace gbbm22test {

constexpr u32 kSmd = 0x5F;
constexpr u32 kAmax = 0x70;
const char* const kSmdFile = "..\\BBMgr_GBBM22_SMDImageFormat.cpp";
const char* const kAmaxFile = "..\\BBMgr_GBBM22_AMAX.cpp";

// The area settings are the reservoir family's.
using gbbm2test::kRbaBlocks;
using gbbm2test::kRbaStart;
using gbbm2test::kUbaStart;
using gbbm2test::kUnlocked;
const char* const kPartCount = "NumOfPartEntry";
const char* const kEpiaId = "EPIAID";
const char* const kEpiaSize = "EPIASize";

// This build's device: the RBA is its last 20 blocks, the unlocked area
// starts at 512, no partition entries.
inline std::map<std::string, u32> ThisBuildSettings() {
  return {{kUnlocked, 512}, {kRbaStart, 1004}, {kRbaBlocks, 20}, {kUbaStart, 0},
          {kPartCount, 0},  {kEpiaId, 0},      {kEpiaSize, 0}};
}

// One socket's reservoir from the layout rules: slots 4 and 5 the two
// highest good blocks, slots 0..3 the four lowest good RBA blocks; then, in
// ascending (list) order, bad blocks below the unlocked start take the next
// good block down, those of the unlocked area the next good block up, those
// inside the RBA themselves.
struct Reservoir6 {
  u32 slot[6] = {};
  std::map<u32, u32> replaced;  // bad block -> its replacement

  Reservoir6(const std::set<u32>& bad, u32 dev_blocks, u32 rba_start, u32 unlocked) {
    u32 top = dev_blocks - 1, bottom = rba_start;
    auto down = [&] {
      while (bad.count(top)) --top;
      return top--;
    };
    auto up = [&] {
      while (bad.count(bottom)) ++bottom;
      return bottom++;
    };
    slot[4] = down();
    slot[5] = down();
    for (int k = 0; k < 4; ++k) slot[k] = up();
    for (u32 b : bad) replaced[b] = b < unlocked ? down() : b < rba_start ? up() : b;
  }
  u32 Place(u32 l, u32 uba = 0) const {
    const auto it = replaced.find(uba + l);
    return it == replaced.end() ? uba + l : it->second;
  }
};

}  // namespace gbbm22test
