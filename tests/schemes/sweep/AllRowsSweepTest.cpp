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

class AllRowsSweep : public SweepJob, public ::testing::WithParamInterface<RowRef> {};

TEST_P(AllRowsSweep, Seed1) { Sweep(*GetParam(), 1, kAllKinds); }
TEST_P(AllRowsSweep, Seed2) { Sweep(*GetParam(), 2, kAllKinds); }

INSTANTIATE_TEST_SUITE_P(Rows, AllRowsSweep, ::testing::ValuesIn(Refs(AllRows())),
                         [](const ::testing::TestParamInfo<RowRef>& i) { return RowName(*i.param); });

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
