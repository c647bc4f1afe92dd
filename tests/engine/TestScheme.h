// A skip scheme for engine tests whose answers the test sets: registered
// under the id kTestSchemeId, selected with "Bad block handling type".
#pragma once
#include "bbm/BBMgr_Skip.h"

namespace enginetest {

constexpr u32 kTestSchemeId = 0x7F01;

struct TestSchemeAnswers {
  int style = 0;            // BB_QueryStyle
  u32 pre_prog_blocks = 0;  // GetNumBlocksPreProg
  bool disturb_blank = false;  // BBMDisturbBlankCheck
  u8 on_chip_ecc = 0;       // QueryExpOnChipECCState, every block
};

class TestScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<TestScheme>(p); }
  // Adds the scheme to the registry once per process.
  static void Register();
  static TestSchemeAnswers answers;

  int BB_QueryStyle() override { return answers.style; }
  u32 GetNumBlocksPreProg() override { return answers.pre_prog_blocks; }
  bool BBMDisturbBlankCheck() override { return answers.disturb_blank; }
  u8 QueryExpOnChipECCState(int) override { return answers.on_chip_ecc; }
};

}  // namespace enginetest
