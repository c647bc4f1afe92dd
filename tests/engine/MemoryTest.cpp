// Host memory of Initialize: every allocation failure has its own error,
// nothing is left half set up, and the free-page bitmap is rounded up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/schemes/kit/EngineFixture.h"

namespace enginetest {
namespace {

class Memory : public EngineTest {};

TEST_F(Memory, EachAllocationFailureHasItsOwnError) {
  Set("Skip Free Pages", 1);
  std::vector<std::string> errors;
  for (u32 n = 1; n < 20; ++n) {
    cfg.host.alloc_fail_at = n;
    Start();
    sim::OpResult r = Initialize();
    Stop();  // the pool is empty and nothing leaked, however far it got
    if (r.ok()) break;
    errors.push_back(ErrorOf(r));
  }
  EXPECT_EQ(errors, (std::vector<std::string>{
                        "553 No enough memory m_PrimaryBadBlockInfo_p",
                        "553 No enough memory m_SecondaryBadBlockInfo_p",
                        "553 No enough memory m_MarkBadBuf",
                        "553 No enough space for m_pPageFreeStatus",
                        "553 No enough space for m_pBlockLastFreeSpaceBgnPage",
                    }));
}


TEST_F(Memory, FreePageBitmapIsRoundedUpToWholeBytes) {
  rec.params.img_blocks = 3;
  rec.params.pages_per_blk = 5;  // 15 pages: two bytes of bitmap
  Start();
  ASSERT_TRUE(Initialize().ok());
  const u64 without = host().LiveBytes();
  Stop();
  Set("Skip Free Pages", 1);
  Start();
  ASSERT_TRUE(Initialize().ok());
  EXPECT_EQ(host().LiveBytes() - without, 2u + 3u * 2u);
}

}  // namespace
}  // namespace enginetest
