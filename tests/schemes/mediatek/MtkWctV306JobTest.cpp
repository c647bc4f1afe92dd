// A whole job (erase, program, verify, then Read from each socket) of the
// "MTK WCT/SE2/CS5 Style V306" scheme (0xB9) under FMD 5, feature format 1,
// on this build's device with four sockets of their own factory bad blocks
// (DUT1 none, DUT2 block 3, DUT3 blocks 5, 17 and 65, DUT4 blocks 1 and
// 320), on the WCT FMD 5 job fixture with attribute 0x40 on P3 (9, 3): its
// blocks go round by one. Each ex-header copy keeps its own block's bytes
// around the socket's fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/schemes/kit/JobFixture.h"
#include "tests/schemes/mediatek/MtkJobOracle.h"
#include "tests/schemes/mediatek/MtkWctV306Oracle.h"

namespace enginetest {
namespace {

using Bytes = std::vector<u8>;

// Each ex-header copy carries its own block's bytes.
class V306Job : public WctFmd5JobTest {
 protected:
  u32 Phys(int s, u32 l) override { return mtkoracle::PhysIn(mtkoracle::V306Layout(s), l); }
  u32 ExHeaderSource(u32 l) override { return l; }
};

TEST_F(V306Job, Fmd5RotatedPartitionAndOwnExHeadersOnEverySocket) {
  JobHoldsEveryPage(0xB9, 0x40);
  if (HasFatalFailure()) return;
  // The two copies' own bytes differ, so each page above shows its own.
  EXPECT_NE(ImagePage(3, 0), ImagePage(4, 0));
  // P3's first block on DUT1 is physical 13, and the space page names it.
  const Bytes space0 = DevicePage(0, 5, 1);
  EXPECT_EQ(Bytes(space0.begin() + 4, space0.begin() + 20),
            (Bytes{1, 0, 0, 0, 13, 0, 0, 0, 12, 0, 0, 0, 12, 0, 0, 0}));
  ReadsBackOnEverySocket();
}

}  // namespace
}  // namespace enginetest
