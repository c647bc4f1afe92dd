/*
 * Checks how sim::Host cuts a block range into windows, fills them from the image with 0xFF past
 * its end, and copies image bytes on request. RunPaged hands one window after another to a
 * callback that plays the module and gathers a result for each window run; a nonzero return ends
 * the run. On READ the data flows the other way, from the window into what ReadBack returns.
 * Settings go into a HostConfig before the Host is built, and each test builds its own Host.
 */
#include <gtest/gtest.h>

#include <vector>

#include "frame/DeviceDef.h"
#include "sim/Checker.h"
#include "sim/Host.h"

namespace {

using sim::Host;
using sim::HostConfig;
using sim::OpResult;

constexpr u32 kBlock = devdef::kBlockBytes;

// A small image with a recognisable byte at every offset.
std::vector<u8> Pattern(size_t n) {
  std::vector<u8> v(n);
  // i * 7 alone repeats every 256 bytes, so the shift adds one per 512 bytes to tell neighbouring
  // sectors apart: offset 0 gives 0, offset 512 gives 3584 + 1, stored as 1.
  for (size_t i = 0; i < n; ++i) v[i] = (u8)(i * 7 + (i >> 9));
  return v;
}

TEST(HostWindows, WholeDeviceInWindowsOfHundredBlocks) {
  HostConfig cfg;
  cfg.window_blocks = 100;
  cfg.image = Pattern(3 * kBlock + 5);
  Host host(cfg);
  std::vector<sim::WindowSpan> plan = host.WindowPlan(0, 1024);
  ASSERT_EQ(plan.size(), 11u);
  EXPECT_EQ(plan.back().first, 1000u);
  EXPECT_EQ(plan.back().count, 24u);

  std::vector<ImagePageInfo> seen;
  std::vector<OpResult> rs = host.RunPaged(AlgorithmTypes::PROGRAM, 0, 1024, [&](ImagePageInfo& w) {
    seen.push_back(w);
    // The window holds the padded image of its blocks.
    u64 off = w.beg_offset_lo;
    EXPECT_EQ(w.beg_data_p[0], host.ImageByte(off));
    // end_data_p is the last byte itself, not one past it, so it can be dereferenced and a length
    // needs + 1.
    EXPECT_EQ(*w.end_data_p, host.ImageByte(off + (w.end_data_p - w.beg_data_p)));
    return 0;
  });
  ASSERT_EQ(rs.size(), 11u);
  ASSERT_EQ(seen.size(), 11u);
  for (size_t i = 0; i < seen.size(); ++i) {
    const ImagePageInfo& w = seen[i];
    u32 f = (u32)i * 100, n = i == 10 ? 24 : 100;
    EXPECT_EQ(w.first_sector, f);
    EXPECT_EQ(w.num_sectors, n);
    EXPECT_EQ(w.beg_offset_lo, f * kBlock);
    EXPECT_EQ(w.beg_offset_hi, 0u);
    EXPECT_EQ(w.beg_offset64, (u64)f * kBlock);
    EXPECT_EQ((u64)(w.end_data_p - w.beg_data_p) + 1, (u64)n * kBlock);
    EXPECT_EQ(w.paging_mode, 1u);
    EXPECT_EQ(w.rsvd_14 | w.rsvd_18 | w.rsvd_24 | w.rsvd_26, 0u);
  }
}

TEST(HostWindows, WindowCopiesTheImageAndPadsWithFF) {
  HostConfig cfg;
  cfg.image = Pattern(kBlock + 10);
  cfg.paging_mode = 2;
  cfg.offset64_all_ones = true;
  Host host(cfg);
  // The image ends 10 bytes into block 1, so a window over blocks 1 and 2 holds 10 image bytes and
  // then padding.
  ImagePageInfo w = host.WindowBuild(1, 2, false);
  EXPECT_EQ(w.beg_offset64, ~0ull);
  EXPECT_EQ(w.paging_mode, 2u);
  for (u32 i = 0; i < 10; ++i) EXPECT_EQ(w.beg_data_p[i], host.Image()[kBlock + i]);
  EXPECT_EQ(w.beg_data_p[10], 0xFF);
  EXPECT_EQ(*w.end_data_p, 0xFF);
  w.beg_data_p[0] ^= 0xFF;  // the module writing its window leaves the image alone
  EXPECT_NE(w.beg_data_p[0], host.Image()[kBlock]);
}

TEST(HostWindows, ReadWindowComesBackIntoTheReadBackImage) {
  HostConfig cfg;
  cfg.window_blocks = 2;
  Host host(cfg);
  // Blocks 5 to 7 in twos make windows 5-6 and 7. Each arrives filled with 0xA5; the callback
  // marks the first byte of every block and the last byte of the window, so 0x5A lands at the end
  // of blocks 6 and 7.
  std::vector<OpResult> rs = host.RunPaged(AlgorithmTypes::READ, 5, 3, [&](ImagePageInfo& w) {
    EXPECT_EQ(w.beg_data_p[0], 0xA5);
    EXPECT_EQ(*w.end_data_p, 0xA5);
    for (u32 b = 0; b < w.num_sectors; ++b) w.beg_data_p[b * kBlock] = (u8)(w.first_sector + b);
    w.end_data_p[0] = 0x5A;
    return 0;
  });
  ASSERT_EQ(rs.size(), 2u);
  std::vector<u8> rb = host.ReadBack(5 * kBlock, 3 * kBlock);
  ASSERT_EQ(rb.size(), 3u * kBlock);
  EXPECT_EQ(rb[0], 5);
  EXPECT_EQ(rb[kBlock], 6);
  EXPECT_EQ(rb[2 * kBlock], 7);
  EXPECT_EQ(rb[1], 0xA5);
  EXPECT_EQ(rb[2 * kBlock - 1], 0x5A);
  EXPECT_EQ(rb[3 * kBlock - 1], 0x5A);
  EXPECT_EQ(host.ReadBack(4 * kBlock, 1)[0], 0xFF);  // never read
}

TEST(HostWindows, PagedRunStopsAtTheFirstFailedWindow) {
  HostConfig cfg;
  cfg.window_blocks = 10;
  Host host(cfg);
  int calls = 0;
  std::vector<OpResult> rs = host.RunPaged(AlgorithmTypes::VERIFY, 0, 50, [&](ImagePageInfo&) {
    // Fifty blocks make five windows, but the second returns 5: its result is kept and the other
    // three never run.
    return ++calls == 2 ? 5 : 0;
  });
  ASSERT_EQ(rs.size(), 2u);
  EXPECT_EQ(rs[1].code, 5);
}

TEST(HostWindows, RangesOutsideTheBlockListAreRejected) {
  Host host;
  EXPECT_THROW(host.WindowPlan(1000, 25), std::invalid_argument);
  EXPECT_THROW(host.WindowBuild(1024, 1, false), std::invalid_argument);
  EXPECT_THROW(host.WindowPlan(0, 0), std::invalid_argument);
  EXPECT_THROW(host.SetWindowBlocks(2000), std::invalid_argument);
}

struct BufCase {
  const char* name;
  u64 device_size;
  u32 off, len, expect;
};

class HostImageBuf : public ::testing::TestWithParam<BufCase> {};

TEST_P(HostImageBuf, CopiesUpToTheEndOfThePaddedImage) {
  const BufCase& c = GetParam();
  HostConfig cfg;
  cfg.device_size = c.device_size;
  cfg.image = Pattern(1000);
  Host host(cfg);
  // Larger than any len in the table, so the byte after the copied ones exists even for a full
  // copy.
  std::vector<u8> buf(0x200, 0x11);
  u8* dst = buf.data();
  EXPECT_EQ(host.ImageBufGet(c.off, &dst, c.len), c.expect);
  for (u32 i = 0; i < c.expect; ++i) ASSERT_EQ(buf[i], host.ImageByte((u64)c.off + i)) << i;
  EXPECT_EQ(buf[c.expect], 0x11);  // nothing beyond the count
}

// The two NoWrap cases start at 0xFFFFFFF0, where adding 0x100 in 32 bits would give 0xF0, a valid
// offset. The smaller device copies nothing; the 4 GiB one copies its last 16 bytes.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostImageBuf,
    ::testing::Values(BufCase{"Inside", 0, 900, 200, 200},          // image then 0xFF padding
                      BufCase{"NearEnd", 0, 0x8400000 - 16, 64, 16},
                      BufCase{"PastEnd", 0, 0x8400000, 64, 0},
                      BufCase{"NoWrapSmall", 0, 0xFFFFFFF0u, 0x100, 0},
                      BufCase{"NoWrapLarge", 0x100000000ull, 0xFFFFFFF0u, 0x100, 16}),
    [](const ::testing::TestParamInfo<BufCase>& i) { return std::string(i.param.name); });

TEST(HostImageBufEdges, NullDestinationAndCap) {
  HostConfig cfg;
  cfg.image = Pattern(64);
  Host host(cfg);
  sim::ExpectViolation(sim::HostViolation::kComponent, sim::HostViolation::kNullPointer);
  u8* none = nullptr;
  EXPECT_EQ(host.ImageBufGet(0, nullptr, 8), 0u);
  EXPECT_EQ(host.ImageBufGet(0, &none, 8), 0u);
  u8 buf[32];
  u8* dst = buf;
  // The cap wins over both the 32 bytes asked for and the 64 in the image; buf is uninitialised
  // past those five.
  host.SetImageCopyCap(5);
  EXPECT_EQ(host.ImageBufGet(0, &dst, 32), 5u);
  EXPECT_EQ(buf[4], host.Image()[4]);
}

}  // namespace
