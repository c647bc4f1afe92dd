// The rig fixture of the NFC table members' scheme-level tests: partition
// settings with the table partition at the device's top, the event-log
// look-ups, and socket 0's table page after a power-up.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "tests/schemes/bbt/Bbt0Oracle.h"
#include "tests/schemes/kit/SchemeRig.h"

namespace bbmtest {

class NfcRigTest : public BbmTest {
 protected:
  // Two skip partitions and a four-block table partition at the top.
  static bbt0test::Partitions PartsFor(u32 blocks) {
    return {{0, 511, 500}, {512, blocks - 5, 400}, {blocks - 4, blocks - 1, 2}};
  }
  void Use(const bbt0test::Partitions& parts, const std::map<std::string, u32>& extra = {}) {
    for (const auto& s : bbt0test::PartitionSettings(parts)) Config().settings[s.first] = s.second;
    for (const auto& s : extra) Config().settings[s.first] = s.second;
  }
  // PartsFor the geometry, whose blocks the host's job maps also cover.
  void UseFor(const Geometry& g, const std::map<std::string, u32>& extra = {}) {
    Use(PartsFor(g.blocks), extra);
    Config().map_blocks = g.blocks;
  }
  bool Logged(const std::string& line) {
    const std::vector<std::string> log = EventLog();
    return std::find(log.begin(), log.end(), line) != log.end();
  }
  size_t LoggedStarting(const std::string& prefix) {
    size_t n = 0;
    for (const std::string& l : EventLog()) n += l.compare(0, prefix.size(), prefix) == 0;
    return n;
  }
  // Socket 0's page 0 of logical blk from scheme id, after a power-up with
  // socket 0's bad blocks bad0; empty when the socket got no page.
  std::vector<u8> TablePage(u32 id, const Geometry& g, const std::vector<u32>& bad0, u32 blk,
                            const std::map<std::string, u32>& extra = {}) {
    UseFor(g, extra);
    BadBlockMgr* m = Make(id, g);
    const std::vector<u32> bad[4] = {bad0, {}, {}, {}};
    EXPECT_EQ(PowerUpSeries(m, bad), 0);
    Window w(g, g.blocks - 4, 4);
    Delivered got = PageData(m, w, blk, 0);
    EXPECT_EQ(got.mode, BadBlockMgr::DATA_MODE_PER_SOCKET);
    if (got.data[0] == nullptr) return {};
    return std::vector<u8>(got.data[0], got.data[0] + g.PageBytes());
  }
};

}  // namespace bbmtest
