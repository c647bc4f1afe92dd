// A member of the table-partition framework for the tests of the table
// read-back, registered under the test id 0x7F00 (never a module row). It
// stands in for the members that read their own table:
//
//   page byte u (u < 512)     table byte u          (then u + 16 once u >= 512)
//   page bytes 512 .. 517     42 62 74 30 01 FF "Bbt0" (main)
//                             31 74 62 42 01 FF "1tbB" (mirror)
//   page byte 518             FF; no controller code
//
// It pre-programs the main table block, reads tables with the rule that
// passes over the first unit's 16 spare bytes only, and records the calls of
// the own-block hook for the tests.
#pragma once
#include <array>
#include <vector>

#include "schemes/bbt/GmpfBbtFramework.h"

namespace bbttest {

inline constexpr u32 kTestMemberId = 0x7F00;
inline constexpr char kTestMemberFile[] = "..\\BBMgr_GMPF_TestMember";

class BBMgr_GMPF_TestMember : public GmpfBbtFramework {
 public:
  using GmpfBbtFramework::GmpfBbtFramework;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* p) { return ConstructScheme<BBMgr_GMPF_TestMember>(p); }
  // Adds the member to the registry once per process.
  static void Register();

  u32 GetNumBlocksPreProg() override { return 1; }
  int BB_TableAnalyzeResult(int idx, u16** data) override {
    return TableAnalyze(idx, data, Bbt0Table::FirstUnitPosition);
  }

  // {socket, block, index} of each own-block call since the last clear.
  static std::vector<std::array<u32, 3>> own_blocks;

 protected:
  const GmpfBbtMember& Member() const override;
  void TablePageBuild(u32 s, u32 blk) override;
  void OwnBlockListed(u32 s, u32 b, int idx, u32 debug) override {
    GmpfBbtFramework::OwnBlockListed(s, b, idx, debug);
    own_blocks.push_back({s, b, (u32)idx});
  }
};

}  // namespace bbttest
