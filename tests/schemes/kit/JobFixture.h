// Whole jobs on the simulated programmer: Initialize, PowerUp, then the paged
// operations over host windows, and the devices read back afterwards. Also
// what the scheme tests build their jobs from: geometries, factory-mark
// fixtures, narrowed job maps and a layout checker.
//
// The image IMG(b, p) carries a pattern in the main area that differs per
// block, page and byte, and 0xFF in every spare byte, so that no mark table
// finds a mark in the image itself.
#pragma once
#include <map>
#include <set>
#include <vector>

#include "tests/schemes/kit/PowerFixture.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace enginetest {

class JobTest : public PowerTest {
 protected:
  static constexpr u32 kPageBytes = 2048 + 64;  // this build's page; see PageBytes()
  u32 PageBytes() const;

  // The small device of the power tests (64 blocks of 8 pages) with at most
  // 4 bad blocks: Skip maps 60 blocks.
  void UseSmallJobDevice() {
    UseSmallDevice();
    rec.params.blk_bad_max = 4;
  }
  // The pattern image over the whole device of the configuration.
  void MakeImage() { MakeImage(Blocks()); }
  // The pattern over the first blocks only (the host pads the rest with
  // 0xFF): for jobs that touch no image block above, where the whole
  // device's pattern costs more than the job itself.
  void MakeImage(u32 blocks);
  // StartJob and PowerUp, both of which must pass.
  void PoweredJob();

  // One window over [first, first + count), the host's current operation
  // being op; the operation's result.
  sim::OpResult Program(u32 first, u32 count);
  sim::OpResult Verify(u32 first, u32 count,
                       AlgorithmTypes::DEV_OP_E op = AlgorithmTypes::VERIFY);
  sim::OpResult Read(u32 first, u32 count);

  sim::OpResult Erase();
  // Erase, then Program and Verify over logical blocks [0, count); each must
  // pass.
  void EraseProgramVerify(u32 count);
  // The bench's marked preset over logical blocks [0, count): both maps
  // narrowed to them, the pattern over count + 4 blocks, a power-up that
  // refuses no socket, then EraseProgramVerify(count).
  void PresetJob(u32 count);

  // ---- geometry and marks ----
  // Devices, records and host windows on geometry g (8-bit bus).
  void UseGeometry(const bbmtest::Geometry& g);
  // "Fully marked": every spare byte of pages 0 and 1 is 0x00, so every mark
  // table sees the block.
  void MarkFully(int dut, u32 block);
  // "Byte-N marked": spare byte n of page 0 only.
  void MarkByte(int dut, u32 block, u32 n);
  // The bench's four sockets with different bad blocks, fully marked: DUT 1
  // none, DUT 2 block 3, DUT 3 blocks 5 and 17, DUT 4 block 1 and the last.
  void UseMarkedPreset();
  std::vector<u32> MarkedBlocks(int dut) const;
  // A factory-bad block of dut's device that gets erased loses its marks.
  void ClearMarksOnErase(int dut);
  // Both job maps hold only [first, first + count), set before Initialize.
  void NarrowMaps(u32 first, u32 count);
  // The program map holds only the blocks of program, the erase map only
  // those of erase, set before Initialize.
  void SelectMaps(const std::set<u32>& program, const std::set<u32>& erase);

  // The blocks the engine's scheme listed as bad on socket s, in list order.
  std::vector<u32> Listed(int s);
  // Pages 0 and 1 of the block still carry 0x00 in every spare byte.
  ::testing::AssertionResult KeepsFullMark(int dut, u32 block);
  // ---- devices carried from job to job ----
  // Every programmed page of each device (by row), as a later job finds it.
  using KeptDevices = std::vector<std::map<u32, std::vector<u8>>>;
  KeptDevices KeepDevices();
  // StartJob, then the kept pages written into the new job's devices; the
  // power-up follows.
  void StartJobOn(const KeptDevices& k);

  // ---- the layout checker ----
  // What one physical block must hold: an image block, given bytes on given
  // pages (other pages unchecked), or nothing ever programmed.
  struct Content {
    enum Kind { IMAGE, PAGES, UNTOUCHED } kind = UNTOUCHED;
    u32 img_block = 0;
    std::map<u32, std::vector<u8>> pages;
  };
  static Content Img(u32 block) { return Content{Content::IMAGE, block, {}}; }
  static Content Pages(std::map<u32, std::vector<u8>> pages) {
    return Content{Content::PAGES, 0, std::move(pages)};
  }
  static Content Nothing() { return Content{}; }
  using Layout = std::map<u32, Content>;  // physical block -> content
  // Physical blocks [first, first + count) hold image blocks from img on.
  static void Straight(Layout& l, u32 first, u32 count, u32 img) {
    for (u32 b = first; b < first + count; ++b) l[b] = Img(img + b - first);
  }
  // The first difference on dut: socket, block, page and byte.
  ::testing::AssertionResult HoldsLayout(int dut, const Layout& layout);
  // Reads [first, first + count) from dut alone into a window the host fills
  // with 0xA5 first, and compares every page with want(logical, page) (empty:
  // the host's fill stays).
  ::testing::AssertionResult ReadsBack(int dut, u32 first, u32 count,
                                       const std::function<std::vector<u8>(u32, u32)>& want);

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
