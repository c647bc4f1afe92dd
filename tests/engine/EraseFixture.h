// What the erase and marking tests add to the power fixture: a test scheme
// whose answers a test sets, data written straight into the devices before
// a job, and read-back helpers that name the socket, block and page.
//
// The test scheme is a skip scheme registered under kMarkEraseSchemeId; every
// answer it gives comes from MarkEraseScheme::knobs, which a test sets before
// Initialize (and may change between operations).
#pragma once
#include <string>
#include <vector>

#include "bbm/BBMgr_Skip.h"
#include "tests/schemes/kit/PowerFixture.h"

namespace enginetest {

constexpr u32 kMarkEraseSchemeId = 0x7E01;

struct MarkEraseKnobs {
  int bbm_erase = 0;                 // NeedBBMStyleErase
  u32 prog_blocks = 0;               // NumBlocksProgGet; 0 = the skip scheme's
  std::vector<int> phys_offset;      // per socket: physical = logical + offset; empty = skip
  int mark_result = 2;               // GetBlocksToMarkBad
  std::vector<u32> mark_lists[4];    // per socket
  int mark_pages = 0;
  std::vector<std::pair<u32, u8>> mark_page_bytes;  // written into the mark page
  int erase_before_fill = 0;         // EraseBadBlockBeforeFillWithZeros
  int read_notify = 0;               // BadBlocksReadNotify
  // Seen by the scheme.
  int new_devices = 0;
  std::vector<std::pair<u16, u32>> reports;  // ReportBadBlock (mask, block)
};

class MarkEraseScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  static MarkEraseKnobs knobs;
  // Adds the scheme to the registry once per process.
  static void Register();

  void BlockNumTranslate(u32 logical, u32 phys[4]) override;
  u32 NumBlocksProgGet() override;
  int ReportBadBlock(u16 socket_mask, u32 blk) override;
  void NewDevicesNotify() override;
  int BadBlocksReadNotify() override;
  int GetBlocksToMarkBad(int* counts, u32** lists, u8* page, int* pages) override;
  void CleanUpGetBlocksToMarkBad(int* counts, u32** lists) override;
  int EraseBadBlockBeforeFillWithZeros() override { return knobs.erase_before_fill; }
  int NeedBBMStyleErase() override { return knobs.bbm_erase; }

 private:
  u32 m_lists[4][8] = {};
};

class MarkEraseTest : public PowerTest {
 protected:
  MarkEraseTest();
  // Selects the test scheme for the job.
  void UseMarkEraseScheme();
  // Start, Initialize and PowerUp, which must all pass.
  void StartPowered();
  // Bytes written into a page of a device ("user data"); before Start they
  // are kept and written by StartPowered before the power-up.
  void Fill(int dut, u32 block, u32 page, u8 value = 0x5A);
  // Runs an engine member as the host's operation op.
  sim::OpResult Do(void (StdNand::*member)(), AlgorithmTypes::DEV_OP_E op);
  sim::OpResult Erase();

  sim::NandDevice& Dev(int dut) { return *prog().Device(dut); }
  // Pages of a block that hold anything but 0xFF, "DUTn blk b page p" each.
  std::vector<std::string> Written(int dut, u32 block);
  u32 PagesPerBlock() { return Dev(0).Geometry().pages_per_block; }
  // The host numbers of the sockets active now, as a mask (bit n = socket n).
  u8 Active() { return host().ActiveMask(); }
  // Indices of the debug lines that contain text.
  std::vector<int> DebugAll(const std::string& text);

 private:
  struct PendingFill {
    int dut;
    u32 block, page;
    u8 value;
  };
  std::vector<PendingFill> m_fills;
};

}  // namespace enginetest
