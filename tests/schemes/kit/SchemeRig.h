// The rig for one bad-block scheme: the simulated host, a RAM bus with the
// board's memory-controller and socket registers, and LM_Phapi registered on
// that host. Schemes are driven directly through their virtual operations,
// on any geometry, with the engine's power-up series of calls.
//
// The host takes its settings at construction: the bench starts it on first
// use, and a setting changed afterwards restarts it (destroying the schemes
// made so far).
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "platform/FlashProgAPI.h"
#include "sim/Host.h"
#include "sim/HostHardware.h"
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

// A device geometry as the engine hands it to a scheme.
struct Geometry {
  u32 blocks = kBlocks;
  u32 pages = kPages;
  u32 main_words = kMain;   // main area per page, bus words
  u32 spare_words = kSpare;  // spare area per page, bus words
  u8 bus_width = 8;
  u32 bad_max = kBadMax;
  u32 img_blocks = kBlocks;

  u32 WordBytes() const { return bus_width / 8u; }
  u32 PageBytes() const { return (main_words + spare_words) * WordBytes(); }

  // This build's device: 1024 x 64 x (2048 + 64), at most 20 bad blocks.
  static Geometry ThisBuild() { return Geometry(); }
  // The bench's small device: 64 x 8 x (2048 + 64), at most 4 bad blocks.
  static Geometry Small() { return With(64, 8, 2048, 64, 8, 4); }
  // 2048 x 64 x (2048 + 64), at most 40 bad blocks.
  static Geometry Large2K() { return With(2048, 64, 2048, 64, 8, 40); }
  // 4096 x 128 x (4096 + 128), at most 80 bad blocks.
  static Geometry Large4K() { return With(4096, 128, 4096, 128, 8, 80); }
  // A 16-bit device: 1024 x 64 x (1024 + 32) words, at most 20 bad blocks.
  static Geometry Wide16() { return With(1024, 64, 1024, 32, 16, 20); }
  // Any geometry; the image covers the device.
  static Geometry With(u32 blocks, u32 pages, u32 main_words, u32 spare_words, u8 bus_width,
                       u32 bad_max) {
    Geometry g;
    g.blocks = g.img_blocks = blocks;
    g.pages = pages;
    g.main_words = main_words;
    g.spare_words = spare_words;
    g.bus_width = bus_width;
    g.bad_max = bad_max;
    return g;
  }
};

// A host window over logical blocks [first, first + count) of geometry g,
// over a buffer of the test's own filled with a pattern, for the page-data
// operations of a scheme on the rig.
struct Window {
  Window(const Geometry& g, u32 first, u32 count);
  u8* At(u32 logical, u32 page) {
    return buf.data() + ((size_t)(logical - first) * geo.pages + page) * geo.PageBytes();
  }
  std::vector<u8> Page(u32 logical, u32 page) {
    return std::vector<u8>(At(logical, page), At(logical, page) + geo.PageBytes());
  }
  void Fill(u32 logical, u32 page, u8 value) {
    std::fill(At(logical, page), At(logical, page) + geo.PageBytes(), value);
  }

  Geometry geo;
  u32 first;
  std::vector<u8> buf;
  ImagePageInfo impi{};
};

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

class BbmTest;

// One program- or erase-map call a scheme made, in order: a BlockFlagSet, or
// (apply true) a BlockFlagsApply.
struct FlagCall {
  BLOCK_MAP_E map;
  u32 block;
  bool on;
  bool apply;
};

// The rig's host: sim::Host, which also keeps the order of the job-map calls.
class RecordingHost : public sim::Host {
 public:
  using sim::Host::Host;
  void BlockFlagSet(BLOCK_MAP_E map, u32 block, bool selected) override {
    m_flag_calls.push_back({map, block, selected, false});
    sim::Host::BlockFlagSet(map, block, selected);
  }
  void BlockFlagsApply() override {
    m_flag_calls.push_back({BLOCK_MAP_PROGRAM, 0, false, true});
    sim::Host::BlockFlagsApply();
  }
  const std::vector<FlagCall>& FlagCalls() const { return m_flag_calls; }

 private:
  std::vector<FlagCall> m_flag_calls;
};

