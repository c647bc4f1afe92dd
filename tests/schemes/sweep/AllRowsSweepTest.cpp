// The sweep of every registry row: a whole job per row, in its own process,
// on four sockets with random factory bad blocks (two seeds, one case each),
// `erase program verify` and then `read` where the row has a read path:
//  - every socket passes, with no failure report;
//  - each socket's device matches the row's placement oracle;
//  - the read-out of each socket is the image (or the row's read-out);
//  - after the job no pool entry and no host memory is left, and the
//    protocol checker has nothing (the common test main checks it);
//  - on the accelerated and Super-Boost kinds the row allows, the devices
//    are byte for byte those of the standard kind, or the Super-Boost job is
//    refused with the row's error; a row whose engine declines Super-Boost
//    after Initialize is paged in mode 1 there (the host asks, as a real
//    host does) and must still give the standard kind's devices.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/schemes/sweep/SweepTable.h"

namespace sweep {
namespace {

class AllRowsSweep : public SweepJob, public ::testing::WithParamInterface<SweepRow> {
 protected:
  std::string Log() {
    std::string all;
    for (const std::string& line : EventLog()) all += line + "\n";
    return all;
  }
  void Sweep(u32 seed) {
    const SweepRow& r = GetParam();
    if (r.pending) GTEST_SKIP() << r.pending;
    Prepare(r, Kind::STANDARD, BadSet());
    const BadSet drawn = DrawBad(r, Blocks(), n, seed);
    KeptDevices standard;
    for (Kind k : {Kind::STANDARD, Kind::ACCELERATED, Kind::SUPER_BOOST}) {
      if (!(r.fpga & (1u << static_cast<int>(k)))) continue;
      SCOPED_TRACE(std::string(KindName(k)) + " FPGA");
      Prepare(r, k, drawn);
      std::string list;
      for (int d = 0; d < 4; ++d) {
        list += " DUT " + std::to_string(d + 1) + ":";
        for (u32 b : Bad(d)) list += " " + std::to_string(b);
      }
      SCOPED_TRACE("factory bad blocks" + list);
      sim::OpResult up = Begin();
      ASSERT_TRUE(up.ok()) << up.Describe();
      EXPECT_EQ(FailedMask(), 0) << "sockets refused at power-up; event log:\n" << Log();
      if (k == Kind::SUPER_BOOST) {
        EXPECT_EQ(paging_mode, r.sb == SuperBoost::DECLINED ? 1u : 4u) << "event log:\n" << Log();
      }
      sim::OpResult e = Erase();
      ASSERT_TRUE(e.ok()) << "erase: " << e.Describe();
      sim::OpResult p = Program(0, n);
      if (k == Kind::SUPER_BOOST && r.sb != SuperBoost::SAME && r.sb != SuperBoost::DECLINED) {
        EXPECT_EQ(enginetest::ErrorOf(p), r.sb == SuperBoost::SHARED
                                              ? "553 buf_p != data_pp[0]"
                                              : "552 SB not compatible with this BBM\n");
        Stop();
        continue;
      }
      ASSERT_TRUE(p.ok()) << "program: " << p.Describe();
      sim::OpResult v = Verify(0, n);
      ASSERT_TRUE(v.ok()) << "verify: " << v.Describe();
      EXPECT_EQ(FailedMask(), 0);
      EXPECT_TRUE(FailReports().empty());
      if (k == Kind::STANDARD) {
        for (int d = 0; d < 4; ++d) {
          if (r.oracle) {
            EXPECT_TRUE(r.oracle(*this, d));
          }
          std::vector<std::pair<u32, u32>> windows = r.read_windows;
          if (windows.empty()) windows.push_back({r.read_first, r.read_count});
          for (const auto& w : windows) {
            const u32 count = w.second ? w.second : n - w.first;
            if (r.read == ReadPath::ROUND_TRIP) {
              EXPECT_TRUE(ReadsBack(d, w.first, count, [&](u32 l, u32 pg) { return ImagePage(l, pg); }));
            } else if (r.read == ReadPath::OTHER) {
              EXPECT_TRUE(ReadsBack(d, w.first, count, [&](u32 l, u32 pg) { return r.read_out(*this, d, l, pg); }));
            }
          }
        }
        standard = KeepDevices();
      } else {
        EXPECT_TRUE(DevicesEqual(standard, KeepDevices()));
      }
      Stop();
    }
  }
};

TEST_P(AllRowsSweep, Seed1) { Sweep(1); }
TEST_P(AllRowsSweep, Seed2) { Sweep(2); }

INSTANTIATE_TEST_SUITE_P(Rows, AllRowsSweep, ::testing::ValuesIn(AllRows()),
                         [](const ::testing::TestParamInfo<SweepRow>& i) { return RowName(i.param); });

// Every registry id has exactly one row, and no row names an id the
// registry does not hold.
TEST(AllRowsTable, EveryIdHasOneRow) {
  std::map<u32, int> rows;
  for (const SweepRow& r : AllRows()) ++rows[r.id];
  const std::vector<u32> ids = RegistryIds();
  EXPECT_EQ(ids.size(), 158u);
  for (u32 id : ids) {
    EXPECT_EQ(rows[id], 1) << "id 0x" << std::hex << id;
    rows.erase(id);
  }
  for (const auto& extra : rows) ADD_FAILURE() << "row for unknown id 0x" << std::hex << extra.first;
}

}  // namespace
}  // namespace sweep
