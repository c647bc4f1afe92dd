// What the GBBM2 tests share: the settings of this build's device, and the
// reservoir layout written out from its rules (never from module code).
#pragma once
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ecc/free_functions.h"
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

// ---- the on-flash pages of the family, written out from the format ----

using Bytes = std::vector<u8>;

inline Bytes Ff(size_t n) { return Bytes(n, 0xFF); }
inline Bytes Cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
inline Bytes Slice(const Bytes& v, size_t at, size_t n) {
  return Bytes(v.begin() + at, v.begin() + at + n);
}
inline Bytes Exchanged(Bytes v) {
  for (size_t i = 0; i + 1 < v.size(); i += 2) std::swap(v[i], v[i + 1]);
  return v;
}

// A header page's main area: signature, 01 00, the block, 00 x 8, 0xFF.
inline Bytes HeaderMain(const char* sig, u32 blk, u32 main_bytes) {
  Bytes m(sig, sig + 8);
  m = Cat(m, {0x01, 0x00, (u8)blk, (u8)(blk >> 8), 0, 0, 0, 0, 0, 0, 0, 0});
  m.resize(main_bytes, 0xFF);
  return m;
}

// A map page's main area; entries: {bad block, replacement - RBA start};
// code is the header's third byte.
inline Bytes MapMain(const std::vector<std::pair<u32, u32>>& entries, u32 main_bytes,
                     u8 code = 0x01) {
  Bytes m = {0xFE, 0xFC, code, 0x00};
  for (const auto& e : entries)
    m = Cat(m, {(u8)e.first, (u8)(e.first >> 8), (u8)e.second, (u8)(e.second >> 8)});
  m.resize(main_bytes, 0xFF);
  return m;
}

// The 16 spare bytes of a 512-byte page: with a page address, or without
// (addr < 0, the locked map); the code from the codec over main.
inline Bytes SmallSpare(const Bytes& main, int addr) {
  Bytes s;
  if (addr >= 0) s = {(u8)addr, (u8)(addr >> 8), (u8)(addr >> 16)};
  s = Cat(s, {0xFE, 0xFF, 0xFF});
  EccGen3(main.data(), false);
  s = Cat(s, {ecc_gen[0], ecc_gen[1], ecc_gen[2], 0x00, 0x00});
  s.resize(16, 0xFF);
  return s;
}

// The family's test devices, 256 blocks each: (a) 512 + 16 bytes, 8-bit
// bus, 32 pages; (b) 1024 + 32 words, 16-bit bus, 16 pages.
inline const bbmtest::Geometry kSmall = bbmtest::Geometry::With(256, 32, 512, 16, 8, 20);
inline const bbmtest::Geometry kWide = bbmtest::Geometry::With(256, 16, 1024, 32, 16, 20);
// Their factory bad blocks per socket.
inline const std::vector<u32> kTestBad[4] = {{}, {3, 236}, {5, 17, 99, 100, 150}, {1, 255}};

// One socket's reservoir on the family's test devices (256 blocks, RBA
// 236..255, unlocked area from 100), split into the two maps.
struct TestSocket {
  explicit TestSocket(const std::vector<u32>& bad)
      : r(std::set<u32>(bad.begin(), bad.end()), 256, 236, 100) {
    for (u32 b : bad) {
      if (b >= 236) continue;
      (b < 100 ? locked : unlocked).push_back({b, r.replaced.at(b) - 236});
    }
  }
  Reservoir r;
  std::vector<std::pair<u32, u32>> locked, unlocked;
};

}  // namespace gbbm2test