// The board's part the rig keeps: the socket register follows the host's
// refusals, so a socket the scheme fails shows as disabled afterwards (the
// summary line, the active DUT mask), as on the programmer. It only clears
// sockets: the test's own SetActive choice stays.
class RigSockets : public sim::HostHardware {
 public:
  explicit RigSockets(BbmTest& rig) : m_rig(rig) {}
  void SocketStatesChanged(u8 active_mask) override;
  void SuppliesApply(u16, u16, u16) override {}
  void HostPinSet(u32, u32, u32, u32) override {}
  void PinConfigure(u32, u32, u32) override {}
  void ControlPinsDeclare(u32, u32, u32, u32, u32) override {}
  void PinModeSet(u32) override {}
  void ReadModeSet(int) override {}
  void DeviceIoEnable(bool) override {}
  void BadBlockMemOp(bool) override {}

 private:
  BbmTest& m_rig;
};

class BbmTest : public ::testing::Test {
 protected:
  friend class RigSockets;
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
  BadBlockMgr::BB_SCHEME_PARAMS Params(const Geometry& g);
  // Constructs by "Bad block handling type" = id and runs Initialize.
  BadBlockMgr* Make(u32 id, u32 img_blocks = kBlocks);
  BadBlockMgr* Make(u32 id, const Geometry& g);
  // Constructs by id without Initialize (the scheme is destroyed at the end
  // of the test like every other).
  BadBlockMgr* Construct(u32 id, const Geometry& g);
  // Constructs id on g and runs Initialize, catching what it raises: into
  // *raised, or (raised null) it must raise nothing.
  BadBlockMgr* MakeCaught(u32 id, const Geometry& g, Raised* raised);

  // The engine's power-up series: NewDevicesNotify, ReportBadBlock(mask, b)
  // for each bad block in ascending b with the mask of the sockets where it
  // is bad, ReportBackBadBlock with the per-block masks, PostBadBlockInfo and
  // BadBlocksReadNotify, whose result comes back. A ReportBadBlock that
  // answers nonzero ends the series there, as the engine does: -1.
  // bad[s] lists socket s's bad blocks, in any order.
  int PowerUpSeries(BadBlockMgr* m, const std::vector<u32> (&bad)[4]);

  // The four physical blocks of a logical block, or the error raised.
  struct Placed {
    u32 phys[4] = {0, 0, 0, 0};
    Raised error;
  };
  static Placed Translate(BadBlockMgr* m, u32 logical);
  // DeleteObj of a scheme the test made; the host's live blocks afterwards.
  size_t Delete(BadBlockMgr* m);
  // Builds the lists: each entry is {socket mask, block}, after
  // NewDevicesNotify; then runs BadBlocksReadNotify when asked.
  void Report(BadBlockMgr* m, const std::vector<std::pair<u16, u32>>& bad);

  std::vector<std::string> EventLog();
  std::vector<FailCall> Fails();
  int PoolLive() const;

  // Runs fn and returns what it raised.
  static Raised Catch(const std::function<void()>& fn);
  // Constructs id on g and runs Initialize once for each host allocation it
  // takes, with that allocation refused: each run must raise 553 with text
  // in file, and its DeleteObj must leave no host block and no pool block.
  // The number of allocations of a whole Initialize; the host restarts.
  u32 RefusedAllocations(u32 id, const Geometry& g, const std::string& text,
                         const std::string& file);

  // What one PageDataGet of (blk, page) over window w delivered.
  struct Delivered {
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SAME_FOR_ALL;
    u8* data[4] = {nullptr, nullptr, nullptr, nullptr};
  };
  static Delivered PageData(BadBlockMgr* m, Window& w, u32 blk, u32 page);

  sim::Host& host();
  // The job-map calls of the schemes on the current host, in order.
  const std::vector<FlagCall>& FlagCalls();

  sim::HostConfig m_cfg;
  test::RamBus m_bus;
  u16 m_active = 0xF;  // the test's SetActive choice
  RigSockets m_sockets{*this};
  std::unique_ptr<RecordingHost> m_host;
  std::vector<BadBlockMgr*> m_live;  // destroyed in reverse order at TearDown
};

}  // namespace bbmtest
