// Whole jobs on the simulated programmer: Initialize, PowerUp, then the paged
// operations over host windows, and the devices read back afterwards.
//
// The image carries a pattern that differs per block, page and byte, with
// 0xFF at the factory-mark byte (page byte 2048) of pages 0 and 1 of every
// block, so that the program walk's check of the image's own marks passes.
#pragma once
#include <vector>

#include "tests/engine/PowerFixture.h"

namespace enginetest {

class JobTest : public PowerTest {
 protected:
  static constexpr u32 kPageBytes = 2048 + 64;

  // The small device of the power tests (64 blocks of 8 pages) with at most
  // 4 bad blocks: Skip maps 60 blocks.
  void UseSmallJobDevice() {
    UseSmallDevice();
    rec.params.blk_bad_max = 4;
  }
  // The pattern image over the whole device of the configuration.
  void MakeImage();
  // StartJob and PowerUp, both of which must pass.
  void PoweredJob();

  // One window over [first, first + count), the host's current operation
  // being op; the operation's result.
  sim::OpResult Program(u32 first, u32 count);
  sim::OpResult Verify(u32 first, u32 count,
                       AlgorithmTypes::DEV_OP_E op = AlgorithmTypes::VERIFY);
  sim::OpResult Read(u32 first, u32 count);

  u32 Blocks() const { return rec.params.dev_blocks; }
  u32 Pages() const { return rec.params.pages_per_blk; }
  u32 Row(u32 block, u32 page) const { return block * Pages() + page; }
  std::vector<u8> ImagePage(u32 block, u32 page);
  std::vector<u8> DevicePage(int dut, u32 block, u32 page);
  bool Programmed(int dut, u32 block, u32 page);
  // Every page of image block logical is at physical block phys on dut.
  ::testing::AssertionResult Holds(int dut, u32 logical, u32 phys);
  ::testing::AssertionResult Untouched(int dut, u32 phys);
  // Sockets switched off by their failure reports, as a mask.
  u8 FailedMask();
};

}  // namespace enginetest
