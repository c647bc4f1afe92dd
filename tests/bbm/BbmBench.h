// A small bench for the bad-block schemes: the simulated host, a RAM bus with
// the board's memory-controller and socket registers, and LM_Phapi registered
// on that host. Schemes are driven directly through their virtual operations.
//
// The host takes its settings at construction: the bench starts it on first
// use, and a setting changed afterwards restarts it (destroying the schemes
// made so far).
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "platform/FlashProgAPI.h"
#include "sim/Host.h"
#include "tests/support/RamBus.h"

namespace bbmtest {

// This build's device: 1024 blocks of 64 pages of 2048 + 64 bytes, 8-bit
// bus, at most 20 bad blocks.
const u32 kBlocks = 1024;
const u32 kPages = 64;
const u32 kMain = 2048;
const u32 kSpare = 64;
const u32 kPageBytes = kMain + kSpare;
const u32 kBlockBytes = kPages * kPageBytes;
const u32 kBadMax = 20;

struct FailCall {
  int op;
  u8 mask;
  u32 addr;
  u16 value;
};

// The error a call raised through the host.
struct Raised {
  bool raised = false;
  u32 code = 0;
  u16 line = 0;
  std::string file;
  std::string text;
};

class BbmTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The host's configuration; changes take effect at the next (re)start.
  sim::HostConfig& Config() { return m_cfg; }
  // Destroys the schemes made so far and ends the host's job.
  void Stop();
  void Set(const std::string& name, u32 value);
  // Bits 3..0: the active DUT mask (bit i = socket i).
  void SetActive(u16 mask);

  BadBlockMgr::BB_SCHEME_PARAMS Params(u32 img_blocks = kBlocks);
  // Constructs by "Bad block handling type" = id and runs Initialize.
  BadBlockMgr* Make(u32 id, u32 img_blocks = kBlocks);
  // Builds the lists: each entry is {socket mask, block}, after
  // NewDevicesNotify; then runs BadBlocksReadNotify when asked.
  void Report(BadBlockMgr* m, const std::vector<std::pair<u16, u32>>& bad);

  std::vector<std::string> EventLog();
  std::vector<FailCall> Fails();
  int PoolLive() const;

  // Runs fn and returns what it raised.
  static Raised Catch(const std::function<void()>& fn);

  sim::Host& host();

  sim::HostConfig m_cfg;
  test::RamBus m_bus;
  std::unique_ptr<sim::Host> m_host;
  std::vector<BadBlockMgr*> m_live;  // destroyed in reverse order at TearDown
};

}  // namespace bbmtest
