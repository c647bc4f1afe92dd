// What the GBBM2 tests share: the settings of this build's device, and the
// reservoir layout written out from its rules (never from module code).
#pragma once
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "frame/AlgorithmTypes.h"
#include "platform/types.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace gbbm2test {

constexpr u32 kGbbm2 = 0x21;
const char* const kFile = "..\\BBMgr_GBBM2.cpp";

const char* const kUnlocked = "Unlocked area: Start block";
const char* const kRbaStart = "RBA area: Start block";
const char* const kRbaBlocks = "RBA area: Number of blocks";
const char* const kUbaStart = "UBA area: Start block";
const char* const kOsStart = "OS: Start block";
const char* const kOsBlocks = "OS: Number of blocks";

// This build's device: the RBA is its last 20 blocks, the unlocked area
// starts at 512.
inline std::map<std::string, u32> ThisBuildSettings() {
  return {{kUnlocked, 512}, {kRbaStart, 1004}, {kRbaBlocks, 20},
          {kUbaStart, 0},   {kOsStart, 0},     {kOsBlocks, 0}};
}

// The reservoir choice of one socket, from the layout rules: UPCB#1 and
// UPCB#2 the two lowest good RBA blocks, the LPCB the highest good block;
// bad blocks below the unlocked start take the next good block down from
// below the LPCB, in list (ascending) order, those of the unlocked area the
// next good block up from above UPCB#2, those inside the RBA themselves.
struct Reservoir {
  u32 upcb1 = 0, upcb2 = 0, lpcb = 0;
  std::map<u32, u32> replaced;  // bad block -> its replacement

  Reservoir(const std::set<u32>& bad, u32 dev_blocks, u32 rba_start, u32 unlocked) {
    u32 top = dev_blocks - 1, bottom = rba_start;
    auto down = [&] {
      while (bad.count(top)) --top;
      return top--;
    };
    auto up = [&] {
      while (bad.count(bottom)) ++bottom;
      return bottom++;
    };
    lpcb = down();
    upcb1 = up();
    upcb2 = up();
    for (u32 b : bad) replaced[b] = b < unlocked ? down() : b < rba_start ? up() : b;
  }
  // Where user block l (UBA start uba) lies.
  u32 Place(u32 l, u32 uba = 0) const {
    const auto it = replaced.find(uba + l);
    return it == replaced.end() ? uba + l : it->second;
  }
};

// The event log holds line and exactly one socket was failed, the one of
// mask, with SocketsFail(READ, mask, 0, 1).
inline ::testing::AssertionResult FailedAlone(const std::vector<std::string>& log,
                                              const std::vector<bbmtest::FailCall>& fails,
                                              const std::string& line, u8 mask) {
  if (std::find(log.begin(), log.end(), line) == log.end())
    return ::testing::AssertionFailure() << "no event-log line \"" << line << "\"";
  if (fails.size() != 1)
    return ::testing::AssertionFailure() << fails.size() << " SocketsFail calls";
  const bbmtest::FailCall& f = fails[0];
  if (f.op != (int)AlgorithmTypes::READ || f.mask != mask || f.addr != 0 || f.value != 1)
    return ::testing::AssertionFailure() << "SocketsFail(" << f.op << ", " << (int)f.mask << ", "
                                         << f.addr << ", " << f.value << ")";
  return ::testing::AssertionSuccess();
}

}  // namespace gbbm2test
