// Loads of the streaming unit at any write pointer: ring bytes and the
// provenance of every ring unit against a byte-by-byte model of the ring, for
// pointers off word and unit boundaries, loads across the ring's end with and
// without wrap mode, a load longer than the ring, and a stream that runs past
// the image's end (0xFF).
#include <gtest/gtest.h>

#include <vector>

#include "sim/Checker.h"
#include "sim/Programmer.h"
#include "sim/StreamUnit.h"

namespace {

using sim::StreamUnit;

constexpr u32 kCtrl = 0xFA800218, kAddr = 0xFA800250, kRing = 0xFA824000;
constexpr u32 kRingBytes = StreamUnit::kRingBytes, kUnit = StreamUnit::kUnit;
constexpr u64 kImageBytes = 0x9000, kPrimeAt = 0x6F00;  // the loads cross the image's end

struct LoadCase {
  const char* name;
  u32 write_pointer;
  u32 units;
  bool wrap;
};

class StreamLoad : public ::testing::TestWithParam<LoadCase> {
 protected:
  StreamLoad() {
    sim::Config c;
    c.fpga.version = 0xF117;
    c.fpga.revision = 2;
    c.host.image.resize(kImageBytes);
    for (u64 i = 0; i < kImageBytes; ++i) c.host.image[i] = (u8)(i * 13 + (i >> 8));
    prog = std::make_unique<sim::Programmer>(c);
  }
  StreamUnit& unit() { return *prog->GetFpga().GetStream(); }
  void WaitIdle() {
    while (hw::At<u32>(kCtrl)[0] & StreamUnit::kBusy) {
    }
  }
  std::vector<u8> RingBytes() {
    std::vector<u8> out(kRingBytes);
    for (u32 a = 0; a < kRingBytes; a += 4) {
      const u32 w = hw::At<u32>(kRing + a)[0];
      for (u32 k = 0; k < 4; ++k) out[a + k] = (u8)(w >> (24 - 8 * k));
    }
    return out;
  }
  std::vector<u64> UnitSources() {
    std::vector<u64> out(kRingBytes / kUnit);
    for (u32 u = 0; u < out.size(); ++u) out[u] = unit().ProvenanceAt(u * kUnit);
    return out;
  }
  std::unique_ptr<sim::Programmer> prog;
};

TEST_P(StreamLoad, RingAndProvenanceMatchAByteModel) {
  const LoadCase& lc = GetParam();
  sim::Host& host = prog->GetHost();
  ASSERT_TRUE(host.StreamPrime(kPrimeAt));
  WaitIdle();

  // The model: the load's bytes in order, each over the ring byte it lands
  // on; a unit remembers the offset of its first byte as of the last time
  // the load entered it (at its start or at the write pointer).
  std::vector<u8> ring = RingBytes();
  std::vector<u64> sources = UnitSources();
  const u64 src = unit().SourcePointer();
  u32 bytes = lc.units * kUnit;
  const bool beyond = !lc.wrap && lc.write_pointer + bytes > kRingBytes;
  if (beyond) bytes = kRingBytes - lc.write_pointer;
  for (u32 i = 0; i < bytes; ++i) {
    const u32 a = (lc.write_pointer + i) % kRingBytes;
    ring[a] = host.ImageByte(src + i);
    if (i == 0 || a % kUnit == 0) sources[a / kUnit] = src + i - a % kUnit;
  }
  const u64 units_before = unit().Counters().units_loaded;

  if (beyond) sim::ExpectViolation("stream", "load beyond the ring");
  hw::At<u32>(kAddr)[0] = lc.write_pointer * 2;
  hw::At<u32>(kCtrl)[0] = (lc.wrap ? StreamUnit::kWrap : 0) | (lc.units - 1) << 24 | StreamUnit::kLoad;
  WaitIdle();

  const std::vector<u8> got = RingBytes();
  for (u32 a = 0; a < kRingBytes; ++a) ASSERT_EQ(got[a], ring[a]) << "ring byte 0x" << std::hex << a;
  EXPECT_EQ(UnitSources(), sources);
  EXPECT_EQ(unit().WritePointer(), (lc.write_pointer + bytes) % kRingBytes);
  EXPECT_EQ(unit().SourcePointer(), src + bytes);
  EXPECT_EQ(unit().Counters().units_loaded - units_before, bytes / kUnit);
}

INSTANTIATE_TEST_SUITE_P(
    Loads, StreamLoad,
    ::testing::Values(LoadCase{"OddPointerInsideTheRing", 0x0003, 1, false},
                      LoadCase{"OddPointerAcrossTheEndInWrapMode", 0x4601, 2, true},
                      LoadCase{"UnitBoundaryAcrossTheEndInWrapMode", 0x4600, 3, true},
                      LoadCase{"LongerThanTheRingInWrapMode", 0x01FE, 64, true},
                      LoadCase{"AcrossTheEndWithoutWrapStopsAtTheEnd", 0x4402, 3, false}),
    [](const ::testing::TestParamInfo<LoadCase>& p) { return std::string(p.param.name); });

}  // namespace
